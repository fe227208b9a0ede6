// The scanner: every rule, precedence and longest match, chunked input, fatal errors.
// libstdc++'s <regex> trips a false -Wmaybe-uninitialized in sanitizer builds.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "xml/scanner.hpp"

namespace tavex {
namespace {

// One token as text: punctuation as itself, "N:name", "I:integer", "R:real", "S:string".
std::string describe(int code, scanner& scan) {
  switch (code) {
    case TAG_OPEN:
      return "<";
    case END_TAG_OPEN:
      return "</";
    case NAME:
      return "N:" + std::string(scan.text());
    case VALUE:
    case STRING: {
      std::unique_ptr<xml_data> value(scan.make_value());
      std::string text;
      value->append_to(text);
      if (value->kind() == value_kind::string)
        return "S:" + static_cast<xml_string_data*>(value.get())->value;
      return (value->kind() == value_kind::integer ? "I:" : "R:") + text;
    }
    default:
      return std::string(1, static_cast<char>(code));
  }
}

std::string scan_all(std::istream& in, std::size_t limit = scanner::default_buffer_limit,
                     std::size_t initial = scanner::initial_capacity) {
  scanner scan(&in, limit, initial);
  std::string out;
  for (int code; (code = scan.scan_token()) != END_OF_INPUT;) {
    if (!out.empty()) out.push_back(' ');
    if (code == SCANNER_FAILED) return out + "FAILED(" + scan.error_message() + ")";
    out += describe(code, scan);
  }
  return out;
}

std::string scan_text(const std::string& text) {
  std::istringstream in(text);
  return scan_all(in);
}

// Delivers its text one byte per refill of its get area, and records the largest block
// read asked of it.
class trickle_buf : public std::streambuf {
 public:
  explicit trickle_buf(std::string text) : text_(std::move(text)) {}
  std::size_t largest_request = 0;

 protected:
  int_type underflow() override {
    if (next_ >= text_.size()) return traits_type::eof();
    char* p = &text_[next_++];
    setg(p, p, p + 1);
    return traits_type::to_int_type(*p);
  }
  std::streamsize xsgetn(char* s, std::streamsize n) override {
    largest_request = std::max(largest_request, static_cast<std::size_t>(n));
    return std::streambuf::xsgetn(s, n);
  }

