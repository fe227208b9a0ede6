// Byte classes of the document syntax: one table lookup and a mask per byte in the
// scanner's inner loops.
#pragma once

#include <array>
#include <cstdint>

namespace tavex::char_class {

enum : std::uint8_t {
  skip = 1 << 0,         // starts no token and is not a line end or a zero byte
  name_start = 1 << 1,   // [a-zA-Z_]
  name = 1 << 2,         // [a-zA-Z_0-9]
  digit = 1 << 3,        // [0-9]
  hex_digit = 1 << 4,    // [a-fA-F0-9]
  int_suffix = 1 << 5,   // [uUlL]
  real_suffix = 1 << 6,  // [fFlL]
  string_stop = 1 << 7,  // ends a run of plain string bytes: '"', '\\', line end, zero byte
};

constexpr std::array<std::uint8_t, 256> make_table() {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    std::uint8_t f = 0;
    const bool lower = c >= 'a' && c <= 'z', upper = c >= 'A' && c <= 'Z';
    const bool dec = c >= '0' && c <= '9';
    if (lower || upper || c == '_') f |= name_start | name;
    if (dec) f |= digit | name;
    if (dec || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) f |= hex_digit;
    if (c == 'u' || c == 'U' || c == 'l' || c == 'L') f |= int_suffix;
    if (c == 'f' || c == 'F' || c == 'l' || c == 'L') f |= real_suffix;
    if (c == '"' || c == '\\' || c == '\n' || c == 0) f |= string_stop;
    const bool starts_token = lower || upper || dec || c == '_' || c == '<' || c == '>' ||
                              c == '=' || c == ',' || c == '-' || c == '"' || c == '.';
    if (!starts_token && c != '\n' && c != 0) f |= skip;
    t[static_cast<std::size_t>(c)] = f;
  }
  return t;
}

inline constexpr std::array<std::uint8_t, 256> table = make_table();

inline bool is(unsigned char c, std::uint8_t flags) {
  return (table[c] & flags) != 0;
}

}  // namespace tavex::char_class
