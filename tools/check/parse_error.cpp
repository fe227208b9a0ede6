/*
 * Turns a parse failure from the front end into an error diagnostic with its place, message and
 * hint, and returns nothing for a text that parses; root_problem is handed through to the front
 * end.
 */
#include "tools/check/parse_error.hpp"

#include "frontend/parse_failure.hpp"

namespace tavex::tool {

std::optional<diagnostic> parse_text(std::string_view text, const KDApplication* package,
                                     std::optional<std::string>* root_problem) {
  std::optional<frontend::parse_failure> failure =
      frontend::parse_failure_of(text, package, root_problem);
  if (!failure) return std::nullopt;
  diagnostic error;
  error.level = severity::error;
  error.at = {failure->line, failure->column};
  error.message = std::move(failure->message);
  error.hint = std::move(failure->hint);
  return error;
}

}  // namespace tavex::tool
