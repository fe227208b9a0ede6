// A file named on the command line, opened once and read as it is: the module's parse and
// the tool's own reading (check's diagnostics, the DOCTYPE line and comments of a file to
// be rewritten) all see the same bytes.
//
// A regular file is read where it is, through the descriptor opened here, so that every
// reading sees the file that was opened even when its name is taken meanwhile. Anything
// else (standard input from a pipe or a terminal, a FIFO, a process substitution <(...))
// can be read only once: it is copied as it is read into an unnamed temporary file, which
// has no name to leave behind, whatever ends the process. Devices (/dev/zero, a disk) are
// refused without being read, except a terminal on standard input.
//
// Windows has neither names for open descriptors nor unnamed files: there a regular file is
// read by its name, and a copy is a named temporary file that goes away with this object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tools/failure.hpp"
#include "tools/temp_file.hpp"

namespace tavex::tool {

// An input that cannot be read: what() is "NAME: PROBLEM".
class input_problem : public failure {
 public:
  input_problem(const std::string& shown_name, std::string problem)
      : failure(shown_name + ": " + problem), problem_(std::move(problem)) {}
  // The problem alone, e.g. "cannot open: No such file or directory".
  const std::string& problem() const { return problem_; }

 private:
  std::string problem_;
};

// For an input_file that must be a regular file of at most `largest` bytes.
struct regular_only {
  std::size_t largest;
};

class input_file {
 public:
  // Opens the file ("-": standard input) and, when it is not a regular file, reads it to
  // its end; input_problem when it cannot be opened or read, or is a folder or a device.
  explicit input_file(const std::string& name);
  // Opens the file only when it is a regular one no larger than the limit, without waiting
  // for anything; input_problem for anything else, which is never opened for reading (a
  // FIFO keeps its data for its reader).
  input_file(const std::string& name, regular_only limit);
  input_file(const input_file&) = delete;
  input_file& operator=(const input_file&) = delete;
  ~input_file();

  // The name to read the file by, for the module and for streams: a name of the open
  // descriptor (/proc/self/fd/N), or of the file or its copy where there is none.
  const std::string& path() const { return path_; }
  // The name to show in messages: the one given, or "<stdin>".
  std::string shown_name() const { return name_ == "-" ? "<stdin>" : name_; }
  // Hands every byte of the file, from its start, to `take`, a block at a time.
  void read_all(const std::function<void(std::string_view)>& take) const;
  // Every byte of the file, from its start.
  std::string text() const;
  // Reads up to `size` bytes at `offset` of the file into `into`: the number read, 0 at its
  // end (or where it cannot be read).
  std::size_t read_at(std::uint64_t offset, char* into, std::size_t size) const;

 private:
  void open_named();
  void take_standard_input();
  void copy_from(int source);

  std::string name_;
  std::string path_;
  int fd_ = -1;
  bool owned_ = false;              // fd_ is closed with this object
  std::optional<temp_file> spool_;  // the copy, where it has a name
};

}  // namespace tavex::tool
