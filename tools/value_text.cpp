/*
 * Turns property values written as text into host values and back. parse_values runs a scanner
 * over the whole text and yields items; host_value shapes them into one text or a numeric matrix,
 * and host_value_from_json does so for bracketed input, reusing the scanner for the numbers
 * within. Syntax errors surface as usage_error, a mix of texts and numbers in host_value as
 * failure. In the other direction, format_real prints six significant digits where they are exact
 * and the shortest exact form otherwise, so a finite number can be read back unchanged.
 */
#include "tools/value_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "runtime/quoted.hpp"
#include "tools/failure.hpp"

namespace tavex::tool {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// pos_ is the cursor all the readers share: each starts at it and leaves it just past what it
// read. fail reports the place where it stands, so code that blames an earlier place moves it back
// first.
class value_scanner {
 public:
  explicit value_scanner(std::string_view text) : text_(text) {}

  std::vector<value_item> all() {
    std::vector<value_item> items;
    skip_space();
    if (at_end()) fail("no value given");
    for (;;) {
      // A comma must be followed by another item, so "1," fails in item() instead of ending the
      // list.
      items.push_back(item());
      skip_space();
      if (at_end()) return items;
      if (text_[pos_] != ',') fail("expected ',' between values");
      ++pos_;
      skip_space();
    }
  }

 private:
  bool at_end() const { return pos_ >= text_.size(); }
  // Gives '\0' past the end, so callers can look ahead without checking bounds.
  char peek(std::size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }
  void skip_space() {
    while (!at_end() && is_space(text_[pos_])) ++pos_;
  }

  [[noreturn]] void fail(const std::string& why) const {
    std::string shown(text_);
    throw usage_error("value " + vornel::quoted(shown) + ": " + why + " at character " +
                      std::to_string(pos_ + 1) +
                      " (write numbers as 2.5 or 1, 0, 0 and a text in double quotes)");
  }

  value_item item() {
    if (peek() == '"') return text();
    bool negative = false;
    if (peek() == '-') {
      negative = true;
      ++pos_;
      skip_space();
    }
    if (text_.substr(pos_, 3) == "nan" &&
        (pos_ + 3 == text_.size() || peek(3) == ',' || is_space(peek(3)))) {
      // What get prints for a NaN; the writer refuses it, since a file cannot hold one.
      pos_ += 3;
      value_item result;
      result.number = std::numeric_limits<double>::quiet_NaN();
      return result;
    }
    if (!is_digit(peek()) && !(peek() == '.' && is_digit(peek(1)))) {
      fail(negative ? "expected a number after '-'" : "expected a number or a text in quotes");
    }
    value_item result;
    const std::size_t start = pos_;
    // Integer literals do not set last_fit_, so without this reset an item could inherit the
    // verdict on an earlier real.
    last_fit_ = frontend::literal_fit::fits;
    result.number = negative ? -number() : number();
    result.fit = last_fit_;
    if (result.fit != frontend::literal_fit::fits) {
      // start lies after any minus sign, so the literal is kept without its sign but with its
      // suffix letter.
      result.unheld_literal = std::string(text_.substr(start, pos_ - start));
    }
    return result;
  }

  // A string as the file's scanner takes it: backslash sequences stay as written, and a
  // double quote ends the text only when no backslash stands before it.
  value_item text() {
    const std::size_t start = ++pos_;
    while (!at_end() && text_[pos_] != '"') {
      if (text_[pos_] == '\\') {
        if (pos_ + 1 >= text_.size() || text_[pos_ + 1] == '\n') {
          fail("a backslash must be followed by a character other than a line end");
        }
        // Steps over the backslash so that the increment below passes the character after it,
        // which may be a quote that must not end the text.
        ++pos_;
      }
      ++pos_;
    }
    if (at_end()) {
      // Moves the reported place back to the opening quote.
      pos_ = start - 1;
      fail("text without its closing '\"'");
    }
    value_item result;
    result.is_text = true;
    result.text = std::string(text_.substr(start, pos_ - start));
    ++pos_;
    return result;
  }

