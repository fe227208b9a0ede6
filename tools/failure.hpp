// How commands end early: a usage error (exit status 2) or a failure (exit status 1). The
// message is printed once, by the tool's entry point, behind the program name.
#pragma once

#include <stdexcept>
#include <string>

namespace tavex::tool {

// Exit statuses of every command.
inline constexpr int exit_success = 0;
inline constexpr int exit_failure = 1;  // an invalid file, a failed check, a value refused
inline constexpr int exit_usage = 2;    // wrong use of the command line

// The command line is wrong: unknown option, missing operand, malformed path or value.
class usage_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The command could not do its work: a file that cannot be read or written, a document the
// reader rejects, a path that names nothing in the document, a value the host refuses.
class failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Prints "tavex: MESSAGE" on standard error.
void print_message(const std::string& message);
// Prints "tavex: warning: MESSAGE" on standard error, unless warnings are off.
void print_warning(const std::string& message);
// Whether warnings are shown (by print_warning, and as check's findings); -q turns them off
// for the whole run.
bool warnings_shown();
void show_warnings(bool shown);

// The text of errno, for messages.
std::string system_error_text(int error_number);

}  // namespace tavex::tool
