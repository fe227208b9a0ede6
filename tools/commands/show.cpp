// tavex show: the model as an indented tree, or as JSON.
#include <iterator>
#include <string>
#include <vector>

#include "frontend/path_finder.hpp"
#include "frontend/property.hpp"
#include "tools/command.hpp"
#include "tools/display_text.hpp"
#include "tools/document.hpp"
#include "tools/failure.hpp"
#include "tools/host_module.hpp"
#include "tools/model_json.hpp"
#include "tools/object_tree_view.hpp"
#include "tools/output.hpp"
#include "tools/value_text.hpp"

namespace tavex::tool {

using vornel::Ref;
using vornel::Value;
using vornel::ValueKind;

namespace {

// One line of the tree. Names and texts come from the file, which may be from anywhere:
// their control bytes are shown escaped, never sent to the terminal.
void show_line(const std::string& line) {
  // The newline is joined on after display_text has run, so the break that ends the row takes no
  // part in the escaping.
  write_output(display_text(line) + "\n");
}

// Demands exactly one operand before it opens anything, so a wrong count ends in a usage error
// without a file being read. After that one of two forms is written from the same root: JSON, or
// the tree, never both.
int run_show(const arguments& args) {
  if (args.operands().size() != 1) throw usage_error("show takes one FILE");
  const input_file input(args.operands()[0]);
  const Ref root = read_document(input);
  if (args.has("json")) {
    json_writer out;
    // Built on the document's root, so that a reference met anywhere in the tree can be written as
    // a path from that root.
    path_finder paths(root);
    write_json(out, root, paths);
    // Called once write_json has returned, when the root's value is complete; nothing may be
    // written to this writer afterwards.
    out.finish();
  } else {
    // The view makes the lines and hands them to show_line, which is what keeps names and texts
    // from the file escaped. Output added to the tree has to take the same way.
    object_tree_view(root).show(root, show_line);
  }
  return exit_success;
}

const option_info show_options[] = {
    {"json", 0, 0, "", "print every object and property as JSON instead"},
};

}  // namespace

const command show_command = {
    "show",
    "print the model as a tree (or as JSON)",
    "tavex show [--json] FILE",
    "Prints the model in FILE as an indented tree: subsystems, bodies (name, mass and\n"
    "its unit, number of frames), grounds, joints (kind, primitives, and the path of\n"
    "what each side connects to) and ports. Each line starts with the path step that\n"
    "'tavex get' takes to reach the object. Control bytes in names and texts (an\n"
    "escape sequence in a file from elsewhere) are shown as \\xHH, never sent to the\n"
    "terminal.\n\n"
    "With --json, prints the whole object tree instead: one member per property by\n"
    "its host name and \"class\" for the object's class; a 3-vector as an array of its\n"
    "three numbers, a 3 x 3 matrix as an array of its three rows,\n"
    "[[r1c1, r1c2, r1c3], [r2c1, r2c2, r2c3], [r3c1, r3c2, r3c3]], as the host's\n"
    "matrix shows it (the file and the host store it column by column, so the file's\n"
    "nine numbers are r1c1, r2c1, r3c1, r1c2, ...); an infinity, which JSON cannot\n"
    "hold, as null; references to objects elsewhere in the\n"
    "document (joint side connections) as paths with list indices, e.g.\n"
    "\"subsystem.bodies[1].frames[0]\", and null when a side is not connected.\n"
    "Control characters in texts are written as JSON escapes (\\u001b).\n",
    show_options,
    run_show,
};

}  // namespace tavex::tool
