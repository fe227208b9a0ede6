// What the fuzz targets found, kept as tests, each with the input that showed it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tools/failure.hpp"
#include "tools/value_text.hpp"

namespace {

namespace tool = tavex::tool;

double only_number(const std::string& text) {
  const auto values = tool::parse_values(text);
  EXPECT_EQ(values.size(), 1u) << text;
  EXPECT_FALSE(values.empty() || values[0].is_text) << text;
  return values.empty() ? std::nan("") : values[0].number;
}

bool same_bits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// fuzz_cli: `set ...mass=218446744073709551615.5` took the value, but the tool shows it as
// 218446744073709551616 (the shortest text that reads back, all digits), which the tool then
// refused as out of range: `get` printed a value that `set` could not take.
TEST(FuzzFindings, EveryRealTheToolShowsReadsBackAsTheSameReal) {
  const double reals[] = {2.1844674407370955e20,
                          18446744073709551616.0,
                          1e21,
                          1.2345678901234567e25,
                          9007199254740993.0,
                          1.7976931348623157e308,
                          4.9e-324,
                          -0.0,
                          0.1,
                          123456.7,
                          -3e300};
  for (const double x : reals) {
    const std::string shown = tool::format_real(x);
    EXPECT_TRUE(same_bits(only_number(shown), x)) << shown;
  }
  EXPECT_EQ(tool::format_real(2.1844674407370955e20), "218446744073709551616");
}

TEST(FuzzFindings, ADecimalIntegerBeyondSixtyFourBitsIsTheNearestReal) {
  EXPECT_EQ(only_number("218446744073709551616"), 218446744073709551616.0);
  EXPECT_EQ(only_number("18446744073709551616"), 18446744073709551616.0);
  EXPECT_EQ(only_number("99999999999999999999uL"), 1e20);
  EXPECT_EQ(only_number("18446744073709551615"), 18446744073709551615.0);
  // Still refused: beyond a double's range, and hexadecimal or octal beyond 64 bits.
  for (const char* text :
       {"1" /* followed by 400 zeros below */, "0x10000000000000000", "02000000000000000000000"}) {
    std::string value = text;
    if (value == "1") value += std::string(400, '0');
    EXPECT_THROW(tool::parse_values(value), tool::usage_error) << value;
  }
}

}  // namespace
