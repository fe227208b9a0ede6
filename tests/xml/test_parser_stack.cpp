// The parser's stack bound, held against the parser itself: the nesting measure of a text
// must accept exactly the documents the parser reads, and the writer must count the stack
// of what it writes as the measure counts the text.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "support/document_text.hpp"
#include "support/measure_nesting.hpp"
#include "support/test_objects.hpp"
#include "xml/parser.hpp"
#include "xml/writer.hpp"

namespace {

using tavex_test::measure_nesting;
constexpr std::size_t parser_stack_entries = tavex::parser_stack::entries;

bool parser_reads(const std::string& text) {
  std::istringstream in(text);
  std::unique_ptr<tavex::xml_node> root(tavex::parse_document(in));
  return root != nullptr;
}

// `levels` nested elements in one of the shapes the writer prints, innermost first.
struct shape {
  const char* name;
  const char* open;   // start of one level
  const char* inner;  // the innermost element
  const char* close;  // end of one level
};

constexpr shape shapes[] = {
    // Each element the first child of the one around it, around one value.
    {"first children", "<a>", "<v>1</v>", "</a>"},
    {"first children around an empty leaf", "<a>", "<v></v>", "</a>"},
    // Each element after a sibling: its parent's list of children takes an entry more.
    {"after a sibling", "<a><n>\"x\"</n>", "<v>1</v>", "</a>"},
    // A subsystem level: the object element after its name, then the list element.
    {"object in a list", "<S ref = \"1\"><name>\"x\"</name><subsystems>", "<v>-1,\"s\",2</v>",
     "</subsystems></S>"},
    {"several attributes", "<a>", "<v x = \"1\" y = \"2\"></v>", "</a>"},
};

std::string nested(const shape& s, int levels) {
  std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE N W \"L\" >\n";
  for (int i = 0; i < levels; ++i) text += s.open;
  text += s.inner;
  for (int i = 0; i < levels; ++i) text += s.close;
  return text;
}

TEST(ParserStack, NestingMeasureAgreesWithTheParserAtItsLimit) {
  for (const shape& s : shapes) {
    SCOPED_TRACE(s.name);
    // The deepest chain the measure allows: it allows `levels` and refuses `refused`.
    const auto allows = [&](int n) {
      return measure_nesting(nested(s, n)).stack_need <= parser_stack_entries;
    };
    int levels = 1, refused = 2;
    while (allows(refused)) levels = refused, refused *= 2;
    while (refused - levels > 1) {
      const int mid = (levels + refused) / 2;
      (allows(mid) ? levels : refused) = mid;
    }
    EXPECT_TRUE(parser_reads(nested(s, levels))) << levels;
    EXPECT_FALSE(parser_reads(nested(s, levels + 1))) << levels + 1;
  }
}

TEST(ParserStack, NineThousandNineHundredNinetyFourNestedElementsAreTheLimit) {
  const auto at_limit = measure_nesting(nested(shapes[0], 9993));
  EXPECT_EQ(at_limit.elements, 9994u);
  EXPECT_LE(at_limit.stack_need, parser_stack_entries);
  EXPECT_GT(measure_nesting(nested(shapes[0], 9994)).stack_need, parser_stack_entries);
}

TEST(ParserStack, StringsAndSkippedLinesDoNotCountAsTags) {
  const auto n = measure_nesting(
      "<?xml version=\"1.0\"?>\n<!-- <x><y> -->\n<a><b>\"<c><d>\\\"<e>\"</b></a>\n");
  EXPECT_EQ(n.elements, 2u);
}

// Emit counts the nesting of what it writes as it writes it; the count must be the one the
// measure takes of the text, for every shape a document can take: chains of objects, empty
// lists, references with and without numbers, at the deepest level and above it.
TEST(ParserStack, TheWriterCountsNestingAsTheMeasureCountsItsText) {
  using namespace tavex_test;
  struct built {
    const char* what;
    std::unique_ptr<group_object> root;
  };
  auto chain = [](int depth, auto&& innermost) {
    auto root = std::make_unique<group_object>(nullptr, "root");
    group_object* g = root.get();
    for (int i = 0; i < depth; ++i) g = g->add<group_object>("g");
    innermost(*root, *g);
    return root;
  };
  std::vector<built> cases;
  cases.push_back({"an empty group", chain(0, [](group_object&, group_object&) {})});
  cases.push_back(
      {"a chain ending in an empty list", chain(40, [](group_object&, group_object&) {})});
  cases.push_back(
      {"a numbered reference innermost", chain(30, [](group_object& root, group_object& g) {
         g.add<link_object>("l")->point_at(root.add<leaf_object>("shared"));
       })});
  cases.push_back(
      {"a reference to nothing written innermost", chain(30, [](group_object&, group_object& g) {
         static leaf_object outside(nullptr, "outside");
         g.add<link_object>("l")->point_at(&outside);
       })});
  cases.push_back(
      {"a numbered definition innermost", chain(30, [](group_object& root, group_object& g) {
         root.add<link_object>("l")->point_at(g.add<group_object>("shared"));
       })});
  cases.push_back({"a null reference innermost",
                   chain(30, [](group_object&, group_object& g) { g.add<link_object>("l"); })});
  for (const built& c : cases) {
    SCOPED_TRACE(c.what);
    tavex::xml_writer writer;
    writer.number_document(c.root.get(), 2, "N", nullptr, nullptr);
    const tavex_test::document_nesting measured =
        measure_nesting(tavex_test::document_text(c.root.get(), 2, "N"));
    EXPECT_EQ(writer.deepest_nesting(), measured.elements);
    EXPECT_EQ(writer.parser_stack_need(), measured.stack_need);
  }
}

}  // namespace
