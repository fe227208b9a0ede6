// Reading and writing whole documents through the module's class "xml", with the tool's
// conventions: "-" is standard input or standard output, and every failure the module
// reports silently (an empty result) gets a message saying what went wrong.
#pragma once

#include <optional>
#include <string>

#include "files/line_ends.hpp"
#include "frontend/connection_check.hpp"
#include "frontend/module_calls.hpp"
#include "runtime/runtime.hpp"
#include "tools/front_end_layer.hpp"
#include "tools/input_file.hpp"
#include "tools/read_report.hpp"
#include "tools/temp_file.hpp"

namespace tavex::tool {

// The three parts of a DOCTYPE line: <!DOCTYPE NAME WORD "LITERAL" >.
using doctype = doctype_parts;

// The root object of a document, read by the module's parse, or an empty Ref when the
// reader accepts no document from the file; failure with the module's message when it
// refuses the document (with the file's shown name in it).
// With a report, what the reader tells of the read goes into it, and the sides whose
// connections it undid are found.
vornel::Ref read_document_or_null(const input_file& input, read_report* report = nullptr);
// The same, with failure when the reader accepts no document.
vornel::Ref read_document(const input_file& input, read_report* report = nullptr);
// Why the reader accepts no document from a file: "NAME:LINE:COLUMN: " and the parser's
// first error, or what the root element lacks.
std::string reading_problem(const input_file& input);

struct write_options {
  std::optional<doctype> line;  // the DOCTYPE line to write, if any
  // Write even when joint sides would be written unconnected (named in warnings then), and
  // replace a file that is read-only or has other names (hard links).
  bool force = false;
  // The sides' targets before the document was edited, to name them by their old paths.
  const connection_record* before = nullptr;
  // What the reader told of the document's read: sides it left unconnected are refused as
  // cut ones are, and content it passed over is counted.
  const read_report* read = nullptr;
  // The line ends of the file written: those of the file an edit read, the system's for a
  // document made from nothing.
  line_end_form ends = system_line_ends();
};

// Writes the tree below root with the module's emit through an output_file, which replaces
// an existing file only once the whole document is written, with the line ends the options
// give. "-" writes to standard output.
// failure with the module's message when the document cannot be written, and before
// anything is written when a joint side's target is no longer part of the document or the
// file may not be replaced (unless forced).
void write_document(const vornel::Ref& root, const std::string& output,
                    const write_options& options = {});

// The text emit writes for an object and everything below it, without the XML declaration.
std::string element_text(const vornel::Ref& object);

}  // namespace tavex::tool
