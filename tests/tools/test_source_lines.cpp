// The source lines that check shows under its findings: found by their line feeds, and in one
// pass over the text however the findings lie, all on one line of a minified document or
// each on a line of its own.
#include <gtest/gtest.h>

#include <string>

#include "tools/check/source_lines.hpp"

namespace {

using tavex::tool::line_finder;

TEST(SourceLines, AreFoundByTheirLineFeedsInAnyOrder) {
  line_finder lines("first\r\nsecond\n\nlast");
  const struct {
    std::uint32_t number;
    const char* text;
  } cases[] = {{1, "first"}, {2, "second"}, {2, "second"}, {3, ""}, {4, "last"},
               {5, ""},      {1, "first"},  {4, "last"},   {0, ""}};
  for (const auto& c : cases) EXPECT_EQ(lines.line(c.number), c.text) << "line " << c.number;
}

TEST(SourceLines, ManyFindingsOnOneLineCostOnePassAsOnSeparateLines) {
  constexpr int findings = 20000;
  std::string one_line, separate;
  for (int i = 0; i < findings; ++i) {
    one_line += "<mass>-1</mass>";
    separate += "<mass>-1</mass>\n";
  }
  line_finder on_one(one_line);
  line_finder on_many(separate);
  for (int i = 1; i <= findings; ++i) {
    ASSERT_EQ(on_one.line(1).size(), one_line.size());
    ASSERT_EQ(on_many.line(static_cast<std::uint32_t>(i)), "<mass>-1</mass>");
  }
  EXPECT_LE(on_one.scanned(), one_line.size());
  EXPECT_LE(on_many.scanned(), separate.size());
}

}  // namespace
