// Texts a document cannot hold as they are. The file writes a text between double quotes,
// and a backslash in it takes the byte after it: a text with a lone double quote, or a
// backslash at its end or before a line end, is written with one backslash more and reads
// back with it. Host users can set such texts; before a model is written they are found, so
// that a front end can say what the file will hold instead.
#pragma once

#include <string>
#include <vector>

#include "runtime/runtime.hpp"

namespace tavex::frontend {

struct unkept_text {
  std::string path;        // of the property, from the object written
  std::string text;        // as the model holds it
  std::string reads_back;  // as the file gives it back
};

// Every text property below root (root included) whose value would not read back, in the
// order of the document.
std::vector<unkept_text> unkept_texts(const vornel::Ref& root);

}  // namespace tavex::frontend
