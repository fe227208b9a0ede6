/*
 * Converts the result of the xml reader's function of the same name into the front ends' own
 * struct.
 */
#include "doctype_line.hpp"

#include "xml/doctype_parts.hpp"

namespace tavex::frontend {

std::optional<doctype_parts> doctype_line_parts(std::string_view line) {
  // Without the qualifier this would call itself.
  auto parts = tavex::doctype_line_parts(line);
  if (!parts) return std::nullopt;
  return doctype_parts{std::move(parts->name), std::move(parts->word), std::move(parts->literal)};
}

}  // namespace tavex::frontend
