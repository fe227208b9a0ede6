// What emit checks before it writes, so that it never writes a document the module's own
// parser would not read back.
#pragma once

#include <cstddef>
#include <string_view>

#include "xml/parser.hpp"

namespace tavex {

struct document_nesting {
  std::size_t elements = 0;    // deepest nesting of elements
  std::size_t stack_need = 0;  // most parser stack entries reading the text takes
};

// Follows the parser's shift-reduce stack over a document in the form the writer prints:
// one entry to start, then for every element open around the current one its start tag and,
// once it has a complete child, the list of its children; an element itself needs four
// more entries for its tags (five with content or an attribute, six with several).
document_nesting measure_nesting(std::string_view text);

// The most entries the parser's stack holds.
inline constexpr std::size_t parser_stack_entries = parser_stack::entries;

}  // namespace tavex
