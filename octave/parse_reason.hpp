// Why a file gives no model, told before it is read (a file that is missing or cannot be
// opened, a folder, a device, which is never read) or after the module's parse gave
// nothing (the parser's first error with its line and column).
#pragma once

#include <string>

namespace tavex_octave {

// The reason the file must not or cannot be read; empty when it may be read.
std::string reason_not_to_read(const std::string& file);

// The reason a file that was read gives no model.
std::string reason_not_a_model(const std::string& file);

}  // namespace tavex_octave
