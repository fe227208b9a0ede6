// Arguments written into a Windows command line come back from the C library's start-up
// as they were: quotes and backslashes are where such splitting goes wrong.
#include <gtest/gtest.h>

#include "tools/command_line_word.hpp"

namespace {

TEST(CommandLineWord, QuotesWhatTheStartUpWouldSplitOrStrip) {
  const struct {
    std::string arg;
    std::string word;
  } cases[] = {
      {"-Tsvg", "-Tsvg"},
      {R"(C:\models\arm.xml)", R"(C:\models\arm.xml)"},  // backslashes alone are literal
      {"", R"("")"},
      {"two words", R"("two words")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(a\"b)", R"("a\\\"b")"},                   // a backslash before a quote doubles
      {R"(C:\my folder\)", R"("C:\my folder\\")"},  // and before the closing quote
      {"tab\there", "\"tab\there\""},
  };
  for (const auto& c : cases) EXPECT_EQ(tavex::tool::command_line_word(c.arg), c.word) << c.arg;
}

}  // namespace
