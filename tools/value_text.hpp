// Property values as text, written as in a model file: a number (2.5, -1e-3, 0x1F, 017),
// numbers separated by commas (1, 0, 0), or one text in double quotes ("link1").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/number_literal.hpp"
#include "frontend/property.hpp"
#include "runtime/runtime.hpp"
#include "tools/front_end_layer.hpp"

namespace tavex::tool {

struct value_item {
  bool is_text = false;
  double number = 0;
  std::string text;  // the bytes between the quotes, backslash sequences as written
  // A number's literal when its double does not hold it (beyond the range, or not 0 and
  // read as 0); empty for every other value.
  std::string unheld_literal;
  frontend::literal_fit fit = frontend::literal_fit::fits;
};

// The values of a text in the file's syntax; usage_error naming the offending place when the
// text is not one. Numbers mean what they mean in a file (a leading 0 is octal, 0x hex,
// suffix letters are ignored), except that they are not cut to 32 bits.
std::vector<value_item> parse_values(std::string_view text);

// The host value for a property from parsed values: one text, or numbers as a matrix (nine
// numbers for a 3 x 3 property in file order, else one row). The host judges the shape;
// failure when the values mix texts and numbers.
vornel::Value host_value(const std::vector<value_item>& values, const property_info& property);

// A value in the form JSON gives it: [1, 0, 0] for numbers, or a matrix as its rows,
// [[r1c1, r1c2, r1c3], [r2c1, ...], ...], as 'tavex show --json' prints 3 x 3 matrices.
// Nothing when the text does not begin with '['; usage_error when it is not such a form.
std::optional<vornel::Value> host_value_from_json(std::string_view text,
                                                  const property_info& property);

// A real as the file writes it (six significant digits) when that is exact, else in the
// fewest digits that read back as the same number; infinities as the file writes them,
// 1e999 and -1e999, and a NaN, which no file holds, as nan.
std::string format_real(double value);
// True when the file's six significant digits hold the value exactly.
bool file_keeps(double value);
// The value as the file writes it: six significant digits, infinities as 1e999 and -1e999.
std::string written_form(double value);
// A text in double quotes, as the file writes it.
std::string format_text(const std::string& text);
// Numbers separated by ", ".
std::string format_numbers(const std::vector<double>& values);
// A host value of a text, real or numbers property; a matrix's numbers in storage order
// (which is the file's order).
std::string format_value(const vornel::Value& value);

}  // namespace tavex::tool
