// A file the tool writes (a document, a drawing), written through the one atomic writer
// with the tool's conventions: "-" is standard output, a refusal says what --force would
// do, and writing with --force over a file with other names says what they keep.
#pragma once

#include <string>
#include <string_view>

#include "files/file_replacement.hpp"

namespace tavex::tool {

class output_file {
 public:
  // Ready to write `name` ("-": standard output); failure when it is refused or cannot be
  // made. `force` replaces read-only files and files with other names (hard links); `ends`
  // are the line ends the text written with LF gets.
  output_file(const std::string& name, bool force, line_end_choice ends = line_end_choice::system);
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;

  // The file as messages name it after "cannot write ": the name given, or "to standard
  // output".
  const std::string& shown_name() const { return shown_; }
#ifndef _WIN32
  // A name the module's emit writes the file through: a descriptor of this process.
  std::string descriptor_name() const;
#endif
  // Appends bytes; failure when they cannot be written.
  void write(std::string_view bytes);
  // Puts the file in place; failure when it cannot be. Until then the old file is as it
  // was, and it stays so when this object goes away uncommitted.
  void commit();

 private:
  [[noreturn]] void fail(const write_status& status) const;

  std::string shown_;
  file_replacement replacement_;
};

}  // namespace tavex::tool
