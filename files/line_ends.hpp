// The two ways a text file ends its lines, and how a text made with LF is given CR LF: what
// a file is written with when it replaces one, so that an edit keeps the file's line ends
// on every system (a file that changed each line's end would show every line as changed).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavex {

enum class line_end_form {
  lf,    // each line ends in LF
  crlf,  // each line ends in CR LF
};

// The system's own: CR LF on Windows, LF elsewhere.
line_end_form system_line_ends();

// The line ends of a text as its first line end shows them; nothing when it has none.
std::optional<line_end_form> line_ends_in(std::string_view text);

// The line ends of the file at `path`, from its first line end; nothing when it has none
// in its first megabyte, or cannot be read.
std::optional<line_end_form> line_ends_of_file(const std::string& path);

// Gives a text written with LF line ends CR LF ones, part by part as it is made. On Windows
// every LF gets a CR, as text mode writes it: the module reads a CR LF there as one LF, so
// a CR of a text's own before an LF stays with it. Elsewhere a file is read as it is, so an
// LF that already follows a CR (a CR LF file's line end in a text, read as it stands) is
// left as it is, and the text reads back the same.
class crlf_encoder {
 public:
  // `part` with CR LF line ends, in `out` (emptied first).
  void encode(std::string_view part, std::string& out);

 private:
  bool after_cr_ = false;  // the last byte of the previous part was a CR
};

}  // namespace tavex
