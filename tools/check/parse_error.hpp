// Why the parser does not accept a text, as a diagnostic with its place: the token where
// reading failed, or, when the text holds one, the first start tag written self-closing,
// which the format reads as a start tag whose element never ends.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/runtime.hpp"
#include "tools/check/diagnostic.hpp"

namespace tavex::tool {

// Parses the text; nothing when the parser accepts it. Then, when root_problem is given, it
// gets why the reader makes no object of the root element, or nothing.
std::optional<diagnostic> parse_text(std::string_view text, const KDApplication* package = nullptr,
                                     std::optional<std::string>* root_problem = nullptr);

}  // namespace tavex::tool
