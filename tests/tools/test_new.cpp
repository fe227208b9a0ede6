// tavex new: a valid document to start from, never written over an existing file unasked.
#include "tool_runner.hpp"

namespace tool_test {
namespace {

TEST(New, WritesAValidDocumentWithATopSubsystemAndOneGround) {
  const result r = run({"new"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("<?xml version=\"1.0\"?>\n<KinovarXMLFile>\n", 0), 0u);
  // The new document goes straight back in through standard input, so the tool's own strict check
  // has to accept what it wrote.
  EXPECT_EQ(run({"check", "--strict", "-"}, stdin_text(r.out)).status, 0);
  const result shown = run({"show", "-"}, stdin_text(r.out));
  EXPECT_TRUE(contains(shown.out,
                       "  subsystem: Subsystem \"model\"\n"
                       "    grounds[0]: Ground \"ground\"\n"))
      << shown.out;
  // root, formatVersion, createdUsing, modelName, subsystem, ground
  EXPECT_EQ(lines(shown.out).size(), 6u) << shown.out;
  // Together with the exact line count above, this leaves no room for a property that the test
  // does not know of.
  EXPECT_TRUE(contains(shown.out, "  formatVersion: \"1.0\"\n")) << shown.out;
  // The ground's frame is named and not turned.
  scratch_folder scratch;
  write_file(scratch / "m.xml", r.out);
  // The values come back one to a line in the order of the paths, so a single comparison covers
  // all three. The nine numbers are the identity matrix.
  const result frame =
      run({"get", scratch / "m.xml", "subsystem.grounds[0].frame.name",
           "subsystem.grounds[0].frame.orientation", "subsystem.grounds[0].frame.orientationType"});
  EXPECT_EQ(frame.out, "\"world\"\n1, 0, 0, 0, 1, 0, 0, 0, 1\n\"3x3 Transform\"\n");
}

TEST(New, LeavesAnExistingFileAloneUnlessForced) {
  scratch_folder scratch;
  const std::string file = scratch / "model.xml";
  ASSERT_EQ(run({"new", "-o", file}).status, 0);
  const std::string made = read_file(file);
  // Writing to a file and printing give the same text, so the saved copy can stand for a fresh
  // document below.
  EXPECT_EQ(made, run({"new"}).out);
  // Other contents are needed here: over an identical document, a wrongful rewrite would go
  // unnoticed.
  write_file(file, "mine");
  const result refused = run({"new", "-o", file});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(contains(refused.err, "exists; --force replaces it")) << refused.err;
  EXPECT_EQ(read_file(file), "mine");
  EXPECT_EQ(run({"new", "--force", "-o", file}).status, 0);
  // Forcing replaces the whole file, with nothing of the old text left.
  EXPECT_EQ(read_file(file), made);
}

}  // namespace
}  // namespace tool_test
