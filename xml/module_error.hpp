// The one exception type by which the module reports a failure of its own: a document or a
// model it refuses, as opposed to running out of memory (std::bad_alloc) or being called
// the wrong way (std::logic_error and its kin). Whoever meets one passes its message on as
// it stands: each message says by itself what went wrong.
#pragma once

#include <stdexcept>
#include <string>

namespace tavex {

enum class error_code {
  nested_too_deep,  // objects nested deeper than the model reads or writes
  too_many_items,   // one element holds more values or children than a document can count
  too_many_names,   // a document holds more distinct element names than it can number
  bad_doctype,      // DOCTYPE parts that cannot be written as one line that reads back
  nan_value,        // a value the file cannot hold
};

// A failure with its kind and its message. Derived from std::runtime_error for its
// message, which copies without allocating; callers catch it by its own name.
class module_error : public std::runtime_error {
 public:
  module_error(error_code code, const std::string& message)
      : std::runtime_error(message), code_(code) {}
  error_code code() const noexcept { return code_; }

 private:
  error_code code_;
};

}  // namespace tavex
