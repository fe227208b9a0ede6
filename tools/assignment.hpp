// One change of a property chosen by path, PATH=VALUE, as set and add make it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "frontend/object_path.hpp"
#include "runtime/runtime.hpp"
#include "tools/connection_check.hpp"
#include "tools/front_end_layer.hpp"

namespace tavex::tool {

// PATH=VALUE, split at the first '=' outside a quoted name of the path; usage_error when
// the operand is not one.
path_assignment split_change(const std::string& operand);
// Every operand from `first` on as PATH=VALUE, each path checked before anything is read, so
// a mistyped change is refused before the file is touched.
std::vector<path_assignment> split_changes(const std::vector<std::string>& operands,
                                           std::size_t first);

// Sets the property the path names, followed from the base paths resolves from; a path
// with [*] sets every property it names. A value that names an object is a path from root.
// shown: what messages put before the path of each property set ("" when the path is from
// the document's root). failure, with the host's message, when the host refuses the value;
// a warning for each real the file's six digits round. An owned object the change replaces
// is noted in taken, when given. Refused: a property kept by the host only, which no file
// holds, and (unless force) a real literal the double it reads as does not hold (beyond the
// range, or not 0 and read as 0).
void assign(path_resolver& paths, const vornel::Ref& root, const path_assignment& change,
            const std::string& shown, connection_record* taken = nullptr, bool force = false);

}  // namespace tavex::tool
