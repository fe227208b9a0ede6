// Leaf values, the element tree's text form, and the number conversions behind them.
// libstdc++'s <regex> trips a false -Wmaybe-uninitialized in sanitizer builds.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "xml/node.hpp"
#include "xml/parser.hpp"
#include "xml/scanner.hpp"

namespace tavex {
namespace {

std::string real_text(double v) {
  std::string s;
  append_real(s, v);
  return s;
}

std::string quoted_text(std::string_view text) {
  std::string s;
  append_quoted(s, text);
  return s;
}

// The text form of a value through both printing paths, which must agree.
std::string both_forms(const xml_data& value) {
  std::string appended;
  value.append_to(appended);
  std::ostringstream printed;
  value.print(printed);
  EXPECT_EQ(printed.str(), appended);
  return appended;
}

// Sets a process locale with a decimal comma and digit grouping for one test.
class non_c_locale {
 public:
  non_c_locale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
      try {
        std::locale::global(std::locale(name));
        std::setlocale(LC_ALL, name);
        active_ = true;
        return;
      } catch (const std::runtime_error&) {
      }
    }
  }
  ~non_c_locale() {
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
  }
  bool active() const { return active_; }

 private:
  bool active_ = false;
};

TEST(RealText, MatchesTheDefaultStream) {
  const double cases[] = {0.0,
                          -0.0,
                          0.5,
                          1.0,
                          0.1,
                          100000.0,
                          123456.0,
                          1234567,
                          1e6,
                          999999.5,
                          0.0001,
                          0.00001,
                          2.5e-7,
                          1e-310,
                          5e-324,
                          1.79769e308,
                          -2.5,
                          3.14159265358979,
                          1e100,
                          123456789,
                          0.000123456789,
                          9.9999995e-5,
                          -1e-5,
                          65536.0,
                          1e15,
                          0.30000000000000004};
  for (double v : cases) {
    std::ostringstream expected;
    expected << v;
    EXPECT_EQ(real_text(v), expected.str()) << v;
    EXPECT_EQ(both_forms(xml_real_data(v)), expected.str());
  }
}

