// tavex convert: read a document and write it back as the module writes documents.
#include "tools/command.hpp"
#include "tools/document.hpp"
#include "tools/document_rewrite.hpp"
#include "tools/failure.hpp"

namespace tavex::tool {

namespace {

// Reads the whole document into an object tree, then writes that tree out. The one read_report
// links the steps: read_document fills it, rewrite_document consults it through options, and
// report_rounded takes its list of rounded reals last.
int run_convert(const arguments& args) {
  if (args.operands().size() != 1) throw usage_error("convert takes one IN file");
  const input_file input(args.operands()[0]);
  read_report read = rewrite_reading();
  const vornel::Ref root = read_document(input, &read);
  write_options options;
  // Only the address is stored, so read must be filled before rewrite_document runs and must
  // outlive options.
  options.read = &read;
  options.force = args.has("force");
  if (args.has("doctype")) {
    const auto& parts = args.values("doctype");
    // Indexing three parts relies on the value count of 3 that convert_options gives doctype; a
    // smaller count there would make this read past the end.
    options.line = doctype{parts[0], parts[1], parts[2]};
  }
  const std::string output = args.value_or("output", "-");
  rewrite_document(root, input, output, options);
  // What was read is what is written: the reals the text gives with more digits than the
  // file keeps are the ones written rounded.
  report_rounded(read.found.rounded);
  // Rounded reals do not alter the exit status; the other ways out of this function are
  // exceptions.
  return exit_success;
}

// The third field is how many values an option takes, and the names must match the strings
// run_convert looks up.
const option_info convert_options[] = {
    {"output", 'o', 1, "OUT", "write to OUT (default and '-': standard output)"},
    {"doctype", 0, 3, "NAME WORD LITERAL",
     "write the line <!DOCTYPE NAME WORD \"LITERAL\" > (instead of IN's)"},
    {"force", 'f', 0, "",
     "write despite cut joint connections (warned of), a read-only OUT or hard links"},
};

}  // namespace

// The extern declaration in command.hpp gives this const object external linkage. The initialisers
// follow the member order of command, and options is a span over convert_options, which therefore
// needs static lifetime.
const command convert_command = {
    "convert",
    "read a document and write it back",
    "tavex convert IN [-o OUT] [--doctype NAME WORD LITERAL] [--force]",
    "Reads IN and writes the document to OUT exactly as the module's emit writes it:\n"
    "the XML declaration, the DOCTYPE line, then every object with all its fields,\n"
    "indented by two spaces per level, shared objects numbered 1, 2, 3, ... An\n"
    "existing OUT is replaced only once the whole document is written.\n\n"
    "The DOCTYPE line is the one --doctype gives, else IN's, in the writer's form; one\n"
    "that form cannot hold (a name alone, an internal subset) is not written, and a\n"
    "warning says so. Comments and processing instructions cannot be kept: a warning\n"
    "says how many OUT no longer has. Nor can elements, attributes and values the\n"
    "model does not read: a warning counts them and names the first few ('tavex\n"
    "check' names each).\n\n"
    "A joint side whose connection in IN would close a cycle of ownership and\n"
    "connections (two sides connected to each other's joints, say) is read\n"
    "unconnected: nothing is written, exit status 1, and the side is named with what\n"
    "it was connected to; --force writes it unconnected and names it in a warning.\n",
    convert_options,
    run_convert,
};

}  // namespace tavex::tool