 private:
  std::string text_;
  std::size_t next_ = 0;
};

std::string scan_trickled(const std::string& text, std::size_t* largest = nullptr) {
  trickle_buf buf(text);
  std::istream in(&buf);
  std::string out = scan_all(in);
  if (largest) *largest = buf.largest_request;
  return out;
}

struct scan_case {
  const char* name;
  std::string input;
  std::string tokens;
};

// Rules 1 to 17, their precedence and the longest-match principle.
TEST(Scanner, RulesAndPrecedence) {
  const scan_case cases[] = {
      {"declaration line", "<?xml version=\"1.0\"?>\n", ""},
      {"doctype line", "<!DOCTYPE KinovarXMLFile >\n", ""},
      {"one-line comment swallows to the last >", "<!-- note --> <Body>", ""},
      {"comment over lines is not skipped", "<!-- a\nb -->", "< - - N:a N:b - - >"},
      {"<! without > on its line", "<!x\n>", "< N:x >"},
      {"<!> is markup", "<!>a", "N:a"},
      {"processing instruction to the last ?>", "<?a?>b?>c\nd", "N:c N:d"},
      {"<?\?> is markup", "<?\?>", ""},
      {"<?> is not", "<?>", "< >"},
      {"<? without ?> on its line", "<?a >\n", "< N:a >"},
      {"empty-element tag", "<Body/>", "< N:Body >"},
      {"end tag", "</a >", "</ N:a >"},
      {"attribute", "ref = \"3\"", "N:ref = S:3"},
      {"punctuation", ">=,-", "> = , -"},
      {"minus is a token of its own", "-1.5e3", "- R:1500"},
      {"plus is skipped", "+5", "I:5"},
      {"octal", "017", "I:15"},
      {"octal stops at 8 or 9", "09 0179", "I:0 I:15"},
      {"zero is decimal", "0", "I:0"},
      {"hexadecimal", "0x1F 0X1fuL", "I:31 I:31"},
      {"integer suffixes", "12uL 017u 7LLU", "I:12 I:15 I:7"},
      {"integer saturation", "2147483648 0xFFFFFFFF 99999999999",
       "I:2147483647 I:2147483647 I:2147483647"},
      {"rule 8 before rule 9 on a tie", "1.5", "R:1.5"},
      {"rule 9", "5. 12.f 1.e2", "R:5 R:12 R:100"},
      {"rule 8 without leading digits", ".5 .5e1", "R:0.5 R:5"},
      {"rule 7", "1e5 1E+5 1e-2f 1e5ff", "R:100000 R:100000 R:0.01 R:100000 N:f"},
      {"real suffixes", "1.5e3F 1.5L 2.5l", "R:1500 R:1.5 R:2.5"},
      {"two reals from 5.5.5", "5.5.5", "R:5.5 R:0.5"},
      {"0x without digits", "0x", "I:0 N:x"},
      {"00x1 is octal then a name", "00x1", "I:0 N:x1"},
      {"incomplete exponents", "1e 1.5e 1.5e+", "I:1 N:e R:1.5 N:e R:1.5 N:e"},
      {"exponent after a suffix is a name", "12ue5", "I:12 N:e5"},
      {"infinite real", "1e999", "R:1e999"},
      {"full stop alone", ". .e5", "N:e5"},
      {"names", "_x9 Lx L a_B", "N:_x9 N:Lx N:L N:a_B"},
      {"names stop at - . :", "<a-b.c:d>", "< N:a - N:b N:c N:d >"},
      {"string", "\"a,b\"", "S:a,b"},
      {"escaped quote kept", "\"a\\\"b\"", "S:a\\\"b"},
      {"escaped quote alone is no string", "\"\\\"", ""},
      {"line end inside a string", "\"a\nb\"", "S:a\nb"},
      {"backslash before a line end ends no string", "\"a\\\nb\"", "N:a N:b"},
      {"L string keeps its quote", "L\"abc\"", "S:\"abc"},
      {"L without a closed string", "L\"a", "N:L N:a"},
      {"unclosed quote is skipped", "\"a b", "N:a N:b"},
      {"entities stay in strings", "\"&amp;\" &amp;", "S:&amp; N:amp"},
      {"skipped bytes", "/+;&':\xc3\xa9\t\r", ""},
      {"zero byte is skipped outside strings", std::string("a\0b", 3), "N:a N:b"},
      {"zero byte is kept inside strings", std::string("\"a\0b\"", 5), std::string("S:a\0b", 5)},
      {"empty input", "", ""},
  };
  for (const scan_case& c : cases) {
    EXPECT_EQ(scan_text(c.input), c.tokens) << c.name;
    EXPECT_EQ(scan_trickled(c.input), c.tokens) << c.name << " (one byte at a time)";
  }
}

// A reference scanner straight from the rule list: every pattern tried at the position,
// the longest wins, the first on a tie, one byte skipped when none matches.
struct reference_token {
  int rule;  // 1 to 17
  std::size_t start, length;
};

std::vector<reference_token> reference_scan(const std::string& text) {
  static const std::vector<std::regex> rules = [] {
    const char* patterns[] = {
        R"(<![^\n]*>)",
        R"(<\?[^\n]*\?>)",
        R"([a-zA-Z_][a-zA-Z_0-9]*)",
        R"(0[xX][a-fA-F0-9]+[uUlL]*)",
        R"(0[0-9]+[uUlL]*)",
        R"([0-9]+[uUlL]*)",
        R"([0-9]+[Ee][+-]?[0-9]+[fFlL]?)",
        R"([0-9]*\.[0-9]+([Ee][+-]?[0-9]+)?[fFlL]?)",
        R"([0-9]+\.[0-9]*([Ee][+-]?[0-9]+)?[fFlL]?)",
        R"(L?"(\\[^\n]|[^\\"])*")",
        R"(<)",
        R"(</)",
        R"(>)",
        R"(=)",
        R"(,)",
        R"(-)",
    };
    std::vector<std::regex> compiled;
    for (const char* p : patterns) compiled.emplace_back(p);
    return compiled;
  }();
  std::vector<reference_token> tokens;
  for (std::size_t at = 0; at < text.size();) {
    int best_rule = 17;
    std::size_t best = 1;
    for (std::size_t r = 0; r < rules.size(); ++r) {
      std::smatch m;
      if (std::regex_search(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(), m, rules[r],
                            std::regex_constants::match_continuous) &&
          static_cast<std::size_t>(m.length(0)) > (best_rule == 17 ? 0 : best)) {
        best_rule = static_cast<int>(r) + 1;
        best = static_cast<std::size_t>(m.length(0));
      }
    }
    if (best_rule <= 2 || best_rule == 17) {
      at += best;
      continue;
    }
    tokens.push_back({best_rule, at, best});
    at += best;
  }
  return tokens;
}

int code_of_rule(int rule) {
  if (rule == 3) return NAME;
  if (rule >= 4 && rule <= 9) return VALUE;
  if (rule == 10) return STRING;
  if (rule == 11) return TAG_OPEN;
  if (rule == 12) return END_TAG_OPEN;
  return ">=,-"[rule - 13];
}

// Random texts over the bytes that matter to the rules, compared token by token (code,
// matched text, line and column) with the reference.
TEST(Scanner, AgreesWithTheRulesOnRandomText) {
  // All the bytes the rules name, then a few that make markup, strings and line ends dense.
  const char all[] = "<<!?>/\"\"\\\n\nLax0x19.eE+-uf,= \0";
  const char dense[] = "<!?>\n\"\\a";
  std::mt19937 random(12345);
  for (const std::string& alphabet : {std::string(all, sizeof all - 1), std::string(dense)}) {
    for (int round = 0; round < 4000; ++round) {
      std::string text;
      const int length = static_cast<int>(random() % 24);
      for (int i = 0; i < length; ++i) text.push_back(alphabet[random() % alphabet.size()]);
      const std::vector<reference_token> expected = reference_scan(text);
      std::istringstream in(text);
      scanner scan(&in);
      for (const reference_token& want : expected) {
        const int code = scan.scan_token();
        ASSERT_EQ(code, code_of_rule(want.rule)) << '[' << text << "] rule " << want.rule;
        EXPECT_EQ(scan.text(), text.substr(want.start, want.length)) << '[' << text << ']';
        const auto start = text.begin() + static_cast<std::ptrdiff_t>(want.start);
        const std::size_t previous_end =
            want.start ? text.rfind('\n', want.start - 1) : std::string::npos;
        EXPECT_EQ(scan.line(), 1 + std::count(text.begin(), start, '\n')) << '[' << text << ']';
        EXPECT_EQ(scan.column(), static_cast<std::int64_t>(previous_end == std::string::npos
                                                               ? want.start + 1
                                                               : want.start - previous_end))
            << '[' << text << ']';
        describe(code, scan);  // makes the value
      }
      EXPECT_EQ(scan.scan_token(), END_OF_INPUT) << '[' << text << ']';
      // A buffer of a few bytes refills and grows inside nearly every token.
      std::istringstream whole(text), tiny(text);
      EXPECT_EQ(scan_all(tiny, scanner::default_buffer_limit, 1 + round % 5), scan_all(whole))
          << '[' << text << ']';
    }
  }
}

// Numbers convert to what strtod and strtol give for their text, in every decimal form the
// rules admit (with and without fraction and exponent, many digits and few, exponents far
// out), including those taken in one step and those that are not.
TEST(Scanner, NumbersConvertAsStrtodAndStrtol) {
  std::mt19937_64 random(3);
  auto digits = [&](int most) {
    std::string d;
    const int n = 1 + static_cast<int>(random() % static_cast<unsigned>(most));
    for (int i = 0; i < n; ++i) d.push_back(static_cast<char>('0' + random() % 10));
    return d;
  };
  std::string text;
  std::vector<std::string> numbers = {"0", "0.0", "1e22", "1e23", "9007199254740993",
                                      "123456789012345678901234567890", "1e-400", "2e308",
                                      "0.000000000000000000000000001", "4.9e-324",
                                      // Suffix letters end a number and change nothing of it.
                                      "1.5f", "2e3L", "0.1F", "123456789.125l", "12u", "7UL"};
  for (int i = 0; i < 20000; ++i) {
    std::string n = digits(i % 3 == 0 ? 25 : 8);
    if (random() % 2) n.append(".").append(digits(i % 5 == 0 ? 25 : 7));
    if (random() % 3 == 0) {
      n.push_back(random() % 2 ? 'e' : 'E');
      if (random() % 2) n.push_back(random() % 2 ? '-' : '+');
      n.append(digits(random() % 4 == 0 ? 4 : 2));
    }
    numbers.push_back(n);
  }
  for (const std::string& n : numbers) text.append(n).push_back(',');
  std::istringstream in(text);
  scanner scan(&in);
  for (const std::string& n : numbers) {
    ASSERT_EQ(scan.scan_token(), VALUE) << n;
    std::unique_ptr<xml_data> value(scan.make_value());
    if (value->kind() == value_kind::real) {
      const double expected = std::strtod(n.c_str(), nullptr);
      const double got = static_cast<xml_real_data*>(value.get())->value;
      ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << n;
    } else {
      ASSERT_EQ(value->kind(), value_kind::integer) << n;
      const bool octal = n.size() > 1 && n[0] == '0';
      const long long expected = std::strtoll(n.c_str(), nullptr, octal ? 8 : 10);
      const long long clamped = std::min<long long>(expected, INT32_MAX);
      EXPECT_EQ(static_cast<xml_integer_data*>(value.get())->value, clamped) << n;
    }
    ASSERT_EQ(scan.scan_token(), ',');
  }
}

TEST(Scanner, LineAndColumnOfEachToken) {
  std::istringstream in("<a>\n  <b x=\"1\n2\">\r\n\t-3</b></a>");
  scanner scan(&in);
  struct where {
    int code;
    std::int64_t line, column;
  };
  const where expected[] = {{TAG_OPEN, 1, 1}, {NAME, 1, 2},   {'>', 1, 3},
                            {TAG_OPEN, 2, 3}, {NAME, 2, 4},   {NAME, 2, 6},
                            {'=', 2, 7},      {STRING, 2, 8}, {'>', 3, 3},
                            {'-', 4, 2},      {VALUE, 4, 3},  {END_TAG_OPEN, 4, 4},
                            {NAME, 4, 6},     {'>', 4, 7},    {END_TAG_OPEN, 4, 8},
                            {NAME, 4, 10},    {'>', 4, 11},   {END_OF_INPUT, 4, 12}};
  for (const where& w : expected) {
    const int code = scan.scan_token();
    ASSERT_EQ(code, w.code);
    EXPECT_EQ(scan.line(), w.line) << code;
    EXPECT_EQ(scan.column(), w.column) << code;
    if (code != END_OF_INPUT) describe(code, scan);
  }
}

// Tokens that straddle the first chunk boundary, or the end of a refilled buffer, are
// matched whole, in every position around it.
TEST(Scanner, TokensAcrossChunkBoundaries) {
  const std::string long_name(30, 'n');
  const scan_case tokens[] = {
      {"name", long_name, "N:" + long_name},  {"real", "123.456e-7f", "R:1.23456e-05"},
      {"hexadecimal", "0x7fFfuL", "I:32767"}, {"string", "\"a\\\"bc,\ndef\"", "S:a\\\"bc,\ndef"},
      {"markup", "<!-- comment -->x", "N:x"}, {"instruction", "<?xml version=\"1.0\"?>x", "N:x"},
      {"end tag opener", "</", "</"},         {"incomplete exponent", "12e+", "I:12 N:e"},
  };
  for (std::size_t boundary : {scanner::chunk_size, 2 * scanner::chunk_size,
                               scanner::initial_capacity + scanner::chunk_size}) {
    for (const scan_case& t : tokens) {
      for (std::size_t before = boundary - t.input.size(); before <= boundary; ++before) {
        const std::string text = std::string(before, ' ') + t.input;
        EXPECT_EQ(scan_text(text), t.tokens) << t.name << " at " << before;
      }
    }
  }
  // A document of many tokens scans alike in whole chunks and one byte at a time.
  std::string many;
  for (int i = 0; i < 5000; ++i) many += "<v x=\"" + std::to_string(i) + "\">-1.5e3,0x1F</v>\n";
  std::size_t largest = 0;
  EXPECT_EQ(scan_trickled(many, &largest), scan_text(many));
  EXPECT_LE(largest, scanner::chunk_size);
  EXPECT_GT(largest, 0u);
}

TEST(Scanner, TokensLongerThanTheBuffer) {
  const std::string body(3 * scanner::initial_capacity + 17, 'x');
  EXPECT_EQ(scan_text("\"" + body + "\""), "S:" + body);
  EXPECT_EQ(scan_text(body + " y"), "N:" + body + " N:y");
  EXPECT_EQ(scan_text("<!" + body + ">z"), "N:z");
  EXPECT_EQ(scan_trickled("1" + std::string(40000, '0') + "e-40000"), "R:1");
  // An unclosed quote before a long text is skipped, the text behind it scanned normally.
  EXPECT_EQ(scan_text("\"" + body + " 5"), "N:" + body + " I:5");
}

// A token that the buffer may not grow to hold ends the scan with the fatal error's
// message on standard error, and the process goes on.
TEST(Scanner, TooLongTokenFailsCleanly) {
  const std::string body(30000, 'x');
  std::istringstream in("<a>\"" + body + "\"</a>");
  testing::internal::CaptureStderr();
  EXPECT_EQ(scan_all(in, 20000), "< N:a > FAILED(fatal error - scanner input buffer overflow)");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "fatal error - scanner input buffer overflow\n");
  // Within the bound the same token is fine.
  std::istringstream fits("\"" + body + "\"");
  EXPECT_EQ(scan_all(fits, 40000), "S:" + body);
  // No room even for the first buffer.
  std::istringstream none("<a>");
  testing::internal::CaptureStderr();
  EXPECT_EQ(scan_all(none, 2), "FAILED(out of dynamic memory in yy_create_buffer())");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "out of dynamic memory in yy_create_buffer()\n");
}

TEST(Scanner, StreamsThatDeliverNothing) {
  scanner no_stream(nullptr);
  EXPECT_EQ(no_stream.scan_token(), END_OF_INPUT);
  std::ifstream missing("/nonexistent/tavex/file.xml");
  EXPECT_EQ(scan_all(missing), "");
  std::istringstream failed("<a>");
  failed.setstate(std::ios::failbit);
  EXPECT_EQ(scan_all(failed), "");
}

// At the end of input the scanner starts afresh, so a stream that has more to give later
// is read again.
TEST(Scanner, RestartsAfterTheEndOfInput) {
  std::stringstream stream;
  stream << "a 1e";
  scanner scan(&stream);
  EXPECT_EQ(describe(scan.scan_token(), scan), "N:a");
  EXPECT_EQ(describe(scan.scan_token(), scan), "I:1");
  EXPECT_EQ(describe(scan.scan_token(), scan), "N:e");
  EXPECT_EQ(scan.scan_token(), END_OF_INPUT);
  EXPECT_EQ(scan.scan_token(), END_OF_INPUT);
  stream.clear();
  stream << " b";
  EXPECT_EQ(describe(scan.scan_token(), scan), "N:b");
  EXPECT_EQ(scan.scan_token(), END_OF_INPUT);
}

}  // namespace
}  // namespace tavex
