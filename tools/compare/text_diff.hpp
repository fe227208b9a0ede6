// Two texts compared line by line, in the unified form that diff -u and git print: what
// `tavex diff` shows of a file that does not read as a model, so that the change is seen
// all the same.
#pragma once

#include <string>
#include <string_view>

namespace tavex::tool {

// The unified diff of `before` and `after`, headed "--- LABEL_BEFORE" and "+++ LABEL_AFTER",
// with `context` unchanged lines around each change; empty when the texts are the same.
// Lines are compared with their line ends, and printed without a CR before the LF.
std::string unified_diff(std::string_view before, std::string_view after,
                         const std::string& label_before, const std::string& label_after,
                         std::size_t context = 3);

}  // namespace tavex::tool
