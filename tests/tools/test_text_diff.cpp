// The line-by-line diff `tavex diff` shows of files that do not read as models: the hunks
// and their headers as diff -u prints them.
#include <gtest/gtest.h>

#include "tools/compare/text_diff.hpp"

namespace {

using tavex::tool::unified_diff;

std::string numbered(int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i) text += std::to_string(i) + "\n";
  return text;
}

std::string replaced(std::string text, const std::string& line, const std::string& by) {
  const std::size_t at = text.find("\n" + line + "\n");
  return text.replace(at + 1, line.size(), by);
}

TEST(TextDiff, GivesTheHunksDiffUGives) {
  const std::string twenty = numbered(1, 20);
  const std::string head = "--- a\n+++ b\n";
  struct change {
    const char* what;
    std::string before, after, expected;  // expected: after the two header lines
  };
  const change cases[] = {
      {"the same text", twenty, twenty, ""},
      {"changes far apart: two hunks", twenty,
       replaced(replaced(twenty, "5", "five"), "16", "sixteen"),
       "@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+five\n 6\n 7\n 8\n"
       "@@ -13,7 +13,7 @@\n 13\n 14\n 15\n-16\n+sixteen\n 17\n 18\n 19\n"},
      {"changes six lines apart: one hunk", twenty,
       replaced(replaced(twenty, "5", "five"), "11", "eleven"),
       "@@ -2,13 +2,13 @@\n 2\n 3\n 4\n-5\n+five\n 6\n 7\n 8\n 9\n 10\n-11\n+eleven\n 12\n"
       " 13\n 14\n"},
      {"a line added before the first", "a\n", "x\na\n", "@@ -1 +1,2 @@\n+x\n a\n"},
      {"into an empty text", "", "x\n", "@@ -0,0 +1 @@\n+x\n"},
      {"lines taken out and put in", numbered(1, 5), "1\n3\n4\n6\n5\n",
       "@@ -1,5 +1,5 @@\n 1\n-2\n 3\n 4\n+6\n 5\n"},
      {"no line end at the end", "a\nb", "a\nc",
       "@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+c\n\\ No newline at end of file\n"},
      {"CR LF lines, shown without the CR", "a\r\nb\r\n", "a\r\nc\r\n",
       "@@ -1,2 +1,2 @@\n a\n-b\n+c\n"},
  };
  for (const change& c : cases) {
    EXPECT_EQ(unified_diff(c.before, c.after, "a", "b"),
              c.expected.empty() ? "" : head + c.expected)
        << c.what;
  }
}

// Two texts with nothing in common beyond what the search is bounded to: every line of the
// one removed and of the other added, each once.
TEST(TextDiff, TextsWithNothingInCommonAreShownRemovedAndAdded) {
  const std::string before = numbered(1, 3000), after = numbered(5001, 8000);
  const std::string diff = unified_diff(before, after, "a", "b");
  ASSERT_EQ(diff.rfind("--- a\n+++ b\n@@ -1,3000 +1,3000 @@\n-1\n", 0), 0u) << diff.substr(0, 80);
  std::size_t removed = 0, added = 0;
  const std::size_t hunk = diff.find("@@\n") + 3;
  for (std::size_t at = hunk; at < diff.size(); at = diff.find('\n', at) + 1) {
    removed += diff[at] == '-' ? 1 : 0;
    added += diff[at] == '+' ? 1 : 0;
  }
  EXPECT_EQ(removed, 3000u);
  EXPECT_EQ(added, 3000u);
}

}  // namespace
