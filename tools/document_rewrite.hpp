// Writing again a document that was read: with the DOCTYPE line and the line ends of its
// text, and word of what of that text the written file does not have (its comments and
// processing instructions, its DOCTYPE line where the writer's form cannot hold it, content
// the model does not read, reals the file's six digits round). All of it is learnt in the
// one pass that reads the model, from the module's parser.
#pragma once

#include <string>

#include "tools/document.hpp"
#include "tools/read_report.hpp"

namespace tavex::tool {

// The report to read a document to be written again with (read_document): what the
// rewrite needs of the text, and, while warnings are shown, what they say.
read_report rewrite_reading();

// Writes root, read from input with options.read (a rewrite_reading report), to output
// (write_document): with the input's DOCTYPE line unless options give one, with the input's
// line ends, and word of what of the input's text the written file does not have. The
// model is then left to the end of the process, which takes its memory back at once: a
// command writes a model last, and freeing its objects one by one would cost a walk of them.
void rewrite_document(const vornel::Ref& root, const input_file& input, const std::string& output,
                      write_options options);

// How an edit ends: root written back as rewrite_document does (forced or not; before names
// the sides' old targets), then word of how many reals the file holds rounded.
void write_edited(const vornel::Ref& root, const input_file& input, const std::string& output,
                  bool force, const connection_record* before, const read_report& read);

// "warning: the written file holds N reals rounded to six significant digits", when N > 0.
void report_rounded(std::size_t count);

}  // namespace tavex::tool
