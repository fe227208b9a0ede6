// Typed leaf values: their text forms and the locale-independent number conversions.
#include "xml/values.hpp"

#include <array>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <ostream>
#include <stdexcept>

namespace tavex {

namespace {

// White space as isspace sees it in the "C" locale.
constexpr bool is_c_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// Writes through a small string, so that stream printing and string appending can never
// disagree on the text.
template <class Value>
std::ostream& print_via_string(const Value& value, std::ostream& out) {
  std::string text;
  value.append_to(text);
  return out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Decides, for a decimal real text whose conversion fell outside the range of double,
// whether it overflowed (true) or underflowed (false): the decimal exponent of its first
// significant digit tells.
bool decimal_text_overflows(std::string_view text) {
  std::size_t i = 0;
  long long position = 0;  // decimal exponent of the first significant digit, before 'e'
  bool seen_point = false, seen_digit = false;
  long long integer_digits = 0, leading_fraction_zeros = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '.') {
      if (seen_point) break;
      seen_point = true;
    } else if (c >= '0' && c <= '9') {
      if (!seen_point) {
        if (seen_digit || c != '0') {
          seen_digit = true;
          ++integer_digits;
        }
      } else if (!seen_digit) {
        if (c == '0') {
          ++leading_fraction_zeros;
        } else {
          seen_digit = true;
        }
      }
    } else {
      break;
    }
  }
  position = integer_digits > 0 ? integer_digits - 1 : -(leading_fraction_zeros + 1);
  long long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      if (exponent < 1000000000LL) exponent = exponent * 10 + (text[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  return position + exponent > 0;
}

// The value of a plain decimal text (digits with at most one full stop, nothing else), when
// exact_decimal converts it; false where it cannot be had so.
bool plain_decimal_value(std::string_view text, double& value) {
  if (!exact_decimal_arithmetic) return false;
  std::uint64_t mantissa = 0;
  unsigned significant = 0;
  int fraction = -1;
  bool any_digit = false;
  for (const char c : text) {
    if (c == '.') {
      if (fraction >= 0) return false;
      fraction = 0;
      continue;
    }
    const unsigned d = static_cast<unsigned>(c - '0');
    if (d > 9) return false;
    any_digit = true;
    if (fraction >= 0) ++fraction;
    if (mantissa == 0 && d == 0) continue;  // leading zeros carry no significance
    if (++significant > 19) return false;
    mantissa = mantissa * 10 + d;
  }
  const std::int32_t scale = fraction > 0 ? -fraction : 0;
  if (!any_digit || !exact_decimal_fits(mantissa, significant, scale)) return false;
  value = exact_decimal(mantissa, scale);
  return true;
}

// For a positive finite value that is the double nearest to a decimal of six significant
// digits (as every real read back from a written file is): those digits and the decimal
// exponent of the first. Any other decimal of six digits lies a unit in the sixth digit
// away, far more than the value's own rounding, so these are exactly the digits the
// general notation with six significant digits prints. False for any other value (and
// where arithmetic is not done in double precision itself), which then takes the general
// conversion.
bool six_digit_decimal(double value, std::uint32_t& digits, int& exponent) {
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
  const auto& powers = exact_powers_of_ten;
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int binary = static_cast<int>((bits >> 52) & 0x7ff);
  if (binary == 0 || binary == 0x7ff) return false;  // subnormal, or not finite
  // log10(2) times the binary exponent, rounded down (78913 / 2^18 is log10(2) closely
  // enough for every exponent there is): the decimal exponent, or one below it.
  int e = ((binary - 1023) * 78913) >> 18;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int scale = 5 - e;
    if (scale < -22 || scale > 22) return false;
    const double scaled = scale >= 0 ? value * powers[scale] : value / powers[-scale];
    if (scaled < 99999.5) {
      --e;
      continue;
    }
    if (scaled >= 999999.5) {
      ++e;
      continue;
    }
    const double rounded = static_cast<double>(static_cast<std::int64_t>(scaled + 0.5));
    // The decimal converts back to the value itself: one exact operation, rounded once.
    const double back = scale >= 0 ? rounded / powers[scale] : rounded * powers[-scale];
    if (back != value) return false;
    digits = static_cast<std::uint32_t>(rounded);
    exponent = e;
    return true;
  }
  return false;
#else
  (void)value;
  (void)digits;
  (void)exponent;
  return false;
#endif
}

// Two decimal digits as characters, the first in the low byte, and how many of them are
// trailing zeros (2 for "00").
struct digit_pair {
  std::uint16_t chars;
  std::uint8_t zeros;
};

constexpr auto digit_pairs = [] {
  std::array<digit_pair, 100> pairs{};
  for (unsigned i = 0; i < 100; ++i) {
    pairs[i].chars = static_cast<std::uint16_t>(('0' + i / 10) | ('0' + i % 10) << 8);
    pairs[i].zeros = static_cast<std::uint8_t>(i == 0 ? 2 : i % 10 == 0 ? 1 : 0);
  }
  return pairs;
}();

// Stores the eight characters held in an integer, the first in its low byte, so that a
// shift right drops characters from the front on a machine of either byte order.
inline void store_characters(char* out, std::uint64_t chars) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &chars, sizeof chars);
  } else {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(chars >> (8 * i));
  }
}

}  // namespace

