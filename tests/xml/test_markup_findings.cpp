// What the parser tells an observer of the text besides its elements: the markup the
// scanner skips, how the lines end, and the number literals the writer writes otherwise.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "xml/doctype_parts.hpp"
#include "xml/parser.hpp"
#include "xml/read_observer.hpp"

namespace tavex {
namespace {

// Events as "kind line:column name|detail", of the kinds asked for.
class event_log final : public read_observer {
 public:
  explicit event_log(read_event_kinds kinds) : kinds_(kinds) {}
  void observe(const read_event& e) override {
    told.push_back(std::to_string(static_cast<int>(e.kind)) + " " + std::to_string(e.line) + ":" +
                   std::to_string(e.column) + " " + std::string(e.name) + "|" +
                   std::string(e.detail));
  }
  read_event_kinds kinds() const override { return kinds_; }
  std::vector<std::string> told;

 private:
  read_event_kinds kinds_;
};

std::string k(read_event_kind kind) {
  return std::to_string(static_cast<int>(kind)) + " ";
}

std::vector<std::string> told(const std::string& text, read_event_kinds kinds) {
  event_log log(kinds);
  std::istringstream in(text);
  EXPECT_NE(parse_packed_document(in, &log), nullptr) << text;
  return log.told;
}

constexpr read_event_kinds markup = kind_bit(read_event_kind::comment) |
                                    kind_bit(read_event_kind::instruction) |
                                    kind_bit(read_event_kind::doctype_line);

TEST(MarkupFindings, EveryCommentInstructionAndTheDocumentsDoctypeLine) {
  using kind = read_event_kind;
  const std::string text =
      "<?xml version=\"1.0\"?><!-- one -->\n"
      "<!DOCTYPE a SYSTEM \"a.dtd\"> <!-- two --> <?style x?>\n"
      "<!-- three --> <!-- four -->\n"
      "<a>\n"
      "<!DOCTYPE b SYSTEM \"b.dtd\"><?xml again?>\n"
      "<b>\"<!-- in a string -->\"</b></a>\n"
      "<!ELEMENT a ANY> <!-- five -->\n";
  const std::vector<std::string> expected = {
      k(kind::comment) + "1:22 |",
      k(kind::doctype_line) + "2:1 |<!DOCTYPE a SYSTEM \"a.dtd\">",
      k(kind::comment) + "2:29 |",
      k(kind::instruction) + "2:42 style|",
      k(kind::comment) + "3:1 |",
      k(kind::comment) + "3:16 |",
      // After the root's start tag a DOCTYPE line is not the document's, and an XML
      // declaration is an instruction like any other.
      k(kind::instruction) + "5:28 xml|",
      k(kind::comment) + "7:18 |",
  };
  EXPECT_EQ(told(text, markup), expected);
  // Asked for comments alone, the parser tells nothing else.
  const std::vector<std::string> comments = told(text, kind_bit(kind::comment));
  EXPECT_EQ(comments.size(), 5u);
  EXPECT_TRUE(told(text, kind_bit(kind::real_rounded)).empty());
}

TEST(MarkupFindings, TheFirstLineEndTellsHowLinesEnd) {
  const std::string lf = "\n";
  const std::string crlf = "\r\n";
  const auto ends = [](const std::string& text) {
    return told(text, kind_bit(read_event_kind::line_ends));
  };
  const std::string told_lf = k(read_event_kind::line_ends) + "0:0 |\n";
  const std::string told_crlf = k(read_event_kind::line_ends) + "0:0 |\r\n";
  EXPECT_EQ(ends("<a>1</a>"), std::vector<std::string>{});
  EXPECT_EQ(ends("<a>1</a>\n<!-- x -->\r\n"), std::vector<std::string>{told_lf});
  EXPECT_EQ(ends("<a>\r\n<b>1</b>\n</a>"), std::vector<std::string>{told_crlf});
  // The scanner reads in chunks of 8192 bytes: a CR at the end of one and the LF at the
  // start of the next are one line end.
  const std::string split = "<a>" + std::string(8188, ' ') + "\r\n</a>";
  ASSERT_EQ(split.find('\n'), 8192u);
  EXPECT_EQ(ends(split), std::vector<std::string>{told_crlf});
}

TEST(MarkupFindings, NumbersTheWriterWritesAsOthers) {
  using kind = read_event_kind;
  const std::string text =
      "<a><x>1.5, 0.1234567, 1234567, -3.14159265, 1.0000000, 0x7FFFFFFF, 1e999</x>\n"
      "<y>010, 07, 00, 0123456789</y><s>\"1.2345678\"</s></a>";
  const std::vector<std::string> expected = {
      k(kind::real_rounded) + "1:12 x|0.1234567",
      k(kind::real_rounded) + "1:23 x|1234567",
      k(kind::real_rounded) + "1:33 x|3.14159265",
      k(kind::real_rounded) + "1:56 x|0x7FFFFFFF",
      // 07 and 00 read alike in both bases; 0123456789 reads as octal up to its 8.
      k(kind::octal_integer) + "2:4 y|010",
      k(kind::octal_integer) + "2:17 y|0123456789",
  };
  EXPECT_EQ(told(text, kind_bit(kind::real_rounded) | kind_bit(kind::octal_integer)), expected);
}

TEST(MarkupFindings, DoctypeLinesInTheWritersForm) {
  struct row {
    const char* line;
    bool held;
    const char *name, *word, *literal;
  };
  const row rows[] = {
      {"<!DOCTYPE a SYSTEM \"a.dtd\">", true, "a", "SYSTEM", "a.dtd"},
      {"<!DOCTYPE  model PUBLIC \"id\" 'x.dtd' >", true, "model", "PUBLIC \"id\"", "x.dtd"},
      {"<!DOCTYPE a \"x\">", true, "a", "", "x"},
      {"<!DOCTYPE a>", false, "", "", ""},
      {"<!DOCTYPE a [ <!ELEMENT a ANY> ]>", false, "", "", ""},
      {"<!DOCTYPE a SYSTEM 'a\"b'>", false, "", "", ""},
      {"<!DOCTYPEa SYSTEM \"a.dtd\">", false, "", "", ""},
  };
  for (const row& r : rows) {
    const auto parts = doctype_line_parts(r.line);
    ASSERT_EQ(parts.has_value(), r.held) << r.line;
    if (!parts) continue;
    EXPECT_EQ(parts->name, r.name) << r.line;
    EXPECT_EQ(parts->word, r.word) << r.line;
    EXPECT_EQ(parts->literal, r.literal) << r.line;
  }
}

}  // namespace
}  // namespace tavex
