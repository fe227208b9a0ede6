// Typed leaf values: their text forms and the locale-independent number conversions.
#include "xml/values.hpp"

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
// it can be had exactly with one division: at most 19 significant digits whose integer is
// below 2^53, and at most 22 digits after the full stop. Both operands are then exact
// doubles and the quotient is rounded once, which is the correctly rounded value every
// conversion gives. Needs arithmetic in double precision itself (not in a wider format
// rounded afterwards); false where it cannot be had so.
bool plain_decimal_value(std::string_view text, double& value) {
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
  static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  std::uint64_t mantissa = 0;
  int significant = 0, fraction = -1;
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
  if (!any_digit || fraction > 22 || mantissa > (std::uint64_t{1} << 53)) return false;
  value = fraction > 0 ? static_cast<double>(mantissa) / powers[fraction]
                       : static_cast<double>(mantissa);
  return true;
#else
  (void)text;
  (void)value;
  return false;
#endif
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

void append_real(std::string& out, double value) {
  if (std::isinf(value)) {
    // The stream would print "inf", which reads back as a bare word; 1e999 reads back as
    // the same infinity.
    out.append(value < 0 ? "-1e999" : "1e999");
    return;
  }
  if (std::isnan(value)) {
    // No text of the file's syntax reads back as NaN. The writer refuses NaN before it
    // gets here; printing "nan" makes any other caller's mistake visible in the text.
    out.append("nan");
    return;
  }
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  out.append(buffer, result.ptr);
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
    case 1:
      return static_cast<const xml_integer_data*>(value)->value;
    case 2:
      return static_cast<const xml_real_data*>(value)->value;
    default:
      return 0.0;
  }
}

void read_string_value(int& counter, std::string& target, const xml_data* value) {
  ++counter;
  if (value && value->kind() == 0) target = static_cast<const xml_string_data*>(value)->value;
}

xml_string_data* new_string_value(int& counter, std::string_view text) {
  ++counter;
  try {
    return new xml_string_data(std::string(text));
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (const std::length_error&) {
    return nullptr;
  }
}

xml_real_data* new_real_value(double value) {
  return new (std::nothrow) xml_real_data(value);
}

}  // namespace tavex