TEST(RealText, InfinityReadsBackAsInfinityAndNanIsVisible) {
  EXPECT_EQ(real_text(std::numeric_limits<double>::infinity()), "1e999");
  EXPECT_EQ(real_text(-std::numeric_limits<double>::infinity()), "-1e999");
  EXPECT_EQ(parse_real("1e999"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(real_text(std::numeric_limits<double>::quiet_NaN()), "nan");
}

TEST(IntegerValue, PrintsAndNegates) {
  EXPECT_EQ(both_forms(xml_integer_data(0)), "0");
  EXPECT_EQ(both_forms(xml_integer_data(-7)), "-7");
  EXPECT_EQ(both_forms(xml_integer_data(std::numeric_limits<std::int32_t>::min())), "-2147483648");
  xml_integer_data seven(7);
  seven.negate();
  EXPECT_EQ(seven.value, -7);
  // The smallest value has no positive counterpart; negating keeps it, without overflow.
  xml_integer_data smallest(std::numeric_limits<std::int32_t>::min());
  smallest.negate();
  EXPECT_EQ(smallest.value, std::numeric_limits<std::int32_t>::min());
  xml_real_data half(0.5);
  half.negate();
  EXPECT_EQ(half.value, -0.5);
  EXPECT_EQ(xml_integer_data(1).kind(), value_kind::integer);
  EXPECT_EQ(xml_real_data(1).kind(), value_kind::real);
  EXPECT_EQ(xml_string_data("").kind(), value_kind::string);
}

TEST(ParseInteger, FollowsStrtolWithA32BitLong) {
  struct row {
    const char* text;
    int base;
    std::int32_t expected;
  };
  const row rows[] = {
      {"0x1F", 16, 31},
      {"0X1fuL", 16, 31},
      {"017", 8, 15},
      {"09", 8, 0},
      {"0179", 8, 15},
      {"12uL", 10, 12},
      {"2147483647", 10, 2147483647},
      {"2147483648", 10, 2147483647},
      {"0xFFFFFFFF", 16, 2147483647},
      {"0x7fffffff", 16, 2147483647},
      {"99999999999999999999999", 10, 2147483647},
      {"-2147483648", 10, std::numeric_limits<std::int32_t>::min()},
      {"-2147483649", 10, std::numeric_limits<std::int32_t>::min()},
      {" \t\n7x", 10, 7},
      {"+3", 10, 3},
      {"-12", 10, -12},
      {"abc", 10, 0},
      {"", 10, 0},
      {"-", 10, 0},
      {"0x", 16, 0},
      {"0xg", 16, 0},
      {"0x10", 0, 16},
      {"010", 0, 8},
      {"10", 0, 10},
  };
  for (const row& r : rows) EXPECT_EQ(parse_integer(r.text, r.base), r.expected) << r.text;
}

TEST(ParseReal, FollowsAtofIncludingItsLimits) {
  const char* cases[] = {"1.5",
                         "5.",
                         ".5",
                         "5.e3",
                         "1.5e3f",
                         "1e5",
                         "  -4.5",
                         "+7",
                         "1e308",
                         "1.8e308",
                         "1e999",
                         "-1e999",
                         "1e-999",
                         "1e-310",
                         "4.9e-324",
                         "2.5e-324",
                         "2.4e-324",
                         "1e-400",
                         "0.0000000000000000000000000000001e-300",
                         "1000000000000000000000000000000e300",
                         "123456789012345678901234567890e-330",
                         "0.000000000000000000000000000000000000000000000000000001e360",
                         "1e99999999999999999999999",
                         "1e-99999999999999999999999",
                         "0e999999",
                         "0x1p3",
                         "abc",
                         ""};
  for (const char* text : cases) {
    const double expected = std::strtod(text, nullptr);
    const double got = parse_real(text);
    EXPECT_EQ(got, expected) << text;
    EXPECT_EQ(std::signbit(got), std::signbit(expected)) << text;
  }
}

// The writer's plain decimals (six significant digits, any magnitude, as well as longer
// ones) convert as strtod converts them, bit for bit.
TEST(ParseReal, PlainDecimalsAsStrtodBitForBit) {
  std::mt19937_64 random(11);
  std::vector<std::string> texts = {"0",
                                    "0.",
                                    ".0",
                                    "00.000",
                                    "9007199254740992",
                                    "9007199254740993",
                                    "0.1",
                                    "123456.7890123456789",
                                    "1234567890123456789",
                                    "12345678901234567890",
                                    "0.0000000000000000000001",
                                    "0.00000000000000000000001",
                                    "4503599627370497.5",
                                    "179769313486231570000000"};
  for (int i = 0; i < 200000; ++i) {
    // Finite doubles of every magnitude the fixed notation reaches, in the writer's form
    // and with more digits.
    const double magnitude = std::ldexp(1.0, static_cast<int>(random() % 120) - 60);
    const double v = static_cast<double>(random() >> 11) / 9007199254740992.0 * magnitude;
    char text[64];
    if (i % 2) {
      std::snprintf(text, sizeof text, "%.6g", v);
    } else {
      std::snprintf(text, sizeof text, "%.*f", static_cast<int>(random() % 25), v);
    }
    if (std::string_view(text).find_first_of("e-") != std::string_view::npos) continue;
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    const double expected = std::strtod(text.c_str(), nullptr);
    const double got = parse_real(text);
    ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << text;
  }
}

// Reals print as the default stream prints them (six significant digits, the exponent form
// below 1e-4 and from 1e6), over random bit patterns of every kind of double: negative zero,
// subnormals, the largest values. Infinity is the one exception: the stream's "inf" would
// read back as a bare word, so it prints as 1e999.
TEST(RealText, MatchesTheDefaultStreamOverRandomDoubles) {
  std::mt19937_64 random(5);
  std::vector<double> values = {-0.0,
                                0.0,
                                std::numeric_limits<double>::denorm_min(),
                                -std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::max(),
                                -std::numeric_limits<double>::max(),
                                9.999995e-5,
                                9.9999949e-5,
                                999999.5,
                                999999.49999,
                                1e-4,
                                1e6,
                                0.5e-323};
  for (int i = 0; i < 300000; ++i) {
    const std::uint64_t bits = random();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    if (std::isnan(v) || std::isinf(v)) continue;
    values.push_back(v);
    // And numbers near the switch between the notations.
    values.push_back(std::ldexp(static_cast<double>(bits >> 11), -53) *
                     std::pow(10.0, static_cast<int>(bits % 16) - 8));
    // And the values a written file holds: six significant digits or fewer, read back, of
    // every magnitude the exact conversion reaches and beyond.
    char six[32];
    std::snprintf(six, sizeof six, "%.*g", static_cast<int>(1 + bits % 6),
                  (bits & 1 ? -1.0 : 1.0) * std::ldexp(static_cast<double>(bits >> 11), -53) *
                      std::pow(10.0, static_cast<int>((bits >> 3) % 50) - 25));
    values.push_back(std::strtod(six, nullptr));
  }
  // Whole numbers, which take a path of their own below a million, and their neighbours
  // a unit in the last place either way (which do not).
  for (double whole : {1.0, 7.0, 10.0, 99.0, 100.0, 1000.0, 10000.0, 65535.0, 99999.0, 100000.0,
                       100001.0, 123450.0, 999990.0, 999999.0, 1e6, 1000001.0, 4294967296.0}) {
    for (double v : {whole, std::nextafter(whole, 0.0), std::nextafter(whole, 2e6)}) {
      values.push_back(v);
      values.push_back(-v);
    }
  }
  for (int i = 0; i < 20000; ++i) values.push_back(static_cast<double>(random() % 2000000) - 1e6);
  for (int e = -30; e <= 30; ++e) {
    for (const char* digits : {"1", "9.99999", "9.999995", "1.00001", "5", "123456"}) {
      values.push_back(
          std::strtod((std::string(digits) + "e" + std::to_string(e)).c_str(), nullptr));
    }
  }
  std::ostringstream stream;
  for (double v : values) {
    stream.str("");
    stream << v;
    ASSERT_EQ(real_text(v), stream.str()) << std::hexfloat << v;
  }
  stream.str("");
  stream << std::numeric_limits<double>::infinity();
  EXPECT_EQ(stream.str(), "inf");
  EXPECT_EQ(real_text(std::numeric_limits<double>::infinity()), "1e999");
  EXPECT_EQ(real_text(-std::numeric_limits<double>::infinity()), "-1e999");
}

TEST(QuotedText, ExactWhenScannableOtherwiseFewestBackslashes) {
  struct row {
    std::string text;
    std::string printed;
  };
  const row rows[] = {
      {"", R"("")"},
      {"a,b", R"("a,b")"},
      {"line\nbreak", "\"line\nbreak\""},
      {R"(a\"b)", R"("a\"b")"},           // as the scanner delivers an escaped quote
      {R"(\\)", R"("\\")"},               // an even run stays
      {R"(\")", R"("\"")"},               // backslash and quote: already one pair
      {R"(a"b)", R"("a\"b")"},            // a bare quote gets its backslash
      {R"(")", R"("\"")"},                //
      {R"(a\)", R"("a\\")"},              // an odd run at the end is completed
      {R"(a\\\)", R"("a\\\\")"},          //
      {"a\\\nb", "\"a\\\\\nb\""},         // a backslash before a line end is doubled
      {"\\\\\n", "\"\\\\\n\""},           // two backslashes before a line end are a pair
      {R"(x"y"z)", R"("x\"y\"z")"},       //
      {R"(<a>"</a>)", R"("<a>\"</a>")"},  // no way to close the string early
  };
  for (const row& r : rows) {
    EXPECT_EQ(quoted_text(r.text), r.printed) << r.text;
    EXPECT_EQ(both_forms(xml_string_data(r.text)), r.printed);
  }
}

// Any text prints as exactly one string token; text the scanner could have produced prints
// exactly, so files read and written again do not change.
TEST(QuotedText, AlwaysReadsBackAsOneString) {
  const std::regex scannable(R"((\\[^\n]|[^\\"])*)");
  std::mt19937 random(7);
  const char alphabet[] = {'a', '\\', '"', '\n', ','};
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 10);
    for (int i = 0; i < length; ++i) text.push_back(alphabet[random() % sizeof alphabet]);
    const std::string printed = quoted_text(text);
    std::istringstream in(printed);
    scanner scan(&in);
    ASSERT_EQ(scan.scan_token(), STRING) << printed;
    std::unique_ptr<xml_data> value(scan.make_value());
    EXPECT_EQ(scan.text().size(), printed.size()) << printed;
    EXPECT_EQ(scan.scan_token(), END_OF_INPUT);
    if (std::regex_match(text, scannable)) {
      EXPECT_EQ(static_cast<xml_string_data*>(value.get())->value, text);
    }
    // Printing the text read back gives the same bytes again.
    EXPECT_EQ(quoted_text(static_cast<xml_string_data*>(value.get())->value), printed);
  }
}

