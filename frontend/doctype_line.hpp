// A DOCTYPE line read, in the parts the writer writes it with again.
#pragma once

#include <optional>
#include <string_view>

#include "module_calls.hpp"

namespace tavex::frontend {

// The parts of a DOCTYPE line as read (from "<!DOCTYPE" to its closing '>') when the
// writer's form holds them: a name, then anything, then a quoted literal; nothing for a line
// beyond that form (a name alone, an internal subset).
std::optional<doctype_parts> doctype_line_parts(std::string_view line);

}  // namespace tavex::frontend
