// Quoting for messages and displays: names as they are, texts of users escaped or shortened.
#include <gtest/gtest.h>

#include "runtime/quoted.hpp"

namespace {

using vornel::quoted;
using vornel::quoting;

TEST(Quoted, MarksOffATextAsAsked) {
  const quoting repr{'"', true, quoting::controls::hex};
  const quoting summary{'"', false, quoting::controls::readable, 4};
  struct example {
    std::string text;
    quoting how;
    std::string shown;
  };
  const example examples[] = {
      {"Body", {}, "'Body'"},
      {"", {}, "''"},
      {"it's\n", {}, "'it's\n'"},  // a message's name is shown as it is
      {"a\"b\\c", repr, "\"a\\\"b\\\\c\""},
      {std::string("n\nt\t\x01\x7f", 6), repr, "\"n\\x0at\\x09\\x01\\x7f\""},
      {"\xc3\xa9", repr, "\"\xc3\xa9\""},  // bytes of UTF-8 pass unchanged
      {"a\nb", summary, "\"a\\nb\""},
      {"\t\x02xy", summary, "\"\\t?xy\""},
      {"abcd", summary, "\"abcd\""},  // as long as shown: nothing is cut
      {"abcde", summary, "\"abcd...\""},
      {"a\"b", summary, "\"a\"b\""},
  };
  for (const example& e : examples) EXPECT_EQ(quoted(e.text, e.how), e.shown) << e.text;
}

}  // namespace
