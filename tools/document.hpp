// Reading and writing whole documents through the module's class "xml", with the tool's
// conventions: "-" is standard input or standard output, and every failure the module
// reports silently (an empty result) gets a message saying what went wrong.
#pragma once

#include <optional>
#include <string>

#include "runtime/runtime.hpp"
#include "temp_file.hpp"

namespace tavex::tool {

// Why a file named on the command line cannot be read ("cannot open: ..."), or nothing.
std::optional<std::string> open_problem(const std::string& name);

// A file named on the command line, ready to be read by name. Standard input ("-") is
// copied to a temporary file, which goes away with this object.
class input_file {
 public:
  // failure when the file cannot be opened for reading or is a folder.
  explicit input_file(const std::string& name);
  // The name to read the file by.
  const std::string& path() const { return spool_ ? spool_->path() : name_; }
  // The name to show in messages: the one given, or "<stdin>".
  std::string shown_name() const { return name_ == "-" ? "<stdin>" : name_; }

 private:
  std::string name_;
  std::optional<temp_file> spool_;
};

// The three parts of a DOCTYPE line: <!DOCTYPE NAME WORD "LITERAL" >.
struct doctype {
  std::string name, word, literal;
};

// The root object of a document, read by the module's parse; failure when the reader
// accepts no document from the file.
vornel::Ref read_document(const input_file& input);

// Writes the tree below root with the module's emit, which replaces an existing file only
// once the whole document is written. "-" writes to standard output; failure with the
// module's message when the document cannot be written.
void write_document(const vornel::Ref& root, const std::string& output,
                    const std::optional<doctype>& line = std::nullopt);

// The text emit writes for an object and everything below it, without the XML declaration.
std::string element_text(const vornel::Ref& object);

}  // namespace tavex::tool
