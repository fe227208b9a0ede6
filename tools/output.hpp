// Results go to standard output through these, so that a write error (a full disk, a closed
// pipe reader) is noticed and reported instead of being lost.
#pragma once

#include <string_view>

namespace tavex::tool {

// Writes the bytes to standard output; failure when they cannot be written.
void write_output(std::string_view bytes);
// Flushes standard output; failure when what was written could not be delivered.
void flush_output();

// Writes text meant to be read (show, tree, diff, stats): control bytes of names and texts
// from a document are escaped, never sent to the terminal; line ends are kept.
void write_display(std::string_view text);
// Writes data (get's values, graph's DOT text) as it is into a pipe or a file, and escaped
// as write_display escapes it on a terminal.
void write_data(std::string_view text);

}  // namespace tavex::tool
