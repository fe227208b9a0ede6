// The rules for the parts of a DOCTYPE line, which the writer applies before it writes.
#include "xml/doctype_parts.hpp"

#include <cstring>

namespace tavex {

const char* doctype_problem(const char* name, const char* word, const char* literal) {
  if (name == nullptr) return nullptr;
  const struct {
    const char* part;
    const char* line_end;
  } parts[] = {
      {name, "the DOCTYPE name holds a line end"},
      {word, "the DOCTYPE word holds a line end"},
      {literal, "the DOCTYPE literal holds a line end"},
  };
  for (const auto& p : parts) {
    if (p.part != nullptr && std::strchr(p.part, '\n') != nullptr) return p.line_end;
  }
  if (literal != nullptr && std::strchr(literal, '"') != nullptr) {
    return "the DOCTYPE literal holds a double quote";
  }
  return nullptr;
}

}  // namespace tavex
