// The rules for the parts of a DOCTYPE line, which the writer applies before it writes.
#include "xml/doctype_parts.hpp"

#include <cstring>

namespace tavex {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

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
  // Parts are tested in the order name, word, literal, and the first line end found decides the
  // message; the null test must come before strchr.
  for (const auto& p : parts) {
    if (p.part != nullptr && std::strchr(p.part, '\n') != nullptr) return p.line_end;
  }
  // Only the literal is barred from holding double quotes: the word may carry them, as in PUBLIC
  // "id".
  if (literal != nullptr && std::strchr(literal, '"') != nullptr) {
    return "the DOCTYPE literal holds a double quote";
  }
  return nullptr;
}

std::optional<doctype_line_form> doctype_line_parts(std::string_view line) {
  constexpr std::string_view keyword = "<!DOCTYPE";
  std::string_view text = line;
  // The length test comes first, so that back() and the index after the keyword stay in range; it
  // leaves room for one space and the closing '>'.
  if (text.size() < keyword.size() + 2 || text.substr(0, keyword.size()) != keyword ||
      text.back() != '>' || !is_space(text[keyword.size()])) {
    return std::nullopt;
  }
  text = trimmed(text.substr(keyword.size(), text.size() - keyword.size() - 1));
  std::size_t name_end = 0;
  // A quote or bracket ends the name even without a space before it, so a"x" gives the name a.
  while (name_end < text.size() && !is_space(text[name_end]) && text[name_end] != '"' &&
         text[name_end] != '\'' && text[name_end] != '[') {
    ++name_end;
  }
  if (name_end == 0) return std::nullopt;
  const std::string_view name = text.substr(0, name_end);
  const std::string_view rest = trimmed(text.substr(name_end));
  // Without a literal at its end (a name alone, an internal subset) the line is beyond the
  // writer's form, which always ends in a quoted literal.
  if (rest.size() < 2 || rest.find('[') != std::string_view::npos) return std::nullopt;
  const char quote = rest.back();
  if (quote != '"' && quote != '\'') return std::nullopt;
  // The search starts just before the closing quote. For PUBLIC "id" "x.dtd" (19 characters) it
  // finds index 12, so the literal is the 5 characters from 13 and the word is PUBLIC "id".
  const std::size_t open = rest.find_last_of(quote, rest.size() - 2);
  if (open == std::string_view::npos) return std::nullopt;
  const std::string_view literal = rest.substr(open + 1, rest.size() - open - 2);
  // A literal in single quotes may hold a double quote, which doctype_problem would refuse.
  if (literal.find('"') != std::string_view::npos) return std::nullopt;
  return doctype_line_form{std::string(name), std::string(trimmed(rest.substr(0, open))),
                           std::string(literal)};
}

}  // namespace tavex
