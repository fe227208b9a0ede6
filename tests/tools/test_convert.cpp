// tavex convert: the bytes written are exactly what the module's emit writes.
#include "runtime/runtime.hpp"
#include "support/ref_renumber.hpp"
#include "tool_runner.hpp"

namespace tool_test {
namespace {

using vornel::Value;

// What the module itself writes for a file it reads, through the host's runtime.
std::string emitted(const std::string& input, const std::string& output,
                    const std::vector<std::string>& doctype = {}) {
  vornel::load_module(module_file);
  const vornel::Ref xml = vornel::create(vornel::find_class("tavex", "xml"));
  const Value root = vornel::invoke(xml, "parse", {Value::from_text(input)});
  EXPECT_FALSE(root.empty()) << input;
  std::vector<Value> args{root, Value::from_text(output)};
  for (const std::string& part : doctype) args.push_back(Value::from_text(part));
  vornel::invoke(xml, "emit", args);
  return read_file(output);
}

TEST(Convert, WritesExactlyWhatEmitWrites) {
  scratch_folder scratch;
  for (const char* name : {"fourbar.xml", "robot_arm.xml", "minimal.xml"}) {
    // The bytes, but for the ref numbers: they follow the shared objects' addresses, which
    // another process (as on Windows) may lay out otherwise.
    using tavex_test::renumber_refs;
    const std::string expected = renumber_refs(emitted(example(name), scratch / "emitted.xml"));
    ASSERT_FALSE(expected.empty());
    const std::string out = scratch / name;
    const result r = run({"convert", example(name), "-o", out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(renumber_refs(read_file(out)), expected) << name;
    // To standard output, the same bytes; converting the result again changes nothing.
    EXPECT_EQ(renumber_refs(run({"convert", example(name)}).out), expected) << name;
    EXPECT_EQ(renumber_refs(run({"convert", out, "-o", "-"}).out), expected) << name;
    // And it reads back as the same model.
    EXPECT_EQ(run({"show", "--json", out}).out, run({"show", "--json", example(name)}).out);
  }
}

TEST(Convert, WritesTheDoctypeLineAsEmitDoes) {
  scratch_folder scratch;
  const std::vector<std::string> parts{"KinovarXMLFile", "SYSTEM", "kinovar.dtd"};
  const std::string expected = emitted(example("fourbar.xml"), scratch / "emitted.xml", parts);
  const result r = run({"convert", example("fourbar.xml"), "--doctype", parts[0], parts[1],
                        parts[2], "-o", scratch / "out.xml"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(tavex_test::renumber_refs(read_file(scratch / "out.xml")),
            tavex_test::renumber_refs(expected));
  EXPECT_EQ(lines(expected).at(1), "<!DOCTYPE KinovarXMLFile SYSTEM \"kinovar.dtd\" >");
}

TEST(Convert, RefusesWithoutTouchingTheOutput) {
  scratch_folder scratch;
  const std::string out = scratch / "out.xml";
  write_file(out, "previous contents");
  write_file(scratch / "truncated.xml", read_file(example("minimal.xml")).substr(0, 200));
  struct refused {
    std::vector<std::string> args;
    const char* says;
  };
  const refused cases[] = {
      {{"convert", scratch / "truncated.xml", "-o", out}, "truncated.xml:"},
      {{"convert", scratch / "missing.xml", "-o", out}, "cannot open"},
      // The module refuses a DOCTYPE line that would not read back.
      {{"convert", example("minimal.xml"), "--doctype", "a\nb", "W", "L", "-o", out},
       "the DOCTYPE name holds a line end"},
      {{"convert", example("minimal.xml"), "--doctype", "N", "W", "say \"x\"", "-o", out},
       "the DOCTYPE literal holds a double quote"},
  };
  for (const refused& c : cases) {
    const result r = run(c.args);
    EXPECT_EQ(r.status, 1) << c.says;
    EXPECT_TRUE(contains(r.err, c.says)) << r.err;
    EXPECT_EQ(read_file(out), "previous contents");
  }
  const result no_folder = run({"convert", example("minimal.xml"), "-o", scratch / "a/b.xml"});
  EXPECT_EQ(no_folder.status, 1);
  EXPECT_TRUE(contains(no_folder.err, "No such file or directory")) << no_folder.err;
  const result full = run({"convert", example("minimal.xml")}, stdout_to("/dev/full"));
  EXPECT_EQ(full.status, 1);
  EXPECT_TRUE(contains(full.err, "cannot write to standard output")) << full.err;
}

TEST(Convert, SaysOnceHowManyRealsItWritesRounded) {
  scratch_folder scratch;
  write_file(scratch / "m.xml",
             "<KinovarXMLFile><subsystem><Subsystem><id>0.1234567</id><bodies><Body><mass>"
             "1234567</mass><inertia>1,2.000000,3.0000001,-0.5e-7,012345670</inertia></Body>"
             "</bodies></Subsystem></subsystem></KinovarXMLFile>");
  const result r = run({"convert", scratch / "m.xml", "-o", scratch / "out.xml"});
  EXPECT_EQ(r.status, 0);
  // 0.1234567, 1234567, 3.0000001 and the octal 2739128; 2.000000 and -0.5e-7 are kept.
  EXPECT_EQ(r.err,
            "tavex: warning: the written file holds 4 reals rounded to six significant "
            "digits\n");
  const result again = run({"convert", scratch / "out.xml", "-o", scratch / "again.xml"});
  EXPECT_EQ(again.err, "");
}

// Shared objects are numbered in the order the document defines them, however many there
// are: the tool reads on a thread of its own, whose memory may lie anywhere, and a large
// model's objects fill many blocks. Numbered otherwise, every ref of a model read and
// written again would change.
TEST(Convert, NumbersSharedObjectsInDocumentOrderInALargeModel) {
#ifdef _WIN32
  GTEST_SKIP() << "objects are not laid out in reading order on Windows: the numbers are "
                  "consistent but follow the heap";
#endif
  scratch_folder scratch;
  constexpr int frames = 3000;
  std::string text = "<KinovarXMLFile><subsystem><Subsystem><bodies><Body><frames>";
  for (int i = 1; i <= frames; ++i) {
    text += "<Frame ref = \"" + std::to_string(i) + "\"><name>\"F" + std::to_string(i) +
            "\"</name></Frame>";
  }
  text += "</frames></Body></bodies><joints>";
  for (int i = 1; i <= frames; ++i) {
    text += "<SimpleJoint><base><JointSide><connection><Frame ref = \"" + std::to_string(i) +
            "\"></Frame></connection></JointSide></base></SimpleJoint>";
  }
  text += "</joints></Subsystem></subsystem></KinovarXMLFile>\n";
  const std::string in = scratch / "in.xml";
  write_file(in, text);
  const result r = run({"convert", in, "-o", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Each frame's full element, in text order, carries the next number.
  int expected = 0, misplaced = 0;
  for (const std::string& line : lines(r.out)) {
    const std::size_t at = line.find("<Frame ref = \"");
    if (at == std::string::npos || line.find("</Frame>") != std::string::npos) continue;
    ++expected;
    if (line.substr(at) != "<Frame ref = \"" + std::to_string(expected) + "\">") ++misplaced;
  }
  EXPECT_EQ(expected, frames);
  EXPECT_EQ(misplaced, 0);
}

}  // namespace
}  // namespace tool_test
