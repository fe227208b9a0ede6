// What set, convert, add and remove keep of the file they rewrite: its DOCTYPE line and its
// line ends; what
// they cannot keep (comments, processing instructions) is counted on standard error; and an
// edit that would cut joint connections is refused unless forced.
#include <cstdio>

#include "tool_runner.hpp"

namespace tool_test {
namespace {

const std::string declaration = "<?xml version=\"1.0\"?>\n";

// examples/minimal.xml with the markup lines given put after the XML declaration.
std::string minimal_with(const std::string& lines) {
  std::string text = read_file(example("minimal.xml"));
  return declaration + lines + text.substr(declaration.size());
}

std::string second_line(const std::string& text) {
  const std::vector<std::string> all = lines(text);
  return all.size() > 1 ? all[1] : std::string();
}

TEST(Rewrite, RewritesKeepTheDoctypeInTheWritersForm) {
  struct doctype_case {
    const char* line;     // in the file
    const char* written;  // second line of the written file; null: not written
  };
  const doctype_case cases[] = {
      {"<!DOCTYPE KinovarXMLFile SYSTEM \"kinovar.dtd\" >",
       "<!DOCTYPE KinovarXMLFile SYSTEM \"kinovar.dtd\" >"},
      {"<!DOCTYPE KinovarXMLFile SYSTEM \"kinovar.dtd\">",
       "<!DOCTYPE KinovarXMLFile SYSTEM \"kinovar.dtd\" >"},
      {"<!DOCTYPE  KinovarXMLFile\tPUBLIC \"-//T//DTD K//EN\" 'k.dtd'>",
       "<!DOCTYPE KinovarXMLFile PUBLIC \"-//T//DTD K//EN\" \"k.dtd\" >"},
      {"<!DOCTYPE KinovarXMLFile SYSTEM \"a.dtd\"> <!-- and a note -->",
       "<!DOCTYPE KinovarXMLFile SYSTEM \"a.dtd\" >"},
      // Beyond the writer's form, which always ends in a quoted literal.
      {"<!DOCTYPE KinovarXMLFile>", nullptr},
      {"<!DOCTYPE KinovarXMLFile [ <!ELEMENT KinovarXMLFile ANY> ]>", nullptr},
  };
  scratch_folder scratch;
  const std::string file = scratch / "doc.xml";
  const std::string copy = scratch / "copy.xml";
  for (const doctype_case& c : cases) {
    write_file(file, minimal_with(std::string(c.line) + "\n"));
    const result converted = run({"convert", file, "-o", copy});
    const result set = run({"set", file, "modelName=\"changed\""});
    for (const result* r : {&converted, &set}) {
      EXPECT_EQ(r->status, 0) << c.line << "\n" << r->err;
      EXPECT_EQ(contains(r->err, "does not have the DOCTYPE line of " + file + ", " + c.line),
                c.written == nullptr)
          << c.line << "\n"
          << r->err;
    }
    for (const std::string& written : {read_file(copy), read_file(file)}) {
      EXPECT_EQ(second_line(written), c.written != nullptr ? c.written : "<KinovarXMLFile>")
          << c.line;
    }
    EXPECT_TRUE(contains(read_file(file), "<modelName>\"changed\"</modelName>"));
  }
  // Every command that rewrites a file keeps it.
  const std::string line = "<!DOCTYPE KinovarXMLFile SYSTEM \"kinovar.dtd\" >";
  write_file(file, minimal_with(line + "\n"));
  for (const std::vector<std::string>& edit :
       {std::vector<std::string>{"add", file, "subsystem.bodies", "name=\"extra\""},
        std::vector<std::string>{"remove", file, "subsystem.bodies[\"extra\"]"}}) {
    const result r = run(edit);
    EXPECT_EQ(r.status, 0) << edit[0] << ": " << r.err;
    EXPECT_EQ(second_line(read_file(file)), line) << edit[0];
  }
  // A document without one gets none, without a word; --doctype gives convert another.
  write_file(file, read_file(example("minimal.xml")));
  const result plain = run({"set", file, "modelName=\"changed\""});
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(second_line(read_file(file)), "<KinovarXMLFile>");
  write_file(file, minimal_with("<!DOCTYPE KinovarXMLFile SYSTEM \"old.dtd\" >\n"));
  EXPECT_EQ(run({"convert", file, "--doctype", "K", "W", "new.dtd", "-o", copy}).status, 0);
  EXPECT_EQ(second_line(read_file(copy)), "<!DOCTYPE K W \"new.dtd\" >");
}

TEST(Rewrite, TheCommentsTheWrittenFileNoLongerHasAreCountedOnce) {
  scratch_folder scratch;
  const std::string file = scratch / "doc.xml";
  std::string text = minimal_with("<!-- made by hand -->\n<?stylesheet href=\"k.css\"?>\n");
  // One more inside, two on one line, and a text that only looks like one.
  const std::string body = "        <Body>\n";
  text.insert(text.find(body), "        <!-- the bob --><!-- heavy -->\n");
  const std::string look_alike = "\"tavex examples\"";
  text.replace(text.find(look_alike), look_alike.size(), "\"<!-- not a comment -->\"");
  write_file(file, text);
  const std::string copy = scratch / "copy.xml";
  const result converted = run({"convert", file, "-o", copy});
  EXPECT_EQ(converted.status, 0) << converted.err;
  EXPECT_EQ(converted.err, "tavex: warning: " + copy + " no longer has the 3 comments and 1 " +
                               "processing instruction of " + file + ": the writer keeps none\n");
  const result set = run({"set", file, "modelName=\"changed\""});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.err, "tavex: warning: " + file + " no longer has the 3 comments and 1 " +
                         "processing instruction of " + file + ": the writer keeps none\n");
  EXPECT_TRUE(contains(read_file(file), "\"<!-- not a comment -->\""));
  // The file written has none, and so nothing more is said.
  const result again = run({"set", file, "modelName=\"again\""});
  EXPECT_EQ(again.err, "");
}

// A text with CR LF in place of each LF, and one with each CR LF made LF.
std::string with_crlf(const std::string& text) {
  std::string out;
  for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}
std::string lf_only(std::string text) {
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
    text.erase(at, 1);
  }
  return text;
}
// Whether the text has lines and each ends in CR LF (crlf) or in a lone LF (not crlf).
bool every_line_ends(const std::string& text, bool crlf) {
  std::size_t count = 0;
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
    if ((at > 0 && text[at - 1] == '\r') != crlf) return false;
    ++count;
  }
  return count > 0;
}
// How many lines differ between two texts of as many lines; -1 when their counts differ.
int lines_changed(const std::string& a, const std::string& b) {
  const std::vector<std::string> la = lines(a), lb = lines(b);
  if (la.size() != lb.size()) return -1;
  int changed = 0;
  for (std::size_t i = 0; i < la.size(); ++i) changed += la[i] != lb[i] ? 1 : 0;
  return changed;
}