  double number() {
    const std::size_t start = pos_;
    // A hex digit has to follow the x. A bare "0x" is read as the integer 0 and then refused by
    // end_of_number at the x.
    if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'X') && is_hex_digit(peek(2))) {
      pos_ += 2;
      return integer(16, start);
    }
    std::size_t end = pos_;
    while (end < text_.size() && is_digit(text_[end])) ++end;
    bool real = false;
    if (end < text_.size() && text_[end] == '.') {
      real = true;
      ++end;
      while (end < text_.size() && is_digit(text_[end])) ++end;
    }
    // An exponent counts only when digits follow. For "1e" end stays before the e, integer() reads
    // 1, and end_of_number refuses the e.
    if (end < text_.size() && (text_[end] == 'e' || text_[end] == 'E')) {
      std::size_t exponent = end + 1;
      if (exponent < text_.size() && (text_[exponent] == '+' || text_[exponent] == '-')) {
        ++exponent;
      }
      if (exponent < text_.size() && is_digit(text_[exponent])) {
        real = true;
        end = exponent;
        while (end < text_.size() && is_digit(text_[end])) ++end;
      }
    }
    if (!real) {
      // Reals are already ruled out here, so 017.5 is 17.5 while 017 is octal: the 0 is skipped
      // and 1 * 8 + 7 gives 15. A lone 0 is read as decimal, since skipping it would leave no
      // digits.
      if (text_[pos_] == '0' && end - pos_ > 1) {
        ++pos_;
        return integer(8, start);
      }
      return integer(10, start);
    }
    double value = 0;
    const char* first = text_.data() + pos_;
    const char* last = text_.data() + end;
    // from_chars does not take ".5" or "5." everywhere; the digits around the point are
    // spelled out for it.
    std::string spelled;
    if (*first == '.' || last[-1] == '.' ||
        std::string_view(first, last - first).find(".e") != std::string_view::npos ||
        std::string_view(first, last - first).find(".E") != std::string_view::npos) {
      // A 0 is put in where the point lacks a digit on either side: ".5" becomes "0.5", "5."
      // becomes "5.0" and "5.e3" becomes "5.0e3".
      for (const char* c = first; c != last; ++c) {
        if (*c == '.' && (c == first || !is_digit(c[-1]))) spelled += '0';
        spelled += *c;
        if (*c == '.' && (c + 1 == last || !is_digit(c[1]))) spelled += '0';
      }
      first = spelled.data();
      last = spelled.data() + spelled.size();
    }
    auto [stop, error] = std::from_chars(first, last, value);
    if (error == std::errc::result_out_of_range) {
      // Beyond the range of a double, as in a file: an infinity (the file writes one as
      // 1e999) or the nearest value to zero.
      value = frontend::file_real(std::string_view(first, static_cast<std::size_t>(last - first)));
      error = std::errc();
    }
    if (error != std::errc() || stop != last) fail("malformed number");
    // Judged on the literal as given, not on the respelled copy, and without its sign or suffix.
    last_fit_ = frontend::real_literal_fit(text_.substr(pos_, end - pos_), value);
    pos_ = end;
    if (peek() == 'f' || peek() == 'F' || peek() == 'l' || peek() == 'L') ++pos_;
    end_of_number();
    return value;
  }

  // Reads digits from pos_, while start marks the whole literal, with any prefix already skipped.
  // The value is gathered in 64 bits and then converted, so above 2^53 it may round:
  // 9007199254740993 gives 9007199254740992.
  double integer(int base, std::size_t start) {
    std::uint64_t value = 0;
    bool any = false;
    for (; !at_end(); ++pos_) {
      const char c = text_[pos_];
      // A character that is no digit gets the value base, which ends the loop just as a digit too
      // large for the base does.
      const int digit = is_digit(c)            ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : base;
      if (digit >= base) break;
      const auto b = static_cast<std::uint64_t>(base);
      const auto d = static_cast<std::uint64_t>(digit);
      // Asks whether value * b + d would exceed the maximum, arranged so that the test itself
      // cannot overflow.
      if (value > (std::numeric_limits<std::uint64_t>::max() - d) / b) {
        // A decimal integer beyond 64 bits still names a real, the nearest double: the
        // tool prints large reals that way (2.1844674407370955e20 as
        // 218446744073709551616), so it must read them back.
        if (base == 10) return long_decimal(start);
        pos_ = start;
        fail("number out of range");
      }
      value = value * b + d;
      any = true;
    }
    // pos_ stands at the digit that stopped the loop, so 018 is refused at its 8.
    if (base == 8 && is_digit(peek())) fail("not an octal digit (a leading 0 makes octal)");
    if (!any) fail("malformed number");
    while (peek() == 'u' || peek() == 'U' || peek() == 'l' || peek() == 'L') ++pos_;
    end_of_number();
    return static_cast<double>(value);
  }

  // The decimal digits from `start` as a real, with the suffix letters of an integer.
  double long_decimal(std::size_t start) {
    std::size_t end = start;
    while (end < text_.size() && is_digit(text_[end])) ++end;
    double value = 0;
    const auto [stop, error] = std::from_chars(text_.data() + start, text_.data() + end, value);
    // Unlike number(), which turns a real beyond the range into an infinity, this refuses a run of
    // digits too large for a double.
    if (error != std::errc() || stop != text_.data() + end) {
      pos_ = start;
      fail("number out of range");
    }
    pos_ = end;
    while (peek() == 'u' || peek() == 'U' || peek() == 'l' || peek() == 'L') ++pos_;
    end_of_number();
    return value;
  }

  // A number must stand alone; "1x" or "2.5.1" is a mistake, not two values.
  void end_of_number() {
    const char c = peek();
    if (!at_end() && !is_space(c) && c != ',') fail("unexpected character after a number");
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  frontend::literal_fit last_fit_ = frontend::literal_fit::fits;  // of the last real read
};

}  // namespace