// --- number conversions ---------------------------------------------------------------

std::int32_t parse_integer(std::string_view text, int base) {
  if (base == 10 && !text.empty() && text.size() <= 9) {
    // Up to nine plain digits cannot leave the range.
    std::int32_t value = 0;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
      const unsigned d = static_cast<unsigned>(text[i] - '0');
      if (d > 9) break;
      value = value * 10 + static_cast<std::int32_t>(d);
    }
    if (i == text.size()) return value;
  }
  std::size_t i = 0;
  while (i < text.size() && is_c_space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const bool has_prefix = i + 2 < text.size() && text[i] == '0' &&
                          (text[i + 1] == 'x' || text[i + 1] == 'X') &&
                          digit_value(text[i + 2]) < 16;
  if (base == 0) {
    if (has_prefix) {
      base = 16;
    } else if (i < text.size() && text[i] == '0') {
      base = 8;
    } else {
      base = 10;
    }
  }
  if (base < 2 || base > 36) return 0;
  if (base == 16 && has_prefix) i += 2;
  // Accumulate in 64 bits and stop growing once past the 32-bit range: strtol with a
  // 32-bit long saturates there.
  constexpr std::uint64_t cap = std::uint64_t{1} << 32;
  std::uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    int d = digit_value(text[i]);
    if (d >= base) break;
    if (magnitude < cap)
      magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(d);
  }
  if (negative) {
    if (magnitude >= std::uint64_t{1} << 31) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude));
  }
  if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(magnitude);
}

