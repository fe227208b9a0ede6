// Running another program (Graphviz's dot) with text on its standard input, collecting
// what it writes on its standard output and standard error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavex::tool {

struct program_result {
  bool found = false;  // false: no such program on PATH
  int status = -1;     // its exit status; -1 when a signal ended it
  std::string output;  // everything it wrote on its standard output
  std::string errors;  // and on its standard error
};

// Runs argv[0], looked up on PATH, with argv, feeding input to its standard input. failure
// when it cannot be started for another reason than not being found, or when its output
// cannot be read.
program_result run_program(const std::vector<std::string>& argv, std::string_view input);

}  // namespace tavex::tool
