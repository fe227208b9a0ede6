// tavex set: change properties chosen by path, and write the document back.
#include "frontend/object_path.hpp"
#include "tools/assignment.hpp"
#include "tools/command.hpp"
#include "tools/connection_check.hpp"
#include "tools/document.hpp"
#include "tools/edited_document.hpp"
#include "tools/failure.hpp"
#include "tools/value_text.hpp"

namespace tavex::tool {

using vornel::Ref;
using vornel::Value;
using vornel::ValueKind;

namespace {

using assignment = path_assignment;

// The order is the rule to keep here: split the operands, open the document, make the changes in
// memory, then write once. An exception from any step before the write skips it.
int run_set(const arguments& args) {
  const auto& operands = args.operands();
  if (operands.size() < 2) throw usage_error("set takes a FILE and at least one PATH=VALUE");
  // The 1 is the index of the first change, as operand 0 is FILE. Splitting comes before the
  // document is opened, so an operand refused here costs no reading.
  const std::vector<assignment> changes = split_changes(operands, 1);
  const edited_document edited(args, operands[0]);
  // A reference into edited, which therefore has to stay alive until the changes are made and
  // written.
  const Ref& root = edited.root();
  // Shared by the changes and the write: assign gets it to record what a change takes out of the
  // document, such as a ground's frame replaced by another, and the write uses it to find sides
  // whose target is gone. A record for each change would lose that link.
  connection_record taken;
  // Every change is made before anything is written: one that is refused leaves the
  // file as it was.
  path_resolver paths(root);
  // The changes are applied from left to right on one model, so a property set twice keeps the
  // later value: mass=1 followed by mass=2 leaves 2. One change with a wildcard may set many
  // properties. The resolver is shared, and assign gets it together with the root.
  for (const assignment& change : changes)
    assign(paths, root, change, "", &taken, args.has("force"));
  // The only write, made after the last change, so cut connections are judged on the final model:
  // a side that one change cuts and a later one connects again is judged by where it ends up.
  edited.write(args.has("force"), &taken);
  return exit_success;
}

// One flag is passed to both assign and write, so giving --force for a read-only file also lets
// through a real beyond a double. For example, 1e309 lies above the largest double, about 1.8e308,
// and 1e-400 below the smallest above zero, about 4.9e-324.
const option_info set_options[] = {
    edited_output_option,
    {"force", 'f', 0, "",
     "write despite cut or unread joint connections (warned of), reals beyond a double, "
     "a read-only OUT or hard links"},
    lock_wait_option,
};

}  // namespace

// The two orientation examples in the help must go on naming one matrix. The rows [0, -1, 0], [1,
// 0, 0], [0, 0, 1] have the columns 0, 1, 0 then -1, 0, 0 then 0, 0, 1, which is the first
// example's order; reading its nine numbers row by row would give the opposite turn. The adjacent
// literals join into one text, so each line needs its own line break, and a quote or backslash
// shown to the user has to be escaped.
const command set_command = {
    "set",
    "change properties chosen by path",
    "tavex set FILE PATH=VALUE... [-o OUT] [--force] [--wait SECONDS]",
    "Sets each PATH (as 'tavex get' takes it) to VALUE, written as in the file: a\n"
    "number (2.5; 1e999 and -1e999 for infinities, as get prints them), numbers\n"
    "separated by commas (1, 0, 0), a text in double quotes (\"link1\"; mind the\n"
    "shell: 'name=\"link1\"'). A 3 x 3 matrix takes its nine numbers in file order,\n"
    "which is column by column, or its rows as 'tavex show --json' prints them; these\n"
    "two set the same orientation, a quarter turn about z:\n"
    "  'subsystem.bodies[0].frames[0].orientation=0, 1, 0, -1, 0, 0, 0, 0, 1'\n"
    "  'subsystem.bodies[0].frames[0].orientation=[[0, -1, 0], [1, 0, 0], [0, 0, 1]]'\n"
    "A NaN (nan) is refused when the file is written: a file cannot hold one. A\n"
    "real beyond a double's range (1e309) would be an infinity, and one too small\n"
    "(1e-400) would be 0: both are refused unless --force is given (1e999 and -1e999\n"
    "are the infinities). A text is taken in the file's quoted form, so it reads back\n"
    "as given (\"c\\\" lacks its closing quote and is refused). A property the host\n"
    "keeps alone (tag, a block's handle and what it holds) is never written to a\n"
    "file: setting it is refused, exit status 1.\n"
    "A PATH with [*] or ** sets every property it names to VALUE, all in the one\n"
    "write:\n"
    "  'subsystem.bodies[*].massUnits=\"kg\"'\n"
    "  'subsystem.**.bodies[*].massUnits=\"kg\"'\n"
    "An object property (a joint side's connection, a ground's frame) takes the path\n"
    "of an object in the same document: a reference then refers to it, an owned\n"
    "property gets a copy.\n\n"
    "The host checks every value: one of the wrong shape or kind is refused with the\n"
    "host's message, exit status 1, and nothing is written. Otherwise the document is\n"
    "written to OUT, or back to FILE (standard output when FILE is '-'); a file is\n"
    "replaced only once the whole new document is written. Reals are written with six\n"
    "significant digits; a value that needs more draws a warning. So does a value no\n"
    "body or frame can have, with the name 'tavex check' gives it (a negative mass,\n"
    "a body's mass or inertia of 0, a primitive's axis of zeros,\n"
    "an inertia that is not symmetric positive semi-definite or breaks the triangle\n"
    "inequality, an orientation that is no rotation), and so does a unit name that is\n"
    "no unit of its quantity's (massUnits=\"metres\"; 'tavex check --help' lists the\n"
    "names known): it is written as given, exit status 0, and -q leaves the warning\n"
    "out.\n\n"
    "The DOCTYPE line of FILE is written again, in the writer's form\n"
    "<!DOCTYPE NAME WORD \"LITERAL\" >; one that form cannot hold (a name alone, an\n"
    "internal subset) is not, and a warning says so. Comments and processing\n"
    "instructions cannot be kept: a warning says how many the written file no longer\n"
    "has. Nor can elements, attributes and values the model does not read: a warning\n"
    "counts them and names the first few ('tavex check' names each).\n\n"
    "A change that leaves a joint side connected to an object no longer in the\n"
    "document (a ground's frame replaced by another, say) would cut the connection:\n"
    "nothing is written, exit status 1, and each such side is named with the path its\n"
    "target had. --force writes the document anyway, the sides unconnected, and names\n"
    "them in warnings. So is a side whose connection in FILE would close a cycle of\n"
    "ownership and connections (two sides connected to each other's joints, say),\n"
    "which the reader leaves unconnected, unless a change connects it again.\n",
    set_options,
    run_set,
};

}  // namespace tavex::tool