std::vector<value_item> parse_values(std::string_view text) {
  return value_scanner(text).all();
}

vornel::Value host_value(const std::vector<value_item>& values, const property_info& property) {
  if (values.size() == 1 && values[0].is_text) return vornel::Value::from_text(values[0].text);
  std::vector<double> numbers;
  for (const value_item& item : values) {
    if (item.is_text) {
      throw failure(
          "a value is either one text in quotes or numbers, not a mixture or "
          "several texts");
    }
    numbers.push_back(item.number);
  }
  const int n = static_cast<int>(numbers.size());
  // A 3 x 3 property takes its nine numbers in the file's order, which is the host's
  // column by column storage order.
  if (property.kind == field_kind::reals && property.count == numbers.size()) {
    // Nine numbers give side 3 and a 3 x 3 matrix. Three give side 2, and 2 * 2 is not 3, so they
    // stay a 1 x 3 row. Rounding keeps a slightly low root from being cut to the next smaller
    // integer.
    const int side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(n))));
    if (side > 1 && side * side == n) return vornel::Value::from_doubles(side, side, numbers);
  }
  return vornel::Value::from_doubles(1, n, numbers);
}

std::optional<vornel::Value> host_value_from_json(std::string_view text,
                                                  const property_info& property) {
  auto trimmed = [](std::string_view t) {
    while (!t.empty() && is_space(t.front())) t.remove_prefix(1);
    while (!t.empty() && is_space(t.back())) t.remove_suffix(1);
    return t;
  };
  const std::string_view whole = trimmed(text);
  // Text without an opening bracket is not an error here; the empty result tells the caller that
  // it is not in this form.
  if (whole.empty() || whole.front() != '[') return std::nullopt;
  auto refuse = [&](const std::string& why) -> usage_error {
    return usage_error("value " + vornel::quoted(text) + ": " + why +
                       " (write a matrix's rows as [[1, 0, 0], [0, 1, 0], [0, 0, 1]])");
  };
  if (whole.back() != ']') throw refuse("no closing ']'");
  std::string_view inside = trimmed(whole.substr(1, whole.size() - 2));
  if (inside.empty() || inside.front() != '[') {
    if (inside.find_first_of("[]") != std::string_view::npos) throw refuse("unbalanced brackets");
    // A flat list follows host_value's rule, so nine numbers for a 3 x 3 property are taken column
    // by column, unlike the same numbers written as rows.
    return host_value(parse_values(inside), property);
  }
  std::vector<std::vector<double>> rows;
  // Each turn takes one row off the front: from "[1, 2], [3, 4]" it reads 1 and 2, drops the comma
  // and leaves "[3, 4]". inside is not empty on entry, so at least one row exists afterwards.
  while (!inside.empty()) {
    if (inside.front() != '[') throw refuse("expected '[' to begin a row");
    const std::size_t close = inside.find(']');
    if (close == std::string_view::npos) throw refuse("a row without its closing ']'");
    const std::string_view row = inside.substr(1, close - 1);
    if (row.find('[') != std::string_view::npos) throw refuse("a row within a row");
    std::vector<double> numbers;
    for (const value_item& item : parse_values(row)) {
      if (item.is_text) throw refuse("a matrix holds numbers only");
      numbers.push_back(item.number);
    }
    if (!rows.empty() && numbers.size() != rows.front().size()) {
      throw refuse("rows of different lengths");
    }
    rows.push_back(std::move(numbers));
    inside = trimmed(inside.substr(close + 1));
    if (!inside.empty()) {
      if (inside.front() != ',') throw refuse("expected ',' between rows");
      inside = trimmed(inside.substr(1));
      if (inside.empty()) throw refuse("a ',' after the last row");
    }
  }
  // The host holds a matrix column by column.
  const std::size_t columns = rows.front().size();
  std::vector<double> column_major;
  // Rows [1, 2] and [3, 4] are stored as 1, 3, 2, 4. The check for equal lengths above is what
  // makes row[c] valid.
  for (std::size_t c = 0; c < columns; ++c) {
    for (const auto& row : rows) column_major.push_back(row[c]);
  }
  return vornel::Value::from_doubles(static_cast<int>(rows.size()), static_cast<int>(columns),
                                     std::move(column_major));
}

