// The line ends the writer gives a text written with LF: kept from the file replaced, the
// system's for a new one, or as chosen; and CR LF given part by part, whatever the parts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "files/file_replacement.hpp"
#include "files/line_ends.hpp"
#include "support/scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using tavex::line_end_choice;
using tavex::line_end_form;

#ifdef _WIN32
constexpr bool system_crlf = true;
#else
constexpr bool system_crlf = false;
#endif

class LineEnds : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return folder_ / name; }
  static void write(const std::string& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }
  static std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  tavex_test::scratch_folder folder_{"line-ends"};
};

TEST_F(LineEnds, TheFirstLineEndOfAFileTellsItsLineEnds) {
  struct seen {
    std::string text;
    std::optional<line_end_form> ends;
  };
  const std::string long_line(200000, 'x');  // the first line end beyond the first block
  const seen cases[] = {
      {"a\nb\r\n", line_end_form::lf},
      {"a\r\nb\n", line_end_form::crlf},
      {"\n", line_end_form::lf},
      {"\r\n", line_end_form::crlf},
      {"no line end", std::nullopt},
      {"", std::nullopt},
      {long_line + "\r\n", line_end_form::crlf},
      {std::string(65535, 'x') + "\r\n", line_end_form::crlf},  // CR and LF in two blocks
  };
  for (const seen& c : cases) {
    write(path("f"), c.text);
    EXPECT_EQ(tavex::line_ends_of_file(path("f")), c.ends) << c.text.substr(0, 20);
    EXPECT_EQ(tavex::line_ends_in(c.text), c.ends) << c.text.substr(0, 20);
  }
  EXPECT_EQ(tavex::line_ends_of_file(path("missing")), std::nullopt);
}

TEST_F(LineEnds, CrLfIsGivenAcrossPartsAsToTheWholeText) {
  const std::string text = "a\nb\n\nc\rd\n";
  std::string whole;
  tavex::crlf_encoder once;
  once.encode(text, whole);
  EXPECT_EQ(whole, "a\r\nb\r\n\r\nc\rd\r\n");
  // Cut at every place: the same bytes.
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    tavex::crlf_encoder parts;
    std::string first, second;
    parts.encode(std::string_view(text).substr(0, cut), first);
    parts.encode(std::string_view(text).substr(cut), second);
    EXPECT_EQ(first + second, whole) << cut;
  }
  // A CR LF of the text's own: Windows reads it as LF and so gives it a CR more; elsewhere
  // it is read as it stands and written so, split between parts or not.
  const std::string own = system_crlf ? "x\r\r\ny\r\n" : "x\r\ny\r\n";
  for (std::size_t cut = 0; cut <= 4; ++cut) {
    tavex::crlf_encoder parts;
    std::string first, second;
    parts.encode(std::string_view("x\r\ny\n").substr(0, cut), first);
    parts.encode(std::string_view("x\r\ny\n").substr(cut), second);
    EXPECT_EQ(first + second, own) << cut;
  }
}

TEST_F(LineEnds, AReplacementKeepsTheOldFilesLineEndsOrTakesThoseChosen) {
  struct replaced {
    const char* what;
    const char* old_text;  // null: no file there
    line_end_choice choice;
    bool crlf;
  };
  const replaced cases[] = {
      {"LF kept", "old\n", line_end_choice::keep, false},
      {"CR LF kept", "old\r\n", line_end_choice::keep, true},
      {"none to keep", "old", line_end_choice::keep, system_crlf},
      {"new file", nullptr, line_end_choice::keep, system_crlf},
      {"the system's", "old\n", line_end_choice::system, system_crlf},
      {"LF chosen", "old\r\n", line_end_choice::lf, false},
      {"CR LF chosen", "old\n", line_end_choice::crlf, true},
  };
  for (const replaced& c : cases) {
    const std::string file = path("model.xml");
    fs::remove(file);
    if (c.old_text != nullptr) write(file, c.old_text);
    tavex::write_policy policy;
    policy.ends = c.choice;
    const tavex::write_status status =
        tavex::replace_file(file, "<a>\n  <b>1</b>\n</a>\n", tavex::system_files(), policy);
    ASSERT_TRUE(status.ok()) << c.what << ": " << status.reason;
    EXPECT_EQ(read(file), c.crlf ? "<a>\r\n  <b>1</b>\r\n</a>\r\n" : "<a>\n  <b>1</b>\n</a>\n")
        << c.what;
  }
}

}  // namespace
