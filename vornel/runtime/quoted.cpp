// A text marked off by quotes, as quoting asks.
#include "runtime/quoted.hpp"

namespace vornel {

std::string quoted(std::string_view text, const quoting& how) {
  static constexpr char digits[] = "0123456789abcdef";
  const bool cut = text.size() > how.longest;
  if (cut) text = text.substr(0, how.longest);
  std::string out(1, how.mark);
  out.reserve(text.size() + 5);
  if (!how.escape_mark && how.control == quoting::controls::kept) {
    out += text;  // a name in a message, the common case: as it is, in one step
  } else {
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (how.escape_mark && (c == how.mark || c == '\\')) {
        out += '\\';
        out += c;
      } else if (how.control == quoting::controls::hex && (byte < 0x20 || byte == 0x7f)) {
        out += "\\x";
        out += digits[byte >> 4];
        out += digits[byte & 15];
      } else if (how.control == quoting::controls::readable && byte < 0x20) {
        out += c == '\n' ? "\\n" : c == '\t' ? "\\t" : "?";
      } else {
        out += c;
      }
    }
  }
  if (cut) out += "...";
  return out + how.mark;
}

}  // namespace vornel
