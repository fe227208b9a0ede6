// Two written documents compared as the reader sees them: ref numbers renumbered in order of
// first appearance (the writer numbers shared objects by their full elements' order, not by
// their first appearance), and a real negative zero,
// which the file writes as `-0` and reads back as an integer zero, taken as `0`.
#pragma once

#include <string>
#include <string_view>

#include "support/ref_renumber.hpp"

namespace tavex_test {

// The text with every value `-0` (a whole value of a leaf, outside quotes) written as `0`.
inline std::string zero_unsigned(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      out += c;
      if (c == '\\' && i + 1 < text.size()) {
        out += text[++i];
      } else if (c == '"') {
        quoted = false;
      }
      continue;
    }
    if (c == '"') quoted = true;
    if (c == '-' && i + 1 < text.size() && text[i + 1] == '0' && i > 0 &&
        (text[i - 1] == '>' || text[i - 1] == ',') && i + 2 < text.size() &&
        (text[i + 2] == ',' || text[i + 2] == '<')) {
      continue;  // drop the sign; the 0 follows
    }
    out += c;
  }
  return out;
}

inline std::string comparable(std::string_view text) {
  return zero_unsigned(renumber_refs(text));
}

inline bool same_document(std::string_view a, std::string_view b) {
  return comparable(a) == comparable(b);
}

// Offset of the first byte at which the comparable forms differ, for messages.
inline std::size_t first_difference(std::string_view a, std::string_view b) {
  const std::string x = comparable(a), y = comparable(b);
  std::size_t i = 0;
  while (i < x.size() && i < y.size() && x[i] == y[i]) ++i;
  return i;
}

}  // namespace tavex_test
