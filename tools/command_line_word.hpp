// Windows passes a program one command line, which the C library's start-up splits into
// arguments again; each argument must be written so that it comes back as it was.
#pragma once

#include <string>

namespace tavex::tool {

// The argument as a word of a command line: as it is when it holds no blank or quote,
// else in double quotes, with the backslashes before each quote (and before the closing
// one) doubled and the quote escaped.
inline std::string command_line_word(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
  std::string word = "\"";
  std::size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    word.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    word += c;
  }
  word.append(backslashes * 2, '\\');
  return word + '"';
}

}  // namespace tavex::tool