// A text in a message stays on one line and shows where it ends, however long or odd.
TEST(QuotedForAMessage, EscapesWhatWouldHideAndCutsWhereAsked) {
  const struct {
    std::string text;
    std::size_t most;
    const char* shown;
  } rows[] = {
      {"name", std::string_view::npos, "\"name\""},
      {"a\"b\\c", std::string_view::npos, R"("a\"b\\c")"},
      {std::string("l\ne\t\x7f\0", 6), std::string_view::npos, R"("l\ne\x09\x7f\x00")"},
      {"abcd", 4, "\"abcd\""},
      {"abcde", 4, "\"abcd...\""},
      {"", 0, "\"\""},
  };
  for (const auto& r : rows) EXPECT_EQ(tavex::quoted(r.text, r.most), r.shown) << r.text;
}

TEST(StringValue, PrintsCommaAndNegateChangesNothing) {
  xml_string_data s("a,b");
  s.negate();
  EXPECT_EQ(s.value, "a,b");
  EXPECT_EQ(both_forms(s), "\"a,b\"");
}

TEST(ValueFunctions, ConvertCountAndCreate) {
  const xml_integer_data three(3);
  const xml_real_data half(2.5);
  const xml_string_data text("7");
  EXPECT_EQ(value_as_real(&three), 3.0);
  EXPECT_EQ(value_as_real(&half), 2.5);
  EXPECT_EQ(value_as_real(&text), 0.0);

  int counter = 0;
  std::string target = "kept";
  read_string_value(counter, target, &half);
  EXPECT_EQ(counter, 1);
  EXPECT_EQ(target, "kept");
  read_string_value(counter, target, &text);
  EXPECT_EQ(counter, 2);
  EXPECT_EQ(target, "7");

  std::unique_ptr<xml_string_data> made(new_string_value(counter, "abc"));
  EXPECT_EQ(counter, 3);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->value, "abc");
  std::unique_ptr<xml_real_data> real(new_real_value(-1.5));
  ASSERT_TRUE(real);
  EXPECT_EQ(real->value, -1.5);
}