namespace {

std::string chars(double value, bool six_digits) {
  char buffer[64];
  // With a precision of 6 the general format rounds as %g does; without a precision to_chars gives
  // the shortest text that reads back as the same double.
  const auto result = six_digits ? std::to_chars(buffer, buffer + sizeof buffer, value,
                                                 std::chars_format::general, 6)
                                 : std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

bool file_keeps(double value) {
  if (std::isinf(value)) return true;  // written as 1e999, read back as infinity
  if (std::isnan(value)) return false;
  // Decides by a round trip: 0.5 survives, but a third becomes 0.333333, which reads back as a
  // different number.
  const std::string text = chars(value, true);
  double back = 0;
  std::from_chars(text.data(), text.data() + text.size(), back);
  return back == value;
}

std::string written_form(double value) {
  if (std::isinf(value)) return value > 0 ? "1e999" : "-1e999";
  if (std::isnan(value)) return "nan";
  return chars(value, true);
}

std::string format_real(double value) {
  if (!std::isfinite(value)) return written_form(value);
  // 0.5 keeps the six-digit form, while 1234567 is printed in full, where written_form would give
  // 1.23457e+06.
  return chars(value, file_keeps(value));
}

std::string format_text(const std::string& text) {
  // Nothing is escaped: parse_values keeps backslash sequences as written, so a text it read
  // regains its original form.
  return "\"" + text + "\"";
}

std::string format_numbers(const std::vector<double>& values) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i != 0) text += ", ";
    text += format_real(values[i]);
  }
  return text;
}

std::string format_value(const vornel::Value& value) {
  switch (value.kind()) {
    case vornel::ValueKind::text:
      return format_text(value.as_text());
    case vornel::ValueKind::matrix:
      // Only the sequence of numbers is printed, not the shape; host_value rebuilds a square
      // matrix from the property's count.
      return format_numbers(value.as_matrix().real);
    default:
      // Other kinds of value give an empty string, not an error.
      return {};
  }
}

}  // namespace tavex::tool
