// The element-tree builder and the packed builder agree on the same text: the same
// documents accepted and refused, the same element names, kinds, counts and ref numbers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/builder_compare.hpp"

namespace {

TEST(Builders, TreeAndPackedAgree) {
  const char* const texts[] = {
      "<A/>",
      "<A></A>",
      "<A ref = \"7\"><b>1, 2.5, \"x\"</b><c ref = \"-3\"></c></A>",
      "<!DOCTYPE A SYSTEM \"a.dtd\">\n<A>\n  <b>\"two\\\"\" 0x1f</b>\n  <c><d>1e3</d></c>\n</A>\n",
      "<A><b>1</b><b>2</b><b ref = \"2147483647\">3</b></A>",
      "",
      "<A>",
      "<A></B>",
      "<A><b>1</b>",
      "<A ref = \"x\"></A>",
      "</A>",
      "<A><b>\"unclosed</b></A>",
      "<A/><B/>",
  };
  std::vector<std::string> inputs(std::begin(texts), std::end(texts));
  for (const auto& entry : std::filesystem::directory_iterator("examples")) {
    if (entry.path().extension() != ".xml") continue;
    std::ifstream file(entry.path(), std::ios::binary);
    inputs.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(inputs.size(), std::size(texts));
  for (const std::string& text : inputs) {
    SCOPED_TRACE(text.substr(0, 80));
    EXPECT_TRUE(tavex::testing::builders_agree(text));
  }
}

// The comparison sees a difference of name, ref number, count or kind.
TEST(Builders, DifferentDocumentsDoNotCompareSame) {
  const auto packed = [](const char* text) {
    std::istringstream in(text);
    return tavex::parse_packed_document(in);
  };
  const auto base = packed("<A><b>1</b></A>");
  for (const char* other : {"<A><c>1</c></A>", "<A><b ref = \"2\">1</b></A>", "<A><b>1, 2</b></A>",
                            "<A><b><c></c></b></A>", "<A><b>1</b><b>1</b></A>"}) {
    SCOPED_TRACE(other);
    const auto changed = packed(other);
    ASSERT_NE(changed, nullptr);
    EXPECT_FALSE(tavex::testing::same_packed(*base, base->root(), *changed, changed->root()));
  }
  EXPECT_TRUE(tavex::testing::same_packed(*base, base->root(), *base, base->root()));
}

}  // namespace