// A process locale with a decimal comma and digit grouping changes neither printing nor
// conversion.
TEST(Locale, NumbersIgnoreTheProcessLocale) {
  non_c_locale locale;
  if (!locale.active()) GTEST_SKIP() << "no de_DE locale installed";
  std::ostringstream check;
  check << 100000.5;
  ASSERT_NE(check.str(), "100000") << "the locale should group digits or use a comma";

  EXPECT_EQ(real_text(100000.0), "100000");
  EXPECT_EQ(real_text(1.5), "1.5");
  EXPECT_EQ(real_text(2.5e-7), "2.5e-07");
  EXPECT_EQ(both_forms(xml_integer_data(1234567)), "1234567");
  EXPECT_EQ(parse_real("1.5"), 1.5);
  EXPECT_EQ(parse_real("1,5"), 1.0);
}

// --- element tree ------------------------------------------------------------------------

std::string printed(const xml_node& node, int depth, int indent) {
  std::string appended;
  node.append_to(appended, depth, indent);
  std::ostringstream out;
  node.print(depth, out, indent);
  EXPECT_EQ(out.str(), appended);
  return appended;
}

xml_terminal_node* leaf(const char* name, std::vector<xml_data*> values, std::int32_t ref = 0) {
  auto* node = new xml_terminal_node(name, ref);
  node->values = std::move(values);
  return node;
}

