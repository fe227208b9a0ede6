// Typed leaf values of an element tree (integers, reals and strings) and the text forms
// they share with the scanner, the parser and the writer: numbers read and printed exactly,
// strings quoted to read back, texts quoted for messages.
#pragma once

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

#include "xml/node_memory.hpp"

namespace tavex {

// What a leaf value is.
enum class value_kind : std::uint8_t { string = 0, integer = 1, real = 2 };

// Abstract base of every value a leaf element holds.
class xml_data {
 public:
  TAVEX_NODE_MEMORY_OPERATORS
  virtual ~xml_data() = default;
  // Writes the value's text form, nothing before or after it.
  virtual std::ostream& print(std::ostream& out) const = 0;
  // Appends the same text form to a string (the writer's fast path).
  virtual void append_to(std::string& out) const = 0;
  virtual value_kind kind() const = 0;
  // Changes the sign of a numeric value in place; strings stay as they are.
  virtual void negate() = 0;
};

template <class T>
class xml_data_template : public xml_data {
 public:
  explicit xml_data_template(T v) : value(std::move(v)) {}
  void negate() override { negate_value(&value); }
  virtual T* negate_value(T* v) = 0;

  T value;
};

class xml_integer_data final : public xml_data_template<std::int32_t> {
 public:
  using xml_data_template::xml_data_template;
  std::ostream& print(std::ostream& out) const override;
  void append_to(std::string& out) const override;
  value_kind kind() const override { return value_kind::integer; }
  std::int32_t* negate_value(std::int32_t* v) override;
};

class xml_real_data final : public xml_data_template<double> {
 public:
  using xml_data_template::xml_data_template;
  std::ostream& print(std::ostream& out) const override;
  void append_to(std::string& out) const override;
  value_kind kind() const override { return value_kind::real; }
  double* negate_value(double* v) override;
};

class xml_string_data final : public xml_data_template<std::string> {
 public:
  using xml_data_template::xml_data_template;
  std::ostream& print(std::ostream& out) const override;
  void append_to(std::string& out) const override;
  value_kind kind() const override { return value_kind::string; }
  std::string* negate_value(std::string* v) override { return v; }
};

// An integer value as a double, a real as is, a string as 0.0.
double value_as_real(const xml_data* value);
// Counts the value and, when it is a string, assigns its text to the target.
void read_string_value(int& counter, std::string& target, const xml_data* value);
// A new string value holding a copy of the text; counts it.
xml_string_data* new_string_value(int& counter, std::string_view text);
xml_real_data* new_real_value(double value);

// Number text conversions, independent of the process locale.
// Integer text as strtol converts it with a 32-bit long: saturates at the limits.
std::int32_t parse_integer(std::string_view text, int base);
// Real text as atof converts it: overflow gives +-infinity, underflow the nearest value.
double parse_real(std::string_view text);
// How a real literal's number holds what it writes: beyond a double's range it reads as an
// infinity, which is what it writes only in the writer's own form of one ("1e999", the
// sign aside); written with a non-zero digit, it may still read as 0. `value` is what the
// literal (unsigned, as the scanner takes it) reads as.
enum class literal_fit { fits, beyond_range, reads_as_zero };
literal_fit real_literal_fit(std::string_view literal, double value);
// Exact decimal conversion. A decimal of at most 19 significant digits whose integer is at
// most 2^53, scaled by a power of ten of at most 22 either way, is two exact doubles: one
// multiplication or division rounds once, which gives the correctly rounded value every
// conversion gives. That needs arithmetic in double precision itself, not in a wider format
// rounded afterwards; where the platform has no such arithmetic nothing is converted so.
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
inline constexpr bool exact_decimal_arithmetic = true;
#else
inline constexpr bool exact_decimal_arithmetic = false;
#endif
// Whether `digits` (of `significant` significant digits) times ten to `scale` is converted
// exactly by exact_decimal.
constexpr bool exact_decimal_fits(std::uint64_t digits, unsigned significant, std::int32_t scale) {
  return exact_decimal_arithmetic && significant <= 19 && scale >= -22 && scale <= 22 &&
         digits <= (std::uint64_t{1} << 53);
}
// The powers of ten that are exact doubles.
inline constexpr double exact_powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// `digits` times ten to `scale`, correctly rounded, where exact_decimal_fits holds.
inline double exact_decimal(std::uint64_t digits, std::int32_t scale) {
  const double d = static_cast<double>(digits);
  return scale < 0 ? d / exact_powers_of_ten[-scale] : d * exact_powers_of_ten[scale];
}

// Appends a real in the general six-significant-digit form; infinity as 1e999. NaN has no
// form that reads back and appears as "nan" (the writer refuses NaN before printing).
void append_real(std::string& out, double value);
// The same text written at `out`, which has room for 32 bytes; the end of the text.
char* format_real(char* out, double value);
// Whether the text format_real writes for `value` reads back as `value` itself: an
// infinity does (1e999), NaN does not, and a real that needs more than six significant
// digits does not.
bool written_exactly(double value);
// Whether a number literal has at most six significant digits, so that the writer's form of
// what it reads as is the same number: the common case, told without converting.
bool six_digits_or_fewer(std::string_view literal);
// Appends a string value's quoted form, escaping only what would not read back.
void append_quoted(std::string& out, std::string_view text);
// Whether a string value's quoted form is the text in double quotes: without a backslash or
// a double quote the text reads back as it stands.
// Eight bytes at a time, the last eight overlapping those before where the length is no
// multiple of eight.
inline bool reads_back_plain(std::string_view text) {
  const char* p = text.data();
  const std::size_t n = text.size();
  if (n < 8) {
    for (std::size_t i = 0; i < n; ++i) {
      if (p[i] == '\\' || p[i] == '"') return false;
    }
    return true;
  }
  // A byte of v is zero exactly where the high bit of (v - ones) & ~v & highs is set.
  constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
  auto clean = [](std::uint64_t v) {
    const std::uint64_t quote = v ^ (ones * '"'), backslash = v ^ (ones * '\\');
    return (((quote - ones) & ~quote) | ((backslash - ones) & ~backslash)) & highs;
  };
  for (std::size_t i = 0;; i += 8) {
    const std::size_t at = i + 8 <= n ? i : n - 8;
    std::uint64_t v;
    std::memcpy(&v, p + at, sizeof v);
    if (clean(v) != 0) return false;
    if (at + 8 >= n) return true;
  }
}
// What a text written as a string value reads back as: the bytes between the quotes of
// append_quoted's form, which the scanner keeps as they stand. It differs from the text
// where the text holds a lone double quote or a backslash that cannot take its successor.
std::string text_read_back(std::string_view text);
// A text as a message shows it: in double quotes, with a double quote or backslash escaped
// by a backslash, a line end as \n and any other control byte as \xHH, so that the message
// stays on one line and shows where the text ends; cut after `most` bytes, "..." marking
// the cut.
std::string quoted(std::string_view text, std::size_t most = std::string_view::npos);

}  // namespace tavex