double parse_real(std::string_view text) {
  if (double plain; !text.empty() && plain_decimal_value(text, plain)) return plain;
  std::size_t i = 0;
  while (i < text.size() && is_c_space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  double value = 0.0;
  std::chars_format format = std::chars_format::general;
  if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
    format = std::chars_format::hex;
    first += 2;
  }
  auto [end, error] = std::from_chars(first, last, value, format);
  if (error == std::errc::result_out_of_range) {
    // atof gives infinity on overflow and the nearest representable value (here 0, as
    // everything nearer to a subnormal converts normally) on underflow.
    bool overflow = format == std::chars_format::hex
                        ? false
                        : decimal_text_overflows(std::string_view(first, last - first));
    if (format == std::chars_format::hex) {
      // A binary exponent that far out: its sign decides.
      const char* p = static_cast<const char*>(std::memchr(first, 'p', last - first));
      if (!p) p = static_cast<const char*>(std::memchr(first, 'P', last - first));
      overflow = !(p && p + 1 < last && p[1] == '-');
    }
    value = overflow ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (error != std::errc()) {
    value = 0.0;
  }
  (void)end;
  return negative ? -value : value;
}

char* format_real(char* out, double value) {
  if (std::isinf(value)) {
    // The stream would print "inf", which reads back as a bare word; 1e999 reads back as
    // the same infinity.
    const std::string_view text = value < 0 ? "-1e999" : "1e999";
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
  }
  if (std::isnan(value)) {
    // No text of the file's syntax reads back as NaN. The writer refuses NaN before it
    // gets here; printing "nan" makes any other caller's mistake visible in the text.
    std::memcpy(out, "nan", 3);
    return out + 3;
  }
  if (value == 0) {
    // As the stream prints them, negative zero keeping its sign.
    if (std::signbit(value)) *out++ = '-';
    *out++ = '0';
    return out;
  }
  const double magnitude = std::fabs(value);
  if (magnitude < 1e6) {
    // A whole number below a million has at most six digits: the general notation prints
    // them as they are, without a full stop. Many coordinates and flags are such numbers,
    // and this way they need no scaling by a power of ten and no division to check it.
    const auto whole = static_cast<std::uint32_t>(magnitude);
    if (static_cast<double>(whole) == magnitude) {
      if (std::signbit(value)) *out++ = '-';
      return std::to_chars(out, out + 16, whole).ptr;
    }
  }
  std::uint32_t digits;
  int exponent;
  if (!six_digit_decimal(magnitude, digits, exponent)) {
    return std::to_chars(out, out + 32, value, std::chars_format::general, 6).ptr;
  }
  // The general notation with six significant digits, as the stream writes it: trailing
  // zeros dropped, the exponent form below 1e-4 and from 1e6 on.
  if (std::signbit(value)) *out++ = '-';
  // The six digits are made in one integer and stored eight bytes at a time. Copying them
  // through a small array instead, written two bytes at a time and read back in wider
  // moves, stalls the processor on every real. The output has room for 32 bytes, and what
  // a store writes beyond the text is overwritten or left past its end.
  const std::uint32_t high = digits / 10000, low = digits % 10000;
  const std::uint32_t middle = low / 100, last = low % 100;
  const std::uint64_t d = std::uint64_t{digit_pairs[high].chars} |
                          std::uint64_t{digit_pairs[middle].chars} << 16 |
                          std::uint64_t{digit_pairs[last].chars} << 32;
  // The trailing zeros counted from the pairs without a branch on each digit: which digits
  // end in zero follows no pattern a branch predictor could learn. The first pair is at
  // least 10, so it adds at most one.
  unsigned zeros = digit_pairs[last].zeros;
  zeros += (last == 0 ? 1u : 0u) * digit_pairs[middle].zeros;
  zeros += (last == 0 && middle == 0 ? 1u : 0u) * digit_pairs[high].zeros;
  const int kept = 6 - static_cast<int>(zeros);
  if (exponent < -4 || exponent >= 6) {
    out[0] = static_cast<char>(d & 0xff);
    out[1] = '.';
    store_characters(out + 2, d >> 8);
    out += kept > 1 ? kept + 1 : 1;
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude >= 100) *out++ = static_cast<char>('0' + magnitude / 100);
    *out++ = static_cast<char>('0' + magnitude / 10 % 10);
    *out++ = static_cast<char>('0' + magnitude % 10);
    return out;
  }
  if (exponent >= 0) {
    // The whole part (trailing zeros are digits here), then the rest after a full stop.
    const int whole = exponent + 1;
    store_characters(out, d);
    if (kept <= whole) return out + whole;
    out[whole] = '.';
    store_characters(out + whole + 1, d >> (8 * whole));
    return out + kept + 1;
  }
  std::memcpy(out, "0.0000", 6);
  out += 1 - exponent;  // "0." and the zeros before the first digit
  store_characters(out, d);
  return out + kept;
}

void append_real(std::string& out, double value) {
  char buffer[32];
  out.append(buffer, format_real(buffer, value));
}

