// The parser's stack over a document text, followed from the text alone: a second count,
// independent of the writer's, that tests and the round-trip fuzz target hold the writer's
// own count (parser_stack_need) and the parser against.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "xml/parser.hpp"

namespace tavex_test {

struct document_nesting {
  std::size_t elements = 0;    // deepest nesting of elements
  std::size_t stack_need = 0;  // most parser stack entries reading the text takes
};

namespace measure_detail {

struct open_element {
  std::size_t base;  // stack entries below its start tag
  bool has_child = false;
  bool has_values = false;
  int attributes = 0;
};

inline std::size_t tag_entries(const open_element& e) {
  if (e.attributes > 1) return tavex::parser_stack::element_tags + 2;
  return tavex::parser_stack::element_tags +
         (e.attributes == 1 || e.has_child || e.has_values ? 1 : 0);
}

// Position after a double-quoted string starting at `i`, backslash pairs included, as the
// scanner reads one; `i + 1` when the quote is not closed (the scanner skips it alone).
inline std::size_t skip_string(std::string_view text, std::size_t i) {
  for (std::size_t j = i + 1; j < text.size(); ++j) {
    if (text[j] == '\\' && j + 1 < text.size() && text[j + 1] != '\n') {
      ++j;
    } else if (text[j] == '\\') {
      return i + 1;
    } else if (text[j] == '"') {
      return j + 1;
    }
  }
  return i + 1;
}

// End of a one-line markup skipped whole ("<!...>" or "<?...?>"), or npos when the line
// does not close it.
inline std::size_t skipped_markup_end(std::string_view text, std::size_t i) {
  std::size_t line_end = text.find('\n', i);
  if (line_end == std::string_view::npos) line_end = text.size();
  const std::string_view line = text.substr(i, line_end - i);
  const bool declaration = line[1] == '?';
  const std::size_t close = line.rfind(declaration ? "?>" : ">");
  if (close == std::string_view::npos || close < 2) {
    return std::string_view::npos;
  }
  return i + close + (declaration ? 2 : 1);
}

}  // namespace measure_detail

// Follows the parser's shift-reduce stack over a document in the form the writer prints:
// one entry to start, then for every element open around the current one its start tag and,
// once it has a complete child, the list of its children; an element itself needs four
// more entries for its tags (five with content or an attribute, six with several).
inline document_nesting measure_nesting(std::string_view text) {
  using namespace measure_detail;
  document_nesting result;
  std::vector<open_element> open;
  std::size_t entries = 1;  // the parser's start state
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      if (!open.empty()) open.back().has_values = true;
      i = skip_string(text, i);
    } else if (c == '<' && i + 1 < text.size() && (text[i + 1] == '!' || text[i + 1] == '?')) {
      const std::size_t end = skipped_markup_end(text, i);
      i = end != std::string_view::npos ? end : i + 1;
    } else if (c == '<' && i + 1 < text.size() && text[i + 1] == '/') {
      const std::size_t close = text.find('>', i);
      i = close == std::string_view::npos ? text.size() : close + 1;
      if (open.empty()) continue;
      const open_element done = open.back();
      open.pop_back();
      const std::size_t need = done.base + tag_entries(done);
      if (need > result.stack_need) result.stack_need = need;
      entries -= 1 + (done.has_child ? 1 : 0);
      if (!open.empty() && !open.back().has_child) {
        open.back().has_child = true;
        ++entries;
      }
    } else if (c == '<') {
      open_element element{entries};
      std::size_t j = i + 1;
      while (j < text.size() && text[j] != '>') {
        if (text[j] == '"') {
          j = skip_string(text, j);
          continue;
        }
        if (text[j] == '=') ++element.attributes;
        ++j;
      }
      i = j < text.size() ? j + 1 : j;
      open.push_back(element);
      ++entries;
      if (open.size() > result.elements) result.elements = open.size();
    } else {
      if (!open.empty() && c != ' ' && c != '\n' && c != '\t' && c != '\r') {
        open.back().has_values = true;
      }
      ++i;
    }
  }
  return result;
}

}  // namespace tavex_test
