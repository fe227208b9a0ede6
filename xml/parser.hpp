// Parses one document from a text stream into an element tree.
#pragma once

#include <iosfwd>
#include <string>

#include "xml/node.hpp"

namespace tavex {

// Where and why a parse failed; filled only when a parse fails.
struct parse_diagnostic {
  int line = 0;    // 1-based line of the offending token, 0 when unknown
  int column = 0;  // 1-based column of its first byte
  std::string message;
};

// The root element of the document, owned by the caller, or null when the text is not
// accepted. Reentrant: every call has its own scanner and parser state.
xml_node* parse_document(std::istream& in, parse_diagnostic* diagnostic = nullptr);

}  // namespace tavex
