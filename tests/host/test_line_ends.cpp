// Line ends and control bytes in documents read and written through the loaded module. On
// Windows files are written with CR LF line ends and read back with them taken as LF; a
// byte 0x1A is an ordinary byte on every system.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "module_session.hpp"

namespace {

using namespace host_test;
namespace fs = std::filesystem;

#ifdef _WIN32
constexpr const char* line_end = "\r\n";
#else
constexpr const char* line_end = "\n";
#endif

// A text with the line ends of this system in place of each LF.
std::string with_line_ends(const std::string& text) {
  std::string result;
  for (const char c : text) {
    if (c == '\n') {
      result += line_end;
    } else {
      result += c;
    }
  }
  return result;
}

class LineEnds : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    xml_ = make("xml");
  }
  void TearDown() override {
    xml_.reset();
    ModuleTest::TearDown();
  }
  std::string path(const std::string& name) const { return folder_ / name; }
  Ref parse(const std::string& file) {
    Value v = vornel::invoke(xml_, "parse", {text(file)});
    return v.empty() ? Ref() : v.as_handle();
  }
  void emit(const Ref& root, const std::string& file) {
    vornel::invoke(xml_, "emit", {Value::from_handle(root), text(file)});
  }

  tavex_test::scratch_folder folder_{"host-line-ends"};
  Ref xml_;
};

TEST_F(LineEnds, AByte0x1AInAStringOrACommentIsAnOrdinaryByte) {
  const std::string document =
      "<?xml version=\"1.0\"?>\n"
      "<Frame>\n"
      "  <name>\"before\x1A"
      "after\"</name>\n"
      "  <!-- a comment with \x1A inside -->\n"
      "  <positionUnits>\"mm\"</positionUnits>\n"
      "</Frame>\n";
  std::ofstream(path("control.xml"), std::ios::binary) << document;
  Ref frame = parse(path("control.xml"));
  ASSERT_TRUE(frame);
  EXPECT_EQ(get_text(frame, "name"),
            "before\x1A"
            "after");
  // What follows the byte is read too: the document is not cut short at it.
  EXPECT_EQ(get_text(frame, "positionUnits"), "mm");
  emit(frame, path("copy.xml"));
  const std::string copy = file_bytes(path("copy.xml"));
  EXPECT_NE(copy.find(with_line_ends("  <name>\"before\x1A"
                                     "after\"</name>\n")),
            std::string::npos)
      << copy;
}

TEST_F(LineEnds, AMultiLineStringStaysTheSameOverThreeRoundTrips) {
  const std::string name = "first line\nsecond line\n\nlast line";
  Ref frame = make("Frame");
  vornel::set(frame, "name", text(name));
  emit(frame, path("round0.xml"));
  const std::string first = file_bytes(path("round0.xml"));
  EXPECT_NE(first.find(with_line_ends("<name>\"" + name + "\"</name>\n")), std::string::npos)
      << first;
  // Every line end has the system's form; none has a CR more.
  EXPECT_EQ(first.find("\r\r"), std::string::npos);
#ifndef _WIN32
  EXPECT_EQ(first.find('\r'), std::string::npos);
#endif
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    Ref back = parse(path("round" + std::to_string(round - 1) + ".xml"));
    ASSERT_TRUE(back);
    EXPECT_EQ(get_text(back, "name"), name);
    const std::string next = path("round" + std::to_string(round) + ".xml");
    emit(back, next);
    EXPECT_EQ(file_bytes(next), first);
  }
}

TEST_F(LineEnds, ADocumentWithCrLfLineEndsReads) {
  std::ofstream(path("crlf.xml"), std::ios::binary)
      << "<?xml version=\"1.0\"?>\r\n<Frame>\r\n  <name>\"two\r\nlines\"</name>\r\n</Frame>\r\n";
  Ref frame = parse(path("crlf.xml"));
  ASSERT_TRUE(frame);
#ifdef _WIN32
  // As text mode reads it, which is how files written here have always been read.
  EXPECT_EQ(get_text(frame, "name"), "two\nlines");
#else
  // Bytes are what they are; written back, the string is as it was.
  EXPECT_EQ(get_text(frame, "name"), "two\r\nlines");
#endif
}

// emit over a file keeps that file's line ends, LF or CR LF, on every system: a model read,
// changed and written back changes the lines it changes and no others. A CR LF file read
// and written again is the same bytes, a line end inside a string included.
TEST_F(LineEnds, EmitOverAFileKeepsItsLineEnds) {
  const std::string lf =
      "<?xml version=\"1.0\"?>\n<Frame>\n  <name>\"two\nlines\"</name>\n"
      "  <position>1,2,3</position>\n"
      "  <positionOrigin>\"\"</positionOrigin>\n"
      "  <positionReferenceFrame>\"\"</positionReferenceFrame>\n"
      "  <positionUnits>\"\"</positionUnits>\n"
      "  <orientation>0,0,0,0,0,0,0,0,0</orientation>\n"
      "  <orientationType>\"\"</orientationType>\n"
      "  <orientationUnits>\"\"</orientationUnits>\n"
      "  <orientationReferenceFrame>\"\"</orientationReferenceFrame>\n"
      "</Frame>\n";
  const std::string crlf = [&lf] {
    std::string text;
    for (const char c : lf) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return text;
  }();
  for (const std::string* text : {&lf, &crlf}) {
    SCOPED_TRACE(text == &lf ? "LF" : "CR LF");
    std::ofstream(path("kept.xml"), std::ios::binary) << *text;
    Ref frame = parse(path("kept.xml"));
    ASSERT_TRUE(frame);
    emit(frame, path("kept.xml"));
    EXPECT_EQ(file_bytes(path("kept.xml")), *text);
  }
}

}  // namespace