// An LF file stays LF and a CR LF file CR LF, whatever the system's own line ends: an edit
// changes the lines it changes and no others.
TEST(Rewrite, EditsKeepTheLineEndsOfTheFileTheyRead) {
  const std::string lf = read_file(example("fourbar.xml"));
  struct edit {
    const char* what;
    std::vector<std::string> arguments;  // FILE stands for the file
    int lines_changed;                   // -1: lines are added or taken out
  };
  const edit edits[] = {
      {"set", {"set", "FILE", "subsystem.bodies[\"crank\"].mass=0.15"}, 1},
      {"add", {"add", "FILE", "subsystem.bodies", "name=\"arm\""}, -1},
      {"remove", {"remove", "FILE", "subsystem.joints[\"rocker_pivot\"]"}, -1},
      {"convert", {"convert", "FILE", "-o", "FILE"}, 0},
  };
  scratch_folder scratch;
  const std::string file = scratch / "model.xml";
  for (const edit& e : edits) {
    std::string edited_lf;
    for (const bool crlf : {false, true}) {
      SCOPED_TRACE(std::string(e.what) + (crlf ? ", CR LF" : ", LF"));
      const std::string before = crlf ? with_crlf(lf) : lf;
      write_file(file, before);
      std::vector<std::string> arguments = e.arguments;
      for (std::string& a : arguments) a = a == "FILE" ? file : a;
      const result r = run(arguments);
      ASSERT_EQ(r.status, 0) << r.err;
      const std::string after = file_bytes(file);
      EXPECT_TRUE(every_line_ends(after, crlf));
      if (e.lines_changed >= 0) {
        EXPECT_EQ(lines_changed(lf_only(before), lf_only(after)), e.lines_changed);
      }
      // The same edit on either file gives the same document, line ends aside.
      if (!crlf) {
        edited_lf = after;
      } else {
        EXPECT_EQ(lf_only(after), edited_lf);
      }
    }
  }
}

