// Why the parser does not accept a text, as a diagnostic with its place: the token where
// reading failed, or, when the text holds one, the first start tag written self-closing,
// which the format reads as a start tag whose element never ends.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "tools/check/diagnostic.hpp"
#include "xml/node.hpp"

namespace tavex::tool {

// Parses the text; the element tree goes to *tree when the parser accepts it, and then
// there is no error.
std::optional<diagnostic> parse_text(std::string_view text, std::unique_ptr<xml_node>* tree);

}  // namespace tavex::tool
