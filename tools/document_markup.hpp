// What the text of a document holds besides its elements and values, as far as writing it
// again is concerned: its DOCTYPE line, which the writer can write again in its own form,
// and the comments and processing instructions, which it cannot keep. The reader skips all
// of them; they are found here in the bytes the input already holds.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "tools/document.hpp"
#include "tools/input_file.hpp"

namespace tavex::tool {

struct document_markup {
  // The DOCTYPE line before the root element, from "<!DOCTYPE" to its closing '>'; empty
  // when the document has none.
  std::string doctype_line;
  // Its parts, when the writer's form <!DOCTYPE NAME WORD "LITERAL" > holds them: a name,
  // then anything, then a quoted literal (SYSTEM "x.dtd", PUBLIC "id" "x.dtd").
  std::optional<doctype> doctype_parts;
  std::size_t comments = 0;
  std::size_t instructions = 0;  // processing instructions other than the XML declaration
  // How its lines end, as the first line end shows; nothing when it has none.
  std::optional<line_end_form> ends;
};

// Reads the markup of the input's bytes, from its start.
document_markup scan_markup(const input_file& input);

// The parts of a DOCTYPE line, or nothing when the writer's form cannot hold them.
std::optional<doctype> doctype_parts(const std::string& line);

// Says on standard error, once, what of the input's markup the document written to output
// does not have: its comments and processing instructions (a count), and its DOCTYPE line
// when that was not written.
void report_lost_markup(const document_markup& markup, const input_file& input,
                        const std::string& output, bool doctype_written);

// Writes root, read from input and edited, to output (write_document): with the input's
// DOCTYPE line unless options give one, with the input's line ends, and word of what of the input's
// markup the written file does not have.
void rewrite_document(const vornel::Ref& root, const input_file& input, const std::string& output,
                      write_options options);

// How an edit ends: root written back as rewrite_document does (forced or not; before names
// the sides' old targets), then word of how many reals the file holds rounded.
// read: what the reader told of the input's read.
void write_edited(const vornel::Ref& root, const input_file& input, const std::string& output,
                  bool force, const connection_record* before, const read_report* read);

}  // namespace tavex::tool
