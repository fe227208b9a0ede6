// Short byte strings (element names) compared and hashed a word at a time, without a loop
// or a library call: names are rarely longer than sixteen bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tavex::short_bytes {

inline std::uint64_t load8(const void* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline std::uint32_t load4(const void* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Up to eight bytes as one word: the first and last ones read overlapping where there are
// fewer.
inline std::uint64_t word(const char* p, std::size_t n) {
  if (n >= 8) return load8(p);
  if (n >= 4) return load4(p) | std::uint64_t{load4(p + n - 4)} << 32;
  if (n == 0) return 0;
  return static_cast<unsigned char>(p[0]) |
         static_cast<unsigned>(static_cast<unsigned char>(p[n / 2])) << 8 |
         static_cast<unsigned>(static_cast<unsigned char>(p[n - 1])) << 16;
}

// Whether the n bytes at a and at b are the same.
inline bool equal(const char* a, const char* b, std::size_t n) {
  if (n > 16) return std::memcmp(a, b, n) == 0;
  if (n >= 8) return load8(a) == load8(b) && load8(a + n - 8) == load8(b + n - 8);
  if (n >= 4) return load4(a) == load4(b) && load4(a + n - 4) == load4(b + n - 4);
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Copies n bytes from src to dst (not overlapping), short ones a word at a time.
inline void copy(char* dst, const char* src, std::size_t n) {
  if (n > 16) {
    std::memcpy(dst, src, n);
  } else if (n >= 8) {
    const std::uint64_t head = load8(src), tail = load8(src + n - 8);
    std::memcpy(dst, &head, 8);
    std::memcpy(dst + n - 8, &tail, 8);
  } else if (n >= 4) {
    const std::uint32_t head = load4(src), tail = load4(src + n - 4);
    std::memcpy(dst, &head, 4);
    std::memcpy(dst + n - 4, &tail, 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
  }
}

// A hash of the length and the first and last eight bytes.
inline std::size_t hash(const char* p, std::size_t n) {
  const std::uint64_t head = word(p, n < 8 ? n : 8);
  const std::uint64_t tail = n > 8 ? load8(p + n - 8) : 0;
  const std::uint64_t h = (head ^ (tail * 0x9e3779b97f4a7c15ULL) ^ n) * 0xff51afd7ed558ccdULL;
  return static_cast<std::size_t>(h ^ (h >> 32));
}

}  // namespace tavex::short_bytes
