// The parser: the accepted language, every grammar rule, diagnostics, the stack limit, and
// clean failure (nothing leaks, nothing ends the process).
#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <locale>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "xml/parser.hpp"

// Allocation failure on demand: when allocations_left reaches 0, the next operator new
// throws. -1 means no limit.
namespace {
std::atomic<long> allocations_left{-1};
}

// Kept out of line, so that the compiler does not pair the inlined malloc and free of the
// replacement functions with the built-in operators' contract.
[[gnu::noinline]] void* operator new(std::size_t size) {
  long left = allocations_left.load();
  while (left >= 0) {
    if (left == 0) throw std::bad_alloc();
    if (allocations_left.compare_exchange_weak(left, left - 1)) break;
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) {
  return operator new(size);
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace tavex {
namespace {

struct parsed {
  std::unique_ptr<xml_node> root;
  parse_diagnostic diagnostic;
};

parsed parse(const std::string& text, const parse_limits& limits = {}) {
  std::istringstream in(text);
  parsed result;
  result.root.reset(parse_document(in, &result.diagnostic, limits));
  return result;
}

std::string printed(const xml_node& node) {
  std::string text;
  node.append_to(text, 0, 2);
  return text;
}

// The tree as text, or the diagnostic as "line:column message".
std::string outcome(const std::string& text) {
  parsed p = parse(text);
  if (p.root) return printed(*p.root);
  return std::to_string(p.diagnostic.line) + ":" + std::to_string(p.diagnostic.column) + " " +
         p.diagnostic.message;
}

struct parse_case {
  const char* name;
  std::string input;
  std::string expected;
};

TEST(Parser, AcceptsEveryRule) {
  const parse_case cases[] = {
      {"7: leaf without values", "<a></a>", "<a></a>\n"},
      {"6, 15, 17: one value", "<a>1</a>", "<a>1</a>\n"},
      {"16: value list", "<a>1,2.5,\"s\"</a>", "<a>1,2.5,\"s\"</a>\n"},
      {"18: negated numbers", "<a>-1,-2.5,- 0x10</a>", "<a>-1,-2.5,-16</a>\n"},
      {"19: string", "<a>\"x y\"</a>", "<a>\"x y\"</a>\n"},
      {"4, 5, 8: compound with children in order", "<a><b>1,2</b><c></c></a>",
       "<a>\n  <b>1,2</b>\n  <c></c>\n</a>\n"},
      {"9-13: attributes and ref", "<a ref=\"1\"><b x=\"2\" y=\"3\">-1,\"s\"</b></a>",
       "<a ref = \"1\">\n  <b>-1,\"s\"</b>\n</a>\n"},
      {"14: end tag name not compared", "<a>1</b>", "<a>1</a>\n"},
      {"skipped text around the root",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE KinovarXMLFile >\n<!-- c -->\n<a>\n 1 , 2\n</a>\n",
       "<a>1,2</a>\n"},
      {"slash of an empty-element tag is skipped", "<a/>1</a>", "<a>1</a>\n"},
      {"entities are kept in strings", "<a>\"&amp;\"</a>", "<a>\"&amp;\"</a>\n"},
      {"integers saturate before the sign applies", "<a>2147483648,-2147483648,-0x80000000</a>",
       "<a>2147483647,-2147483647,-2147483647</a>\n"},
      {"absurd ref number saturates", "<a ref = \"4294967297\"></a>",
       "<a ref = \"2147483647\"></a>\n"},
      {"the first ref attribute decides, by its leading integer",
       "<a kind=\"9\" ref=\" 7x\" ref=\"8\"><b Ref=\"4\" refx=\"5\"></b><c ref=\"abc\"></c></a>",
       "<a ref = \"7\">\n  <b></b>\n  <c></c>\n</a>\n"},
      {"infinite reals", "<a>1e999,-1e999</a>", "<a>1e999,-1e999</a>\n"},
      {"deep compound", "<a><b><c><d>1</d></c></b><e></e></a>",
       "<a>\n  <b>\n    <c>\n      <d>1</d>\n    </c>\n  </b>\n  <e></e>\n</a>\n"},
  };
  for (const parse_case& c : cases) EXPECT_EQ(outcome(c.input), c.expected) << c.name;
}

TEST(Parser, RejectsWithPositionAndToken) {
  const parse_case cases[] = {
      {"empty input", "", "1:1 unexpected end of input"},
      {"only skipped lines", "<?xml version=\"1.0\"?>\n<!DOCTYPE KinovarXMLFile >\n",
       "3:1 unexpected end of input"},
      {"two roots", "<a></a><b></b>", "1:8 unexpected \"<\""},
      {"mixed content", "<a>1<b></b></a>", "1:5 unexpected \"<\""},
      {"mixed content after an element", "<a><b></b>2</a>", "1:11 unexpected VALUE \"2\""},
      {"missing comma", "<a>\"x\" 2</a>", "1:8 unexpected VALUE \"2\""},
      {"trailing comma", "<a>1,</a>", "1:6 unexpected \"</\""},
      {"comma alone", "<a>,</a>", "1:4 unexpected \",\""},
      {"negated string", "<a>-\"s\"</a>", "1:5 unexpected STRING \"s\""},
      {"double minus", "<a>--1</a>", "1:5 unexpected \"-\""},
      {"attribute without value", "<a b></a>", "1:5 unexpected \">\""},
      {"unquoted attribute value", "<a b=c></a>", "1:6 unexpected NAME \"c\""},
      {"single-quoted attribute value", "<a b='1'></a>", "1:7 unexpected VALUE \"1\""},
      {"empty-element tag alone", "<a/>", "1:5 unexpected end of input"},
      {"bare word", "<a>word</a>", "1:4 unexpected NAME \"word\""},
      {"unclosed end tag", "<a>1</a", "1:8 unexpected end of input"},
      {"empty tag", "<>", "1:2 unexpected \">\""},
      {"end tag first", "</a>", "1:1 unexpected \"</\""},
      {"text after the root", "<a>1</a>\ntrailing", "2:1 unexpected NAME \"trailing\""},
      {"position on a later line", "<a>\n  <b>\n  1,\n</b></a>", "4:1 unexpected \"</\""},
      {"long token text is cut short", "<a>" + std::string(100, 'w') + "</a>",
       "1:4 unexpected NAME \"" + std::string(40, 'w') + "...\""},
      {"control bytes escaped", "<a>1 \"x\ty\"</a>", "1:6 unexpected STRING \"x\\x09y\""},
  };
  for (const parse_case& c : cases) EXPECT_EQ(outcome(c.input), c.expected) << c.name;
}

// `levels` elements, each the last child of the one around it, around `inner`.
std::string nested(int levels, bool with_sibling, const std::string& inner = "<v>1</v>") {
  std::string text;
  for (int i = 0; i < levels; ++i) text += with_sibling ? "<a><s></s>" : "<a>";
  text += inner;
  for (int i = 0; i < levels; ++i) text += "</a>";
  return text;
}

int depth_of(const xml_node* node) {
  int depth = 1;
  while (node->kind() == node_kind::compound) {
    node = static_cast<const xml_compound_node*>(node)->children.back();
    ++depth;
  }
  return depth;
}

// Each open element holds one stack entry for its start tag, and one more once it has an
// earlier child; the innermost leaf's end tag brings the stack to its peak. The stack holds
// at most 9999 entries (a push that would fill 10000 ends the parse).
TEST(Parser, StackLimit) {
  // 9994 nested elements around one value: 1 + 9993 start tags + the innermost start tag,
  // value list and three end-tag tokens = 9999 entries.
  parsed accepted = parse(nested(9993, false));
  ASSERT_TRUE(accepted.root) << accepted.diagnostic.message;
  EXPECT_EQ(depth_of(accepted.root.get()), 9994);
  parsed overflow = parse(nested(9994, false));
  EXPECT_FALSE(overflow.root);
  EXPECT_EQ(overflow.diagnostic.message,
            "elements nested too deeply: the parser stack holds at most 9999 entries");
  // With an earlier sibling at each level: 1 + 2 * 4996 + 1 + 1 + 3 = 9998.
  EXPECT_TRUE(parse(nested(4996, true)).root);
  EXPECT_FALSE(parse(nested(4997, true)).root);
  // A second attribute peaks inside the start tag: TAG_OPEN, NAME, attribute_list and the
  // attribute's three tokens; 1 + 9992 + 6 = 9999.
  const std::string two_attributes = "<v a=\"1\" b=\"2\">1</v>";
  EXPECT_TRUE(parse(nested(9992, false, two_attributes)).root);
  EXPECT_FALSE(parse(nested(9993, false, two_attributes)).root);
}

// A writer-form document reads back into a tree that prints as the same bytes.
TEST(Parser, WrittenFormRoundTrips) {
  const std::string tree =
      "<KinovarXMLFile>\n"
      "  <formatVersion>\"1.0\"</formatVersion>\n"
      "  <Subsystem>\n"
      "    <name>\"top \\\"quoted\\\" \\\\ text\"</name>\n"
      "    <bodies>\n"
      "      <Body>\n"
      "        <mass>2.5</mass>\n"
      "        <inertia>1,0,0,0,1e-07,0,0,0,123457</inertia>\n"
      "        <frames>\n"
      "          <Frame ref = \"3\">\n"
      "            <name>\"cs1\"</name>\n"
      "            <position>-0.5,1e999,-1e999</position>\n"
      "          </Frame>\n"
      "        </frames>\n"
      "      </Body>\n"
      "    </bodies>\n"
      "    <joints></joints>\n"
      "    <connection>\n"
      "      <Frame ref = \"3\"></Frame>\n"
      "    </connection>\n"
      "  </Subsystem>\n"
      "</KinovarXMLFile>\n";
  parsed p = parse("<?xml version=\"1.0\"?>\n<!DOCTYPE KinovarXMLFile >\n" + tree);
  ASSERT_TRUE(p.root) << p.diagnostic.message;
  EXPECT_EQ(printed(*p.root), tree);
  std::ostringstream out;
  p.root->print(0, out, 2);
  EXPECT_EQ(out.str(), tree);
}

// Texts the scanner could not have produced print so that they read back as one value each.
TEST(Parser, UnscannableStringsReadBackAsOneValueEach) {
  const std::string texts[] = {"plain", "a\"b", "ends in \\", "\\\nx", "\"</v><x>1</x><v>\"", ""};
  xml_terminal_node leaf("v", 0);
  for (const std::string& t : texts) leaf.values.push_back(new xml_string_data(t));
  const std::string once = printed(leaf);
  parsed back = parse(once);
  ASSERT_TRUE(back.root) << back.diagnostic.message << " in " << once;
  ASSERT_EQ(back.root->kind(), node_kind::leaf);
  auto* read = static_cast<xml_terminal_node*>(back.root.get());
  ASSERT_EQ(read->values.size(), std::size(texts));
  EXPECT_EQ(static_cast<xml_string_data*>(read->values[0])->value, "plain");
  EXPECT_EQ(printed(*read), once);
}

TEST(Parser, ScannerFatalErrorFailsTheParseOnly) {
  const std::string text = "<a>\n  \"" + std::string(30000, 's') + "\"</a>";
  testing::internal::CaptureStderr();
  parse_limits small;
  small.token_buffer = 20000;
  parsed p = parse(text, small);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "fatal error - scanner input buffer overflow\n");
  EXPECT_FALSE(p.root);
  EXPECT_EQ(p.diagnostic.message, "fatal error - scanner input buffer overflow");
  EXPECT_EQ(p.diagnostic.line, 2);
  EXPECT_EQ(p.diagnostic.column, 3);
  // The default bound holds the same token.
  EXPECT_TRUE(parse(text).root);
}

// Every cut of a document fails cleanly until the root element is complete; the sanitizer
// build checks that each failure frees what it had built.
TEST(Parser, EveryPrefixFailsCleanly) {
  const std::string text =
      "<?xml version=\"1.0\"?>\n<r ref = \"1\" k = \"v\"><a>-1,2.5e3,\"s,\\\"t\"</a>"
      "<b><c></c><d x=\"1\">0x1F</d></b><e></e></r>\n";
  const std::size_t complete = text.rfind('>') + 1;
  for (std::size_t n = 0; n <= text.size(); ++n) {
    parsed p = parse(text.substr(0, n));
    EXPECT_EQ(p.root != nullptr, n >= complete) << n;
    if (!p.root) {
      EXPECT_FALSE(p.diagnostic.message.empty()) << n;
    }
  }
}

// Running out of memory at any allocation of a parse gives no tree, "out of memory", and
// no leak.
TEST(Parser, OutOfMemoryAtEveryAllocation) {
  const std::string text =
      "<r ref=\"2\" q=\"w\"><a>-1,2.5,\"s\"</a><b><c></c><d>0x1F</d></b><e x=\"1\"></e></r>";
  const std::string expected = outcome(text);
  bool succeeded = false;
  for (long n = 0; n < 10000 && !succeeded; ++n) {
    std::istringstream in(text);
    parse_diagnostic diagnostic;
    allocations_left = n;
    std::unique_ptr<xml_node> root(parse_document(in, &diagnostic));
    allocations_left = -1;
    if (root) {
      succeeded = true;
      EXPECT_EQ(printed(*root), expected);
    } else {
      EXPECT_EQ(diagnostic.message, "out of memory") << n;
    }
  }
  EXPECT_TRUE(succeeded);
}

TEST(Parser, StreamThatCannotBeRead) {
  std::ifstream missing("/nonexistent/tavex/model.xml");
  parse_diagnostic diagnostic;
  EXPECT_EQ(parse_document(missing, &diagnostic), nullptr);
  EXPECT_EQ(diagnostic.message, "unexpected end of input");
  std::istringstream in("<a>1");
  EXPECT_EQ(parse_document(in), nullptr);  // no diagnostic wanted
  // A stream that throws when it reaches its end still delivers everything before it.
  std::istringstream throwing("<a>1</a>");
  throwing.exceptions(std::ios::failbit | std::ios::eofbit);
  std::unique_ptr<xml_node> root(parse_document(throwing));
  ASSERT_TRUE(root);
  EXPECT_EQ(printed(*root), "<a>1</a>\n");
}

// Each parse has its own state: parses on several threads at once do not disturb each other.
TEST(Parser, ParsesAreIndependent) {
  std::vector<std::string> documents, expected;
  for (int t = 0; t < 4; ++t) {
    std::string doc = "<r>";
    for (int i = 0; i < 2000; ++i) doc += "<v>" + std::to_string(t * 100000 + i) + ",\"s\"</v>";
    doc += "</r>";
    documents.push_back(doc);
    expected.push_back(outcome(doc));
  }
  std::vector<int> matches(documents.size(), 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < documents.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round) matches[t] += outcome(documents[t]) == expected[t];
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int m : matches) EXPECT_EQ(m, 5);
}

TEST(Parser, RealsIgnoreTheProcessLocale) {
  bool active = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
    try {
      std::locale::global(std::locale(name));
      std::setlocale(LC_ALL, name);
      active = true;
      break;
    } catch (const std::runtime_error&) {
    }
  }
  if (!active) GTEST_SKIP() << "no de_DE locale installed";
  const std::string result = outcome("<a>1.5,100000,-2.5e-7,1234567</a>");
  std::locale::global(std::locale::classic());
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(result, "<a>1.5,100000,-2.5e-07,1234567</a>\n");
}

}  // namespace
}  // namespace tavex
