// Texts from a document as they are shown on a terminal. A model file from elsewhere may
// hold any byte in a name; printed raw, an escape sequence would drive the user's terminal
// (colours, titles, cursor moves, worse). The display forms print such bytes escaped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavex::tool {

// The length of the UTF-8 sequence starting at text[i] (a well-formed one: no overlong
// forms, surrogates or values beyond Unicode), or 0 when none starts there.
std::size_t utf8_length(std::string_view text, std::size_t i);

enum class line_ends { escaped, kept };

// The text with every control byte written as \xHH: C0 (0x00 to 0x1f), DEL (0x7f), the C1
// controls U+0080 to U+009F in UTF-8 (each of their two bytes) and the single bytes 0x80
// to 0x9f that are no part of a UTF-8 sequence (which 8-bit terminals take as C1). Line
// ends stay as they are when asked. Everything else is unchanged, backslashes included.
std::string display_text(std::string_view text, line_ends ends = line_ends::escaped);

}  // namespace tavex::tool
