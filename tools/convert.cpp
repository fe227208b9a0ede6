// tavex convert: read a document and write it back as the module writes documents.
#include "command.hpp"
#include "document.hpp"
#include "failure.hpp"
#include "rounding.hpp"

namespace tavex::tool {

namespace {

int run_convert(const arguments& args) {
  if (args.operands().size() != 1) throw usage_error("convert takes one IN file");
  std::optional<doctype> line;
  if (args.has("doctype")) {
    const auto& parts = args.values("doctype");
    line = doctype{parts[0], parts[1], parts[2]};
  }
  const input_file input(args.operands()[0]);
  write_document(read_document(input), args.value_or("output", "-"), line);
  // What was read is what is written: the reals the text gives with more digits than the
  // file keeps are the ones written rounded.
  report_rounded(rounded_reals_in(input.path()));
  return exit_success;
}

const option_info convert_options[] = {
    {"output", 'o', 1, "OUT", "write to OUT (default and '-': standard output)"},
    {"doctype", 0, 3, "NAME WORD LITERAL", "write the line <!DOCTYPE NAME WORD \"LITERAL\" >"},
};

}  // namespace

const command convert_command = {
    "convert",
    "read a document and write it back",
    "tavex convert IN [-o OUT] [--doctype NAME WORD LITERAL]",
    "Reads IN and writes the document to OUT exactly as the module's emit writes it:\n"
    "the XML declaration, the DOCTYPE line when --doctype is given, then every object\n"
    "with all its fields, indented by two spaces per level, shared objects numbered\n"
    "1, 2, 3, ... An existing OUT is replaced only once the whole document is written.\n",
    convert_options,
    run_convert,
};

}  // namespace tavex::tool
