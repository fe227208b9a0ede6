// tavex diff: two models compared as object trees, and as git's diff driver.
#include <cstdlib>

#include "json_value.hpp"
#include "tool_runner.hpp"

namespace tool_test {
namespace {

// The four-bar linkage with its text changed but not its model: the bodies in another
// order, other ref numbers, a child moved, a real written with more digits than it keeps.
std::string same_model_rewritten() {
  // The edits below find their places by exact text, indentation included, so a change to the
  // example's layout must be followed here.
  std::string text = read_file(example("fourbar.xml"));
  // Removes the text from the first `from` through the end of the next `to` and returns it. If
  // `from` is absent, begin is npos and substr throws, so the test stops there.
  auto cut = [&](const std::string& from, const std::string& to) {
    const std::size_t begin = text.find(from);
    const std::size_t end = text.find(to, begin) + to.size();
    std::string part = text.substr(begin, end - begin);
    text.erase(begin, end - begin);
    return part;
  };
  const std::string crank = cut("        <Body>\n          <name>\"crank\"", "</Body>\n");
  // The place is searched for only after the cut, so the crank body lands last in the list.
  text.insert(text.find("      </bodies>"), crank);
  // Ref numbers reversed: 1 becomes 7, 7 becomes 1.
  for (int ref = 1; ref <= 7; ++ref) {
    // The spaces around the equals sign keep replaced numbers apart from waiting ones: 1 becomes
    // ref="7" and is not matched again when the loop reaches 7. They also end the inner loop for
    // 4, which maps to itself and would otherwise be found at the same place forever.
    const std::string from = "ref = \"" + std::to_string(ref) + "\"";
    const std::string to = "ref=\"" + std::to_string(8 - ref) + "\"";
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
      text.replace(at, from.size(), to);
    }
  }
  const std::string status = cut("      <status>\"assembled\"</status>\n", "\n");
  text.insert(text.find("      <id>1</id>"), status);
  // 17 is the length of <mass>0.22</mass>. At six significant digits 0.2200001 is 0.220000, so the
  // two masses count as equal.
  text.replace(text.find("<mass>0.22</mass>"), 17, "<mass>0.2200001</mass>");
  return text;
}

TEST(Diff, SameModelWrittenOtherwiseIsEqual) {
  scratch_folder scratch;
  write_file(scratch / "b.xml", same_model_rewritten());
  const result r = run({"diff", example("fourbar.xml"), scratch / "b.xml"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST(Diff, PrintsEachDifferenceWithItsPathAndValues) {
  scratch_folder scratch;
  const std::string b = scratch / "b.xml";
  write_file(b, read_file(example("fourbar.xml")));
  // The rename comes last because the assignment before it still looks the body up as "rocker".
  // The connection holds the frame itself, so the diff shows it under "lever".
  ASSERT_EQ(run({"set", b, "subsystem.bodies[\"crank\"].mass=0.15",
                 "subsystem.bodies[\"coupler\"].frames[1].position=0.25, 0.21, 0",
                 "subsystem.joints[0].base.connection=subsystem.bodies[\"rocker\"].frames[0]",
                 "subsystem.bodies[\"rocker\"].name=\"lever\""})
                .status,
            0);
  const result r = run({"diff", example("fourbar.xml"), b});
  EXPECT_EQ(r.status, 1) << r.err;
  // Bodies are paired by name, so a rename shows as one removed and one added rather than as a
  // changed name. Paths prefer names too: the frames[1] set above is reported as frames["CS2"].
  EXPECT_EQ(r.out,
            "subsystem.bodies[\"crank\"].mass: 0.12 -> 0.15\n"
            "subsystem.bodies[\"coupler\"].frames[\"CS2\"].position: 0.25, 0.2, 0 -> 0.25, "
            "0.21, 0\n"
            "subsystem.bodies[\"rocker\"]: removed (Body)\n"
            "subsystem.bodies[\"lever\"]: added (Body)\n"
            "subsystem.joints[\"crank_pivot\"].base.connection: subsystem.grounds[\"ground\"]."
            "frame -> subsystem.bodies[\"lever\"].frames[\"CS1\"]\n"
            // The renamed body's frames are others' to the joints that connect to them.
            "subsystem.joints[\"coupler_rocker\"].follower.connection: subsystem.bodies[\"rocker\"]"
            ".frames[\"CS1\"] -> subsystem.bodies[\"lever\"].frames[\"CS1\"]\n"
            "subsystem.joints[\"rocker_pivot\"].base.connection: subsystem.bodies[\"rocker\"]"
            ".frames[\"CS2\"] -> subsystem.bodies[\"lever\"].frames[\"CS2\"]\n");
  const result as_json = run({"diff", "--json", example("fourbar.xml"), b});
  EXPECT_EQ(as_json.status, 1);
  const json doc = parse_json(as_json.out);
  // One entry for each line of the text form, in the same order, so index 3 is the added lever.
  // The assertion stops the test before a short array is indexed.
  ASSERT_EQ(doc.array().size(), 7u);
  EXPECT_EQ(doc[0]["path"].text(), "subsystem.bodies[\"crank\"].mass");
  EXPECT_EQ(doc[0]["change"].text(), "changed");
  EXPECT_EQ(doc[0]["old"].text(), "0.12");
  EXPECT_EQ(doc[0]["new"].text(), "0.15");
  EXPECT_EQ(doc[3]["change"].text(), "added");
  // An added object has no old value, which JSON gives as null.
  EXPECT_TRUE(doc[3]["old"].is_null());
}

TEST(Diff, MatchesByPositionWhereNamesDoNotChoose) {
  // Two frames named alike: matched in their order; a third, unnamed, is added.
  scratch_folder scratch;
  auto model = [](const std::string& frames) {
    return "<KinovarXMLFile><subsystem><Subsystem><bodies><Body><name>\"b\"</name><frames>" +
           frames + "</frames></Body></bodies></Subsystem></subsystem></KinovarXMLFile>";
  };
  write_file(scratch / "a.xml", model("<Frame><name>\"f\"</name></Frame><Frame><name>\"f\"</name>"
                                      "<position>1,0,0</position></Frame>"));
  write_file(scratch / "b.xml", model("<Frame><name>\"f\"</name></Frame><Frame><name>\"f\"</name>"
                                      "<position>2,0,0</position></Frame><Frame><h>0</h></Frame>"));
  const result r = run({"diff", scratch / "a.xml", scratch / "b.xml"});
  EXPECT_EQ(r.status, 1);
  // The first pair is equal and prints nothing. Frames are shown by index because "f" would fit
  // two of them, while the body keeps its unique name.
  EXPECT_EQ(r.out,
            "subsystem.bodies[\"b\"].frames[1].position: 1, 0, 0 -> 2, 0, 0\n"
            "subsystem.bodies[\"b\"].frames[2]: added (Frame)\n");
}

// Status 1 already means that the models differ, so a failure needs a status of its own for
// scripts to tell the two apart.
TEST(Diff, AnErrorIsExitStatusTwo) {
  scratch_folder scratch;
  write_file(scratch / "bad.xml", "<Body>");
  for (const std::string& other : {scratch / "missing.xml", scratch / "bad.xml"}) {
    const result r = run({"diff", example("fourbar.xml"), other});
    EXPECT_EQ(r.status, 2) << other;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("tavex: " + other, 0), 0u) << r.err;
  }
  EXPECT_EQ(run({"diff", example("fourbar.xml")}).status, 2);
}

// Runs a shell command in a folder; its exit status.
int shell(const std::string& folder, const std::string& command) {
  // The braces make the redirection cover the whole command list, while a redirection inside the
  // command still takes effect. On POSIX the result is a wait status, where exit code 1 appears as
  // 256, so compare it with 0 only.
  return std::system(("cd '" + folder + "' && { " + command + "; } >/dev/null 2>&1").c_str());
}

TEST(Diff, ServesAsGitsDiffDriver) {
#ifdef _WIN32
  GTEST_SKIP() << "the test drives git through a POSIX shell";
#endif
  if (std::system("git --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "git is not installed";
  scratch_folder repo;
  // Keeps the machine's setup out: no inherited repository variables, no system configuration, and
  // a HOME without the user's settings. The commit needs the name and address given here.
  const std::string git = "env -u GIT_DIR -u GIT_WORK_TREE GIT_CONFIG_NOSYSTEM=1 HOME='" +
                          repo.path() + "' git -c user.name=t -c user.email=t@example.org";
  ASSERT_EQ(shell(repo.path(), git + " init -q ."), 0);
  write_file(repo / ".gitattributes", "*.xml diff=tavex\n");
  // Git appends its own arguments (path, old file, hash and mode, new file, hash and mode) after
  // the diff subcommand.
  ASSERT_EQ(shell(repo.path(), git + " config diff.tavex.command '" + tool + " diff'"), 0);
  write_file(repo / "fourbar.xml", read_file(example("fourbar.xml")));
  ASSERT_EQ(shell(repo.path(), git + " add . && " + git + " commit -q -m first"), 0);
  ASSERT_EQ(run({"set", repo / "fourbar.xml", "subsystem.bodies[\"crank\"].mass=0.15"}).status, 0);
  ASSERT_EQ(shell(repo.path(), git + " diff > diff.txt; echo $? > status.txt"), 0);
  // Git takes a nonzero status from an external diff for a crash, so in this form the tool must
  // exit 0 even though the models differ.
  EXPECT_EQ(read_file(repo / "status.txt"), "0\n");
  EXPECT_EQ(read_file(repo / "diff.txt"),
            "tavex diff fourbar.xml\n"
            "subsystem.bodies[\"crank\"].mass: 0.12 -> 0.15\n");
  // A file the model does not change at all (rewritten by convert) shows no difference.
  ASSERT_EQ(shell(repo.path(), git + " checkout -q fourbar.xml"), 0);
  // The DOCTYPE line changes the bytes but not the model. With unchanged bytes git would not call
  // the driver, and the empty diff would prove nothing.
  ASSERT_EQ(run({"convert", repo / "fourbar.xml", "--doctype", "KinovarXMLFile", "SYSTEM", "k.dtd",
                 "-o", repo / "fourbar.xml"})
                .status,
            0);
  ASSERT_EQ(shell(repo.path(), git + " diff > diff.txt"), 0);
  // Not even the header line is printed when the models are equal.
  EXPECT_EQ(read_file(repo / "diff.txt"), "");
}

}  // namespace
}  // namespace tool_test
