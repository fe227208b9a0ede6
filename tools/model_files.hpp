// The files a command is to read, from its operands: with a recursive walk, a folder stands
// for the model files below it.
#pragma once

#include <string>
#include <vector>

namespace tavex::tool {

// A file to read, or a folder that could not be walked: then `problem` says why.
struct listed_file {
  std::string name;
  std::string problem;
};

// The operands as files, in their order. With `recursive`, an operand that is a folder
// stands for the files below it whose names end in ".xml", sorted by path (each folder's
// entries by name, a folder's files where its name sorts), leaving out hidden files and
// folders (names starting with '.') and not following links to folders; a link to a file
// is read as the file. Any other operand stays as it is. The folders that hold no such file
// are added to `empty`.
std::vector<listed_file> model_files(const std::vector<std::string>& operands, bool recursive,
                                     std::vector<std::string>* empty);

}  // namespace tavex::tool
