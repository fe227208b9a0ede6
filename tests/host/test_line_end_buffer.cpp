// The reading side of text files: CR LF pairs come out as LF, every other byte as it is,
// wherever the blocks of the file happen to end.
#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "host/line_end_buffer.hpp"

namespace {

std::string read_through(const std::string& bytes, std::size_t block) {
  std::stringbuf source(bytes);
  tavex::line_end_buffer text(source, block);
  std::istream in(&text);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(LineEndBuffer, TakesCrLfAsLfAndKeepsEveryOtherByteAtAnyBlockSize) {
  const struct {
    std::string bytes;
    std::string read;
  } cases[] = {
      {"", ""},
      {"<a>\r\n  <b>\"x\"</b>\r\n</a>\r\n", "<a>\n  <b>\"x\"</b>\n</a>\n"},
      {"a\rb", "a\rb"},              // a CR alone stays
      {"a\r", "a\r"},                // also at the very end
      {"\r\r\n\r", "\r\n\r"},        // only the CR right before LF goes
      {"\r\n\r\n", "\n\n"},          // pairs one after another
      {"a\nb", "a\nb"},              // LF alone stays
      {"x\x1Ay\r\nz", "x\x1Ay\nz"},  // 0x1A is no end of the file
      {std::string("n\0\r\n", 4), std::string("n\0\n", 3)},
  };
  for (const auto& c : cases) {
    for (std::size_t block : {2, 3, 4, 5, 7, 1 << 20}) {
      EXPECT_EQ(read_through(c.bytes, block), c.read) << "block " << block;
    }
  }
}

TEST(LineEndBuffer, KnowsHowTheFirstLineEndedAtAnyBlockSize) {
  const struct {
    std::string bytes;
    std::optional<bool> crlf;
  } cases[] = {
      {"", std::nullopt}, {"<a></a>", std::nullopt}, {"a\r\nb\n", true}, {"a\nb\r\n", false},
      {"a\rb\r\n", true}, {"\n\r\n", false},         {"\r\r\n\n", true},
  };
  for (const auto& c : cases) {
    for (std::size_t block : {2, 3, 4, 1 << 20}) {
      std::stringbuf source(c.bytes);
      tavex::line_end_buffer text(source, block);
      std::istream in(&text);
      const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      EXPECT_EQ(text.first_line_end_crlf(), c.crlf) << "block " << block;
    }
  }
}

TEST(LineEndBuffer, BlockReadsOfALargeTextGiveEveryByte) {
  std::string bytes, expected;
  for (int i = 0; i < 20000; ++i) {
    const std::string line = "line " + std::to_string(i) + (i % 3 == 0 ? "\r" : "");
    bytes += line + "\r\n";
    expected += line + "\n";
  }
  std::stringbuf source(bytes);
  tavex::line_end_buffer text(source, 4096);
  std::istream in(&text);
  std::string got;
  char chunk[8192];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) got.append(chunk, in.gcount());
  EXPECT_EQ(got, expected);
}

}  // namespace
