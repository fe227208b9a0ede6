/*
 * Makes document text printable by walking it once from the front, copying or escaping one
 * character or stray byte at a time. utf8_length decides whether bytes from 0x80 up belong
 * together, so a continuation byte inside a valid character is not mistaken for a control.
 */
#include "tools/display_text.hpp"

namespace tavex::tool {

// Reads text[i] before any length check, so i must be below text.size(). ASCII gives 0 too, hence
// callers handle it first.
std::size_t utf8_length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  unsigned long code = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    code = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    code = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xc0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3f);
  }
  // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
  static constexpr unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
  // For example, e0 9f bf decodes to 0x7ff, below the 0x800 a three-byte form needs, and ed a0 80
  // to the surrogate 0xd800.
  if (code < least[length] || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff) return 0;
  return length;
}

namespace {

void append_hex(std::string& out, unsigned char c) {
  static constexpr char hex[] = "0123456789abcdef";
  out += "\\x";
  out += hex[c >> 4];
  out += hex[c & 15];
}

}  // namespace

std::string display_text(std::string_view text, line_ends ends) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n' && ends == line_ends::kept) {
      out += '\n';
      ++i;
    } else if (c < 0x20 || c == 0x7f) {
      append_hex(out, c);
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else if (const std::size_t length = utf8_length(text, i); length != 0) {
      // U+009B, bytes c2 9b, comes out as \xc2\x9b.
      const bool c1 = length == 2 && c == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0;
      for (std::size_t k = 0; k < length; ++k) {
        if (c1) {
          append_hex(out, static_cast<unsigned char>(text[i + k]));
        } else {
          out += text[i + k];
        }
      }
      i += length;
    } else {
      if (c < 0xa0) {
        append_hex(out, c);
      } else {
        out += static_cast<char>(c);
      }
      // Only one byte is passed, so the next is tried afresh: in e2 82 41, e2 is copied, 82
      // escaped and 41 printed as A.
      ++i;
    }
  }
  return out;
}

}  // namespace tavex::tool
