// How the front-end layer reports what it cannot do. Each front end turns these into its own
// form: the tool into its exit statuses, Octave into an error, Python into an exception.
#pragma once

#include <stdexcept>
#include <string>

namespace tavex::frontend {

// The request is malformed: a path or a value that is not written as one.
class usage_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The work could not be done: a file that cannot be read or written, a document the reader
// rejects, a path that names nothing in the document, a value the host refuses.
class failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file that cannot be read or written, with the system's error number (0 when the
// failure is not the system's).
class file_failure : public failure {
 public:
  file_failure(const std::string& message, int system_error)
      : failure(message), system_error_(system_error) {}
  int system_error() const { return system_error_; }

 private:
  int system_error_;
};

// The text of errno, for messages.
std::string system_error_text(int error_number);

}  // namespace tavex::frontend
