// Why the parser does not accept a text, with its place: the token where reading failed, or,
// when the text holds one, the first start tag written self-closing, which the format reads
// as a start tag whose element never ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/runtime.hpp"

namespace tavex::frontend {

struct parse_failure {
  std::uint32_t line = 0;  // 0 when the failure has no place
  std::uint32_t column = 0;
  std::string message;
  std::string hint;  // what to write instead; empty when there is nothing to say
};

// Parses the text; nothing when the parser accepts it. Then, when root_problem is given, it
// gets why the reader makes no object of the root element (root_problem in parse_reason),
// or nothing.
std::optional<parse_failure> parse_failure_of(std::string_view text,
                                              const KDApplication* package = nullptr,
                                              std::optional<std::string>* root_problem = nullptr);

}  // namespace tavex::frontend