TEST(ElementText, PrintFormsByteForByte) {
  {
    xml_compound_node frames("frames", 0);
    EXPECT_EQ(printed(frames, 1, 2), "  <frames></frames>\n");
  }
  {
    xml_compound_node frame("Frame", 12);
    frame.children.push_back(leaf("name", {new xml_string_data("x")}));
    EXPECT_EQ(printed(frame, 0, 2), "<Frame ref = \"12\">\n  <name>\"x\"</name>\n</Frame>\n");
  }
  {
    std::unique_ptr<xml_node> position(
        leaf("position", {new xml_real_data(1), new xml_real_data(0.5), new xml_real_data(-2)}));
    EXPECT_EQ(printed(*position, 0, 2), "<position>1,0.5,-2</position>\n");
    EXPECT_EQ(printed(*position, 3, 2), "      <position>1,0.5,-2</position>\n");
    EXPECT_EQ(printed(*position, 3, 0), "<position>1,0.5,-2</position>\n");
    EXPECT_EQ(printed(*position, -1, 2), "<position>1,0.5,-2</position>\n");
  }
  {
    std::unique_ptr<xml_node> empty(leaf("name", {}));
    EXPECT_EQ(printed(*empty, 1, 4), "    <name></name>\n");
    std::unique_ptr<xml_node> with_ref(leaf("id", {new xml_integer_data(-3)}, -5));
    EXPECT_EQ(printed(*with_ref, 0, 2), "<id ref = \"-5\">-3</id>\n");
  }
  {
    xml_compound_node root("Subsystem", 0);
    auto* bodies = new xml_compound_node("bodies", 0);
    auto* body = new xml_compound_node("Body", 3);
    body->children.push_back(leaf("mass", {new xml_real_data(2.5)}));
    bodies->children.push_back(body);
    root.children.push_back(bodies);
    root.children.push_back(leaf("name", {new xml_string_data("s")}));
    EXPECT_EQ(printed(root, 0, 2),
              "<Subsystem>\n"
              "  <bodies>\n"
              "    <Body ref = \"3\">\n"
              "      <mass>2.5</mass>\n"
              "    </Body>\n"
              "  </bodies>\n"
              "  <name>\"s\"</name>\n"
              "</Subsystem>\n");
    EXPECT_EQ(root.kind(), node_kind::compound);
    EXPECT_EQ(root.children[1]->kind(), node_kind::leaf);
  }
}

TEST(RefNumberOf, LeadingDecimalIntegerSaturated) {
  EXPECT_EQ(ref_number_of("15"), 15);
  EXPECT_EQ(ref_number_of("  -2z"), -2);
  EXPECT_EQ(ref_number_of("x1"), 0);
  EXPECT_EQ(ref_number_of("0x10"), 0);
  EXPECT_EQ(ref_number_of("4294967297"), 2147483647);
  EXPECT_EQ(ref_number_of("-4294967297"), std::numeric_limits<std::int32_t>::min());
}

TEST(TextReadBack, IsWhatTheParserReadsFromTheWrittenForm) {
  // Texts that read back as they are, and those that cannot: a lone double quote, a
  // backslash at the end or before a line end.
  const std::pair<const char*, bool> texts[] = {
      {"plain", true},     {"a\\\"b", true},    {"a\\\\", true}, {"", true},
      {"a\"b", false},     {"a\\", false},      {"\"", false},   {"a\\\nb", false},
      {"x\\\"\"y", false}, {"tab\there", true},
  };
  for (const auto& [text, same] : texts) {
    SCOPED_TRACE(text);
    const std::string back = text_read_back(text);
    EXPECT_EQ(back == text, same) << back;
    std::string document = "<a>";
    append_quoted(document, text);
    document += "</a>";
    std::istringstream in(document);
    std::unique_ptr<xml_node> parsed(parse_document(in));
    ASSERT_NE(parsed, nullptr);
    const auto& values = static_cast<const xml_terminal_node&>(*parsed).values;
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(static_cast<const xml_string_data*>(values[0])->value, back);
  }
}

}  // namespace
}  // namespace tavex
