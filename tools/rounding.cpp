/*
 * Counts the reals that six significant digits cannot hold, either in a tree of objects or in the
 * text of a file, and prints the count as a warning. Both counts apply the same test, rounded, to
 * each number. The text count needs no tree: it takes number tokens straight from the scanner.
 */
#include "tools/rounding.hpp"

#include <cmath>
#include <fstream>

#include "frontend/object_walk.hpp"
#include "frontend/property.hpp"
#include "tools/failure.hpp"
#include "tools/value_text.hpp"
#include "xml/scanner.hpp"
#include "xml/values.hpp"

namespace tavex::tool {

using vornel::Ref;
using vornel::Value;
using vornel::ValueKind;

namespace {

// NaN is excluded before file_keeps is asked, so it never adds to the count.
bool rounded(double value) {
  return !std::isnan(value) && !file_keeps(value);
}

}  // namespace

std::size_t rounded_reals(const Ref& root) {
  std::size_t count = 0;
  walk_owned(root, [&](const Ref& object) {
    for (const property_info& property : properties_of(object.class_of())) {
      if (property.kind != property_kind::real && property.kind != property_kind::numbers) {
        continue;
      }
      const Value value = vornel::get(object, property.name);
      if (value.kind() != ValueKind::matrix) continue;
      // Numbers are counted one by one: a 3-vector with two components that need more digits adds
      // 2.
      for (double number : value.as_matrix().real) count += rounded(number) ? 1 : 0;
    }
  });
  return count;
}

std::size_t rounded_reals_in(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  scanner scan(&in);
  std::size_t count = 0;
  for (;;) {
    const int token = scan.scan_token();
    if (token == END_OF_INPUT || token == SCANNER_FAILED) break;
    if (token != VALUE) continue;
    const int base = scan.number_base();
    // The short cut on written digits holds for decimal text only: six digits in base 16 can stand
    // for 16777215, which needs eight.
    if ((base == 10 || base == 0) && six_digits_or_fewer(scan.text())) continue;
    const double value = base == 0 ? scan.real_value() : static_cast<double>(scan.integer_value());
    count += rounded(value) ? 1 : 0;
  }
  return count;
}

void report_rounded(std::size_t count) {
  if (count == 0) return;
  print_warning("the written file holds " + std::to_string(count) +
                (count == 1 ? " real" : " reals") + " rounded to six significant digits");
}

}  // namespace tavex::tool
