// tavex set: change properties chosen by path, and write the document back.
#include "command.hpp"
#include "document.hpp"
#include "failure.hpp"
#include "object_path.hpp"
#include "value_text.hpp"

namespace tavex::tool {

using vornel::Ref;
using vornel::Value;
using vornel::ValueKind;

namespace {

using assignment = path_assignment;

// PATH=VALUE, split at the first '=' outside a quoted name of the path.
assignment split(const std::string& operand) {
  // The optional is empty when the operand cannot be split; that becomes a usage error here,
  // before the document is read.
  if (std::optional<assignment> change = split_assignment(operand)) return *change;
  throw usage_error("'" + operand + "' is not PATH=VALUE");
}

// Makes one change in the tree in memory and writes no file. Each refusal is thrown as a failure
// that starts with the path, so the user can tell which of several assignments was at fault.
void apply(const Ref& root, const assignment& change) {
  const path_target target = resolve_path(root, change.path);
  if (target.element) {
    throw failure(change.path +
                  ": names an element of a list, not a property; set one of "
                  "the element's properties");
  }
  Value value;
  switch (target.property.kind) {
    case property_kind::text:
    case property_kind::real:
    case property_kind::numbers:
      // The text is parsed first and then fitted to the target property, so the same input form
      // serves texts, single reals and blocks of numbers.
      value = host_value(parse_values(change.value), target.property);
      break;
    case property_kind::object: {
      // An object is given by its path: an owned object then becomes a copy of it, a
      // reference refers to it.
      const path_target source = resolve_path(root, change.value);
      // The path must lead to an object that is there. One that leads to a number fails the first
      // test; one that leads to a reference connected to nothing fails the second.
      if (source.value.kind() != ValueKind::handle || !source.value.as_handle()) {
        throw failure(change.path + ": '" + change.value + "' names no object");
      }
      value = source.value;
      break;
    }
    case property_kind::list:
      throw failure(change.path + ": a list cannot be set; set the properties of its elements");
    case property_kind::other:
      throw failure(change.path + ": the tool cannot set this property");
  }
  try {
    // The host has the last word on the value; its error is turned into a failure that carries the
    // path.
    vornel::set(target.owner, target.property.name, value);
  } catch (const vornel::Error& e) {
    throw failure(change.path + ": " + e.what());
  }
  // Reached only once the host has taken the value. Texts and objects are skipped, and single
  // reals arrive here as matrices too. Setting "1, 0.1234567, 0" warns once, for the middle
  // number, which six digits turn into 0.123457.
  if (value.kind() == ValueKind::matrix) {
    for (double number : value.as_matrix().real) {
      if (!file_keeps(number)) {
        print_warning(change.path + ": the file holds six significant digits: " +
                      format_real(number) + " is written as " + written_form(number));
      }
    }
  }
}

int run_set(const arguments& args) {
  const auto& operands = args.operands();
  if (operands.size() < 2) throw usage_error("set takes a FILE and at least one PATH=VALUE");
  std::vector<assignment> changes;
  for (std::size_t i = 1; i < operands.size(); ++i) {
    changes.push_back(split(operands[i]));
    // The result is not used: the call is there to stop at a malformed path before the file is
    // opened.
    parse_path(changes.back().path);
  }
  const input_file input(operands[0]);
  const Ref root = read_document(input);
  // Every change is made before anything is written: one that is refused leaves the
  // file as it was.
  for (const assignment& change : changes) apply(root, change);
  // The changes ran in the order given, each path being resolved in the tree the earlier ones
  // left. A failure in one of them skips this line, so a half-changed tree is dropped with nothing
  // written. Without the output option the document goes back to where it was read from.
  write_document(root, args.value_or("output", operands[0]));
  return exit_success;
}

// run_set looks this option up by its long name, so the two strings must stay the same.
const option_info set_options[] = {
    {"output", 'o', 1, "OUT", "write the changed document to OUT ('-': standard output)"},
};

}  // namespace

const command set_command = {
    "set",
    "change properties chosen by path",
    "tavex set FILE PATH=VALUE... [-o OUT]",
    "Sets each PATH (as 'tavex get' takes it) to VALUE, written as in the file: a\n"
    "number (2.5), numbers separated by commas (1, 0, 0; nine for a 3 x 3 matrix, in\n"
    "file order), a text in double quotes (\"link1\"; mind the shell: 'name=\"link1\"').\n"
    "An object property (a joint side's connection, a ground's frame) takes the path\n"
    "of an object in the same document: a reference then refers to it, an owned\n"
    "property gets a copy.\n\n"
    "The host checks every value: one of the wrong shape or kind is refused with the\n"
    "host's message, exit status 1, and nothing is written. Otherwise the document is\n"
    "written to OUT, or back to FILE (standard output when FILE is '-'); a file is\n"
    "replaced only once the whole new document is written. Reals are written with six\n"
    "significant digits; a value that needs more draws a warning.\n",
    set_options,
    run_set,
};

}  // namespace tavex::tool
