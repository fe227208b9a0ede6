// What a packed document parsed for a linter keeps besides its elements: where each element
// stands, notes on what its text shows that the packed form does not, and marks of where
// some lines start.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "xml/parser.hpp"

namespace tavex {
namespace {

std::unique_ptr<packed_document> parsed(const std::string& text, bool keep_places = true) {
  std::istringstream in(text);
  std::unique_ptr<packed_document> document = parse_packed_document(in, nullptr, keep_places);
  EXPECT_NE(document, nullptr) << text;
  return document;
}

std::string place(element_place at) {
  return std::to_string(at.line) + ":" + std::to_string(at.column);
}

TEST(ElementPlaces, EachElementHasThePlaceOfItsStartTagBesideItsSiblings) {
  const auto document =
      parsed("<A>\n  <b>1</b><c ref=\"4\">\n    <d></d>\n  </c>\n\t<e>\"x\"</e></A>");
  const packed_element& root = *document->root();
  EXPECT_EQ(place(document->root_place()), "1:1");
  ASSERT_EQ(root.count, 3u);
  EXPECT_EQ(place(document->place_of(root, 0)), "2:3");
  EXPECT_EQ(place(document->place_of(root, 1)), "2:11");
  EXPECT_EQ(place(document->place_of(root, 2)), "5:2");
  // The places lie behind the children: the ref number in front of them stays readable.
  const packed_element& c = root.children()[1];
  EXPECT_EQ(c.ref_number(), 4);
  EXPECT_EQ(place(document->place_of(c, 0)), "3:5");
  EXPECT_TRUE(document->notes().empty());
}

TEST(ElementPlaces, NotesTellWhatTheTextShowsByElementInTheOrderOfTheText) {
  const auto document = parsed(
      "<A x=\"1\">\n<b ref=\"1\" ref=\"2\">010, 1.2345678, -0x1f, -1.0000004</b>\n"
      "<c/ ><d>012</d></C>\n</A>");
  std::vector<std::string> notes;
  for (const text_note& n : document->notes()) {
    notes.push_back(place(n.element) + " " + place(n.at) + " " +
                    std::to_string(static_cast<int>(n.kind)) + " " + n.text + " " +
                    std::to_string(n.value));
  }
  using k = text_note_kind;
  auto note = [](const char* element, const char* at, k kind, const char* text, double value) {
    return std::string(element) + " " + at + " " + std::to_string(static_cast<int>(kind)) + " " +
           text + " " + std::to_string(value);
  };
  const std::vector<std::string> expected = {
      note("1:1", "1:4", k::attribute, "x", 0),
      note("2:1", "2:12", k::second_ref, "ref", 0),
      // 010 reads as 8; 1.2345678 has more digits than the writer's six, -1.0000004 too,
      // and keeps its sign; -0x1f is written back as the same number.
      note("2:1", "2:20", k::octal, "010", 8),
      note("2:1", "2:25", k::rounded, "1.2345678", 1.2345678),
      note("2:1", "2:44", k::rounded, "-1.0000004", -1.0000004),
      note("3:1", "3:1", k::self_closing, "c", 0),
      // The end tag </C> closes <c>, the element the self-closing tag opened.
      note("3:1", "3:18", k::end_tag_differs, "C", 0),
      note("3:6", "3:9", k::octal, "012", 10),
  };
  EXPECT_EQ(notes, expected);
}

TEST(ElementPlaces, LinesAreMarkedAFewDozenApartAndOnlyWhenAsked) {
  std::string text = "<A>\n";
  for (int i = 0; i < 200; ++i) text += "<b>" + std::to_string(i) + "</b>\n";
  text += "</A>\n";
  const auto document = parsed(text);
  const auto& marks = document->line_marks();
  ASSERT_GE(marks.size(), 3u);
  for (const packed_document::line_mark& m : marks) {
    // Each mark is where its line starts.
    ASSERT_LT(m.offset, text.size());
    EXPECT_TRUE(m.offset == 0 || text[m.offset - 1] == '\n') << m.line;
    std::size_t line = 1;
    for (std::size_t i = 0; i < m.offset; ++i) line += text[i] == '\n' ? 1 : 0;
    EXPECT_EQ(line, m.line);
  }
  for (std::size_t i = 1; i < marks.size(); ++i) {
    EXPECT_GT(marks[i].line, marks[i - 1].line);
    EXPECT_LE(marks[i].line - marks[i - 1].line, 100u);
  }
  const auto plain = parsed(text, false);
  EXPECT_FALSE(plain->keeps_places());
  EXPECT_TRUE(plain->line_marks().empty());
}

TEST(ElementPlaces, AFailedParseNamesTheFirstSelfClosingTagBeforeTheFailure) {
  std::istringstream in("<A>\n  <b x=\"1\" />\n  <c></c>\n</A>\n");
  parse_diagnostic why;
  EXPECT_EQ(parse_document(in, &why), nullptr);
  EXPECT_EQ(why.self_closing_line, 2);
  EXPECT_EQ(why.self_closing_column, 3);
  EXPECT_EQ(why.self_closing_name, "b");
}

}  // namespace
}  // namespace tavex
