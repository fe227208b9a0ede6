// Real literals read by the file's rules, for a front end that reads values in the file's
// syntax: what a literal beyond a double's range reads as, and whether the double a literal
// reads as holds what it writes.
#pragma once

#include <string_view>

namespace tavex::frontend {

// A real literal as a file reads it: overflow gives +-infinity, underflow the nearest value.
double file_real(std::string_view literal);

// Whether the double a real literal reads as holds what it writes: beyond a double's range
// it reads as an infinity (held only in the writer's own form of one, "1e999"); written with
// a non-zero digit, it may still read as 0. `value` is what the literal, unsigned, reads as.
enum class literal_fit { fits, beyond_range, reads_as_zero };
literal_fit real_literal_fit(std::string_view literal, double value);

}  // namespace tavex::frontend
