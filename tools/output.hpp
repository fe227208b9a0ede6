// Results go to standard output through these, so that a write error (a full disk, a closed
// pipe reader) is noticed and reported instead of being lost.
#pragma once

#include <string_view>

namespace tavex::tool {

// Writes the bytes to standard output; failure when they cannot be written.
void write_output(std::string_view bytes);
// Flushes standard output; failure when what was written could not be delivered.
void flush_output();

}  // namespace tavex::tool
