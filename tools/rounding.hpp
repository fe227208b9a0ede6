// How many reals a written file holds rounded: the file keeps six significant digits, so a
// real that needs more is written as another number. Said once, as a count, by every
// command that writes a document.
#pragma once

#include <cstddef>
#include <string>

#include "runtime/runtime.hpp"

namespace tavex::tool {

// The reals of the objects below root that the file's six digits do not hold exactly.
std::size_t rounded_reals(const vornel::Ref& root);

// The same for the document a file holds, counted in its text: a document that is read and
// written unchanged is written with exactly these reals rounded.
std::size_t rounded_reals_in(const std::string& path);

// "warning: the written file holds N reals rounded to six significant digits", when N > 0.
void report_rounded(std::size_t count);

}  // namespace tavex::tool
