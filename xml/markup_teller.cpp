#include "xml/markup_teller.hpp"

namespace tavex {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Where a declaration that starts at `text` ends: at the first '>' outside its quoted
// literals and its brackets (an internal subset); npos when none does.
std::size_t declaration_end(std::string_view text) {
  char quote = 0;
  int brackets = 0;
  for (std::size_t i = 2; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++brackets;
    } else if (c == ']') {
      --brackets;
    } else if (c == '>' && brackets <= 0) {
      return i;
    }
  }
  return std::string_view::npos;
}

// The index after `close` found from `from`, or the end of the text when it is not there.
std::size_t after(std::string_view text, std::string_view close, std::size_t from) {
  const std::size_t at = text.find(close, from);
  return at == std::string_view::npos ? text.size() : at + close.size();
}

}  // namespace

// The scanner skips markup up to the last closing mark on its line, so one skipped piece
// may hold several: each is told.
void markup_teller::skipped_markup(std::string_view text, std::int64_t line, std::int64_t column) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t open = text.find('<', i);
    if (open == std::string_view::npos) return;
    i = open + piece(text.substr(open), line, column + static_cast<std::int64_t>(open));
  }
}

std::size_t markup_teller::piece(std::string_view text, std::int64_t line, std::int64_t column) {
  if (text.starts_with("<!--")) {
    if (wants(read_event_kind::comment)) {
      tell(observer_, read_event_kind::comment, {}, {}, {}, line, column);
    }
    return after(text, "-->", 4);
  }
  if (text.starts_with("<?")) {
    std::size_t end = 2;
    while (end < text.size() && !is_space(text[end]) && text[end] != '?') ++end;
    const std::string_view target = text.substr(2, end - 2);
    // The XML declaration before everything is written again; any other instruction is not.
    if (!(target == "xml" && before_root_) && wants(read_event_kind::instruction)) {
      tell(observer_, read_event_kind::instruction, {}, target, {}, line, column);
    }
    return after(text, "?>", 2);
  }
  if (text.starts_with("<!")) {
    const std::size_t end = declaration_end(text);
    if (end == std::string_view::npos) return text.size();
    if (text.starts_with("<!DOCTYPE") && before_root_ && !doctype_seen_) {
      doctype_seen_ = true;
      if (wants(read_event_kind::doctype_line)) {
        tell(observer_, read_event_kind::doctype_line, {}, {}, text.substr(0, end + 1), line,
             column);
      }
    }
    return end + 1;
  }
  return 1;
}

void markup_teller::first_line_end(bool crlf) {
  if (wants(read_event_kind::line_ends)) {
    tell(observer_, read_event_kind::line_ends, {}, {}, crlf ? "\r\n" : "\n");
  }
}

}  // namespace tavex
