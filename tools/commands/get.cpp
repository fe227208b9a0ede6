// tavex get: the values of properties, chosen by path.
#include "frontend/object_path.hpp"
#include "frontend/path_finder.hpp"
#include "runtime/quoted.hpp"
#include "tools/command.hpp"
#include "tools/document.hpp"
#include "tools/failure.hpp"
#include "tools/output.hpp"
#include "tools/value_text.hpp"

namespace tavex::tool {

using vornel::Ref;
using vornel::ValueKind;

namespace {

// An object held where the path ends: in full when it is owned there, else the path of the
// object it refers to.
std::string held_text(const Ref& held, const Ref& owner, path_finder& paths) {
  // The null test comes first, so that a reference connected to nothing prints as none and an
  // empty handle never reaches owned_by or path_of.
  if (!held) return "none\n";
  if (owned_by(held, owner)) return element_text(held);
  // A missing path and an empty one mean different things: no value is an object the finder cannot
  // place under this root, while an empty path is the root itself, spelled out so that the line is
  // not blank.
  auto path = paths.path_of(held, path_style::names);
  if (!path) return "an object outside this document\n";
  return (path->empty() ? std::string("the root object") : *path) + "\n";
}

// A target that is a list element has the list as its property, so the element test must stay
// ahead of the switch on kind; otherwise a single body would be handled as a whole list.
std::string target_text(const path_target& target, path_finder& paths) {
  if (target.element) return element_text(target.value.as_handle());
  // The kind is optional and is dereferenced by the switch below, so a property without one has to
  // be refused here.
  if (!target.property.kind) {
    throw failure("the tool cannot show the property " + vornel::quoted(target.property.name));
  }
  switch (*target.property.kind) {
    case field_kind::text:
    case field_kind::real:
    case field_kind::reals:
      return format_value(target.value) + "\n";
    case field_kind::object:
    case field_kind::reference:
      // A value that is not a handle is passed on as an empty Ref, which held_text prints as none,
      // so as_handle is called only on a value that holds one.
      return held_text(target.value.kind() == ValueKind::handle ? target.value.as_handle() : Ref(),
                       target.owner, paths);
    // The owner decides how each element prints: those it owns as elements, others as paths. An
    // empty list, or a value that holds no handles, gives an empty text and not a failure.
    case field_kind::list: {
      std::string text;
      if (target.value.kind() != ValueKind::handles) return text;
      for (const Ref& element : target.value.as_handles()) {
        text += held_text(element, target.owner, paths);
      }
      return text;
    }
  }
  // Reached only by a kind the switch does not name, since each case above returns. A kind added
  // to field_kind fails here until it gets a case.
  throw failure("the tool cannot show the property " + vornel::quoted(target.property.name));
}

// Works in two passes over the operands. The first parses each path before the file is opened, so
// a misspelt last path is refused before anything is printed. The second resolves and writes one
// operand at a time, so a path that names nothing still leaves the values of those before it in
// the output.
int run_get(const arguments& args) {
  const auto& operands = args.operands();
  if (operands.size() < 2) throw usage_error("get takes a FILE and at least one PATH");
  // Indexed like operands, so entry 0 belongs to FILE and stays false.
  std::vector<bool> many(operands.size(), false);
  for (std::size_t i = 1; i < operands.size(); ++i) many[i] = has_wildcard(parse_path(operands[i]));
  const input_file input(operands[0]);
  const Ref root = read_document(input);
  // The finder and the resolver are built once on the same root and serve each operand, which
  // holds because nothing here changes the model.
  path_finder paths(root);
  path_resolver targets(root);
  // On a terminal a text's control bytes are shown escaped; into a pipe or a file the text
  // goes as it is held, for scripts.
  for (std::size_t i = 1; i < operands.size(); ++i) {
    if (!many[i]) {
      write_data(target_text(targets.resolve(operands[i]), paths));
      continue;
    }
    // Each place a wildcard names goes with its path, so that the lines say which is which.
    for (const path_match& match : targets.resolve_all(operands[i])) {
      // The path is put in front even when the wildcard names a single place, as in:
      // subsystem.bodies["link1"].mass 2.5
      write_data(match.path + " " + target_text(match.target, paths));
    }
  }
  return exit_success;
}

}  // namespace

const command get_command = {
    "get",
    "print properties chosen by path",
    "tavex get FILE PATH...",
    "Prints the value of each PATH in FILE, one after another, as the file writes it:\n"
    "a number (2.5; an infinity as 1e999 or -1e999), numbers (1, 0, 0; a 3 x 3 matrix\n"
    "as its nine numbers in file order, column by column), a text in double quotes;\n"
    "'tavex set' takes each back. An object prints as its element; a list as its\n"
    "elements; a reference (a joint side's connection) as the path of the object it\n"
    "refers to, or 'none'. On a terminal, control bytes in texts (an escape sequence\n"
    "in a file from elsewhere) are shown as \\xHH; into a pipe or a file every text\n"
    "is printed as the document holds it.\n\n"
    "A PATH joins property names with '.' and chooses list elements by index (from 0,\n"
    "or from the end when negative: -1 is the last) or by name:\n"
    "  subsystem.bodies[2].mass\n"
    "  subsystem.bodies[\"link1\"].frames[0].position\n"
    "  subsystem.joints[-1].base.connection\n"
    "[*] chooses every element of a list, and a step ** stands for where it starts\n"
    "and every subsystem nested there at any depth, each before those inside it:\n"
    "  subsystem.bodies[*].mass\n"
    "  subsystem.bodies[*].frames[*].name\n"
    "  subsystem.**.bodies[*].mass\n"
    "For such a PATH each place it names is printed as its own path (elements by\n"
    "name where that is unique in the list, else by index), a space and its value,\n"
    "one after another in document order.\n"
    "A PATH whose wildcards find no element anywhere is a failure naming the empty\n"
    "list.\n"
    "'tavex show' prints the path steps of every object. Exit status 2 when a PATH is\n"
    "not written as a path, 1 when it names nothing in the document.\n",
    {},
    run_get,
};

}  // namespace tavex::tool