void append_quoted(std::string& out, std::string_view text) {
  out.push_back('"');
  // Fast path: without a backslash or a double quote the text reads back as it stands.
  const char* data = text.data();
  std::size_t n = text.size();
  std::size_t clean = 0;
  while (clean < n && data[clean] != '\\' && data[clean] != '"') ++clean;
  out.append(data, clean);
  // A backslash always takes the byte after it, except a line end; a lone double quote or
  // a backslash that cannot take its successor gets one backslash more. That is the least
  // that makes the text one string token again, and text that already is one stays exact.
  for (std::size_t i = clean; i < n; ++i) {
    char c = data[i];
    if (c == '\\') {
      if (i + 1 < n && data[i + 1] != '\n') {
        out.push_back('\\');
        out.push_back(data[++i]);
      } else {
        out.append("\\\\");
      }
    } else if (c == '"') {
      out.append("\\\"");
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
}

bool written_exactly(double value) {
  if (std::isnan(value)) return false;
  if (std::isinf(value)) return true;
  char text[32];
  return parse_real(std::string_view(
             text, static_cast<std::size_t>(format_real(text, value) - text))) == value;
}

bool six_digits_or_fewer(std::string_view literal) {
  int digits = 0;
  int zeros = 0;  // zeros seen after the first significant digit, not yet followed by another
  bool significant = false;
  for (const char c : literal) {
    if (c == 'e' || c == 'E') break;
    if (c < '0' || c > '9') continue;
    if (c == '0') {
      if (significant) ++zeros;
      continue;
    }
    significant = true;
    digits += zeros + 1;
    zeros = 0;
  }
  return digits <= 6;
}

std::string text_read_back(std::string_view text) {
  std::string out;
  append_quoted(out, text);
  return out.substr(1, out.size() - 2);
}

literal_fit real_literal_fit(std::string_view literal, double value) {
  if (std::isinf(value)) return literal == "1e999" ? literal_fit::fits : literal_fit::beyond_range;
  if (value != 0.0) return literal_fit::fits;
  // Only the digits before an exponent count; in hexadecimal, those after "0x" before 'p'.
  std::size_t i = 0;
  const bool hex =
      literal.size() > 2 && literal[0] == '0' && (literal[1] == 'x' || literal[1] == 'X');
  if (hex) i = 2;
  for (; i < literal.size(); ++i) {
    const char c = literal[i];
    if (c == '.') continue;
    const bool digit =
        (c >= '1' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    if (digit) return literal_fit::reads_as_zero;
    if (c != '0') break;
  }
  return literal_fit::fits;
}

std::string quoted(std::string_view text, std::size_t most) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size() && i < most; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c == '\n') {
      out.append("\\n");
    } else if (c < 0x20 || c == 0x7f) {
      static constexpr char hex[] = "0123456789abcdef";
      out.append("\\x");
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  if (text.size() > most) out.append("...");
  out.push_back('"');
  return out;
}

// --- value classes ----------------------------------------------------------------------

std::ostream& xml_integer_data::print(std::ostream& out) const {
  return print_via_string(*this, out);
}

void xml_integer_data::append_to(std::string& out) const {
  char buffer[16];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

std::int32_t* xml_integer_data::negate_value(std::int32_t* v) {
  // Negating the smallest value keeps it: computed in unsigned arithmetic, no overflow.
  *v = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(*v));
  return v;
}

std::ostream& xml_real_data::print(std::ostream& out) const {
  return print_via_string(*this, out);
}

void xml_real_data::append_to(std::string& out) const {
  append_real(out, value);
}

double* xml_real_data::negate_value(double* v) {
  *v = -*v;
  return v;
}

std::ostream& xml_string_data::print(std::ostream& out) const {
  return print_via_string(*this, out);
}

void xml_string_data::append_to(std::string& out) const {
  append_quoted(out, value);
}

// --- value functions --------------------------------------------------------------------

double value_as_real(const xml_data* value) {
  if (!value) return 0.0;
  switch (value->kind()) {
    case value_kind::integer:
      return static_cast<const xml_integer_data*>(value)->value;
    case value_kind::real:
      return static_cast<const xml_real_data*>(value)->value;
    default:
      return 0.0;
  }
}

void read_string_value(int& counter, std::string& target, const xml_data* value) {
  ++counter;
  if (value && value->kind() == value_kind::string)
    target = static_cast<const xml_string_data*>(value)->value;
}

xml_string_data* new_string_value(int& counter, std::string_view text) {
  ++counter;
  try {
    return new xml_string_data(std::string(text));
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (const std::length_error&) {
    // A text longer than a string can hold: as good as out of memory.
    return nullptr;
  }
}

xml_real_data* new_real_value(double value) {
  return new (std::nothrow) xml_real_data(value);
}

}  // namespace tavex
