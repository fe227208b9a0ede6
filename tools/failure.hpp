// How commands end early: a usage error (exit status 2) or a failure (exit status 1). The
// message is printed once, by the tool's entry point, behind the program name.
#pragma once

#include <string>

#include "frontend/failure.hpp"
#include "tools/front_end_layer.hpp"

namespace tavex::tool {

// Exit statuses of every command.
inline constexpr int exit_success = 0;
inline constexpr int exit_failure = 1;  // an invalid file, a failed check, a value refused
inline constexpr int exit_usage = 2;    // wrong use of the command line

// Prints "tavex: MESSAGE" on standard error.
void print_message(const std::string& message);
// Prints "tavex: warning: MESSAGE" on standard error, unless warnings are off.
void print_warning(const std::string& message);
// Whether warnings are shown (by print_warning, and as check's findings); -q turns them off
// for the whole run.
bool warnings_shown();
void show_warnings(bool shown);

// "1 comment", "3 comments": a count and the word it counts, for messages.
std::string count_text(std::size_t n, const char* one, const char* many);

}  // namespace tavex::tool