// A document written elsewhere (-o OUT, standard output) takes the line ends of the file it
// was read from, also over a file that had others; one made from nothing the system's.
TEST(Rewrite, AFileWrittenElsewhereTakesTheLineEndsOfTheFileRead) {
  const std::string lf = read_file(example("minimal.xml"));
  scratch_folder scratch;
  const std::string in = scratch / "in.xml", out = scratch / "out.xml";
  for (const bool crlf : {false, true}) {
    SCOPED_TRACE(crlf ? "read CR LF" : "read LF");
    write_file(in, crlf ? with_crlf(lf) : lf);
    for (const bool out_before : {false, true}) {
      std::remove(out.c_str());
      if (out_before) write_file(out, crlf ? lf : with_crlf(lf));  // the other line ends
      ASSERT_EQ(run({"convert", in, "-o", out}).status, 0);
      EXPECT_TRUE(every_line_ends(file_bytes(out), crlf)) << out_before;
    }
    run_options to_file;
    to_file.output_path = scratch / "stdout";
    const result to_output = run({"set", in, "-o", "-", "modelName=\"m\""}, to_file);
    ASSERT_EQ(to_output.status, 0) << to_output.err;
    EXPECT_TRUE(every_line_ends(file_bytes(to_file.output_path), crlf));
  }
#ifdef _WIN32
  const bool system_crlf = true;
#else
  const bool system_crlf = false;
#endif
  write_file(out, system_crlf ? lf : with_crlf(lf));
  ASSERT_EQ(run({"new", "--force", "-o", out}).status, 0);
  EXPECT_TRUE(every_line_ends(file_bytes(out), system_crlf));
}

class CutConnections : public ::testing::Test {
 protected:
  void SetUp() override { write_file(file_, read_file(example("robot_arm.xml"))); }
  scratch_folder scratch_;
  const std::string file_ = scratch_ / "robot_arm.xml";
  const std::string out_ = scratch_ / "as.xml";
  // The ground's frame, which the waist joint's base is connected to, replaced by a copy
  // of another frame.
  const std::string replace_frame_ = "subsystem.grounds[0].frame=subsystem.bodies[0].frames[1]";
  const std::string base_ = "subsystem.joints[\"waist\"].base";
  const std::string old_target_ = "subsystem.grounds[\"mount\"].frame";
};

TEST_F(CutConnections, AnEditThatCutsAConnectionIsRefused) {
  const std::string before = read_file(file_);
  const result r = run({"set", file_, replace_frame_, "-o", out_});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tavex: " + out_ +
                       " is not written: 1 joint side is connected to an object no longer part "
                       "of the document, and would be written unconnected:\n  " +
                       base_ + " (connected to " + old_target_ +
                       ")\n--force writes the document with these sides unconnected\n");
  EXPECT_FALSE(std::filesystem::exists(out_));
  EXPECT_EQ(run({"set", file_, replace_frame_}).status, 1);
  EXPECT_EQ(read_file(file_), before);
}

TEST_F(CutConnections, ForceWritesAndNamesEverySideCut) {
  const result r = run({"set", file_, replace_frame_, "-o", out_, "--force"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "tavex: warning: " + base_ + " loses its connection to " + old_target_ +
                       ", which is no longer part of the document; " + out_ +
                       " has the side unconnected\n");
  EXPECT_EQ(run({"get", out_, "subsystem.joints[0].base.connection"}).out, "none\n");

  // A copy of the whole top subsystem over itself: every side in the copy still holds its
  // target in the old one.
  const result all = run({"set", file_, "subsystem=subsystem", "-o", out_});
  EXPECT_EQ(all.status, 1);
  EXPECT_TRUE(contains(all.err, "10 joint sides are connected")) << all.err;
  for (const char* side : {"subsystem.joints[\"shoulder\"].follower (connected to "
                           "subsystem.subsystems[\"arm\"].connectionPorts[\"shoulder_port\"]."
                           "outside)",
                           "subsystem.subsystems[\"arm\"].joints[\"tool_mount\"].follower"}) {
    EXPECT_TRUE(contains(all.err, side)) << side << "\n" << all.err;
  }
}

TEST_F(CutConnections, AConnectionMovedElsewhereInTheDocumentIsNoCut) {
  const result r =
      run({"set", file_, "subsystem.joints[0].base.connection=subsystem.bodies[0].frames[1]"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(run({"get", file_, "subsystem.joints[0].base.connection"}).out,
            "subsystem.bodies[\"turret\"].frames[\"top\"]\n");
}

}  // namespace
}  // namespace tool_test
