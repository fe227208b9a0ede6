// Document texts compared modulo the numbering of shared objects. The writer numbers shared
// objects in the order of their full elements, which a document written otherwise (by hand,
// with references before what they refer to) need not follow; renumbering every ref
// attribute in order of first appearance makes texts of the same document equal.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace tavex_test {

// Rewrites every `ref = "N"` (N an optionally signed decimal integer) so that the distinct
// numbers become 1, 2, 3, ... in the order they first appear. All other text is kept.
inline std::string renumber_refs(std::string_view text) {
  constexpr std::string_view marker = "ref = \"";
  std::string out;
  out.reserve(text.size());
  std::map<std::string, int, std::less<>> numbers;
  std::size_t pos = 0;
  while (true) {
    std::size_t found = text.find(marker, pos);
    if (found == std::string_view::npos) break;
    std::size_t start = found + marker.size();
    std::size_t end = start;
    if (end < text.size() && (text[end] == '-' || text[end] == '+')) ++end;
    std::size_t digits = end;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end == digits || end >= text.size() || text[end] != '"') {
      // Not a number in quotes: keep it as it stands.
      out.append(text.substr(pos, start - pos));
      pos = start;
      continue;
    }
    std::string_view number = text.substr(start, end - start);
    auto it = numbers.find(number);
    if (it == numbers.end()) {
      it = numbers.emplace(std::string(number), static_cast<int>(numbers.size()) + 1).first;
    }
    out.append(text.substr(pos, start - pos));
    out.append(std::to_string(it->second));
    pos = end;
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace tavex_test
