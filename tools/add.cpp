// tavex add: a new element at the end of a list, with the properties given.
#include <cstdio>

#include "assignment.hpp"
#include "command.hpp"
#include "document.hpp"
#include "document_markup.hpp"
#include "edit_lock.hpp"
#include "failure.hpp"
#include "frontend/object_path.hpp"
#include "frontend/path_finder.hpp"
#include "output.hpp"

namespace tavex::tool {

using vornel::Ref;
using vornel::Value;
using vornel::ValueKind;

namespace {

// Whatever the command line alone can get wrong is refused before the lock is taken. The lock is a
// local made before the file is read, and it lives until return, so reading, changing and writing
// all happen under it.
int run_add(const arguments& args) {
  const auto& operands = args.operands();
  if (operands.size() < 2) throw usage_error("add takes a FILE, a LIST and PROPERTY=VALUE...");
  const std::string& list = operands[1];
  // The result is dropped: the call is here to refuse a malformed LIST before any file is opened.
  parse_path(list);
  const std::vector<path_assignment> changes = split_changes(operands, 2);
  // Without --output the document goes back to FILE itself.
  const std::string output = args.value_or("output", operands[0]);
  const edit_lock lock(operands[0], output, lock_wait(args));
  const input_file input(operands[0]);
  read_report read(unread_places_named);
  const Ref root = read_document(input, &read);
  const path_target target = resolve_path(root, list);
  if (target.element || target.property.kind != property_kind::list) {
    throw failure(list + ": names no list; add appends to a list such as subsystem.bodies");
  }
  // The list's add_ method appends a new default element and leaves the others as they are.
  Ref element;
  try {
    // The method name is built from the property: a path ending in bodies calls add_bodies with no
    // arguments.
    const Value added = vornel::invoke(target.owner, "add_" + target.property.name, {});
    // A result that is no handle leaves element empty, which the test after the try turns into a
    // failure.
    if (added.kind() == ValueKind::handle) element = added.as_handle();
  } catch (const vornel::Error& e) {
    throw failure(list + ": " + e.what());
  }
  if (!element) throw failure(list + ": the list made no new element");
  // Values that name objects are looked up from root, which holds the new element by now. A change
  // that throws ends the command before write_edited, so nothing is written.
  for (const path_assignment& change : changes) {
    assign(element, root, change, list + "[new]." + change.path, nullptr, args.has("force"));
  }
  write_edited(root, input, output, args.has("force"), nullptr, &read);
  // Asked for only after the changes, since a name set among them becomes part of the path.
  // Without a path, LIST as typed is printed.
  const auto path = path_finder(root).path_of(element, path_style::names);
  const std::string said = path.value_or(list) + "\n";
  if (output == "-") {
    std::fputs(said.c_str(), stderr);  // standard output holds the document
  } else {
    write_output(said);
  }
  return exit_success;
}

// The long names are the keys run_add looks up; a value given with -o is found under "output" too.
const option_info add_options[] = {
    {"output", 'o', 1, "OUT", "write the changed document to OUT ('-': standard output)"},
    {"force", 'f', 0, "", "replace a file that is read-only or has other names (hard links)"},
    lock_wait_option,
};

}  // namespace

const command add_command = {
    "add",
    "append a new element to a list",
    "tavex add FILE LIST [PROPERTY=VALUE...] [-o OUT] [--force] [--wait SECONDS]",
    "Appends a new element to the LIST (a path, as 'tavex get' takes it) through the\n"
    "list's add_ method, sets each PROPERTY of the new element to VALUE as 'tavex set'\n"
    "does (PROPERTY is a path from the new element; a VALUE that names an object is a\n"
    "path from the document's root), writes the document as set does, and prints the\n"
    "path of the new element (on standard error when the document goes to standard\n"
    "output):\n"
    "  tavex add m.xml subsystem.bodies 'name=\"arm\"' mass=2.5\n"
    "  subsystem.bodies[\"arm\"]\n"
    "A value the host refuses changes nothing.\n",
    add_options,
    run_add,
};

}  // namespace tavex::tool
