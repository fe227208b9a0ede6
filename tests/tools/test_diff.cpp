// tavex diff: two models compared as object trees, and as git's diff driver.
#include <cstdlib>

#include "git_repository.hpp"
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
  ASSERT_EQ(run({"set", b, "subsystem.bodies[\"crank\"].mass=0.15",
                 "subsystem.bodies[\"coupler\"].frames[1].position=0.25, 0.21, 0",
                 "subsystem.joints[0].base.connection=subsystem.bodies[\"rocker\"].frames[0]",
                 "subsystem.bodies[\"rocker\"].name=\"lever\""})
                .status,
            0);
  const result r = run({"diff", example("fourbar.xml"), b});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out,
            "subsystem.bodies[\"crank\"].mass: 0.12 -> 0.15\n"
            "subsystem.bodies[\"coupler\"].frames[\"CS2\"].position: 0.25, 0.2, 0 -> 0.25, "
            "0.21, 0\n"
            "subsystem.bodies[\"rocker\"]: removed (Body)\n"
            "subsystem.bodies[\"lever\"]: added (Body)\n"
            "  Body \"lever\", mass 0.22 kg, 2 frames\n"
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
  ASSERT_EQ(doc.array().size(), 7u);
  EXPECT_EQ(doc[0]["path"].text(), "subsystem.bodies[\"crank\"].mass");
  EXPECT_EQ(doc[0]["change"].text(), "changed");
  EXPECT_EQ(doc[0]["old"].text(), "0.12");
  EXPECT_EQ(doc[0]["new"].text(), "0.15");
  EXPECT_EQ(doc[3]["change"].text(), "added");
  EXPECT_TRUE(doc[3]["old"].is_null());
}

TEST(Diff, AnAddedElementComesWithWhatItHoldsAsShowPrintsIt) {
  // A joint with its sides, a subsystem with what it holds; a frame, which show gives by
  // its class and name alone, has the one line.
  scratch_folder scratch;
  const std::string b = scratch / "b.xml";
  write_file(b, read_file(example("fourbar.xml")));
  const std::vector<std::vector<std::string>> adds = {
      {"subsystem.bodies[\"crank\"].frames", "name=\"tip\""},
      {"subsystem.joints", "--class", "SimpleJoint", "name=\"j\"",
       "base.connection=subsystem.bodies[\"crank\"].frames[\"tip\"]"},
      {"subsystem.joints[\"j\"].primitives", "name=\"R1\"", "axis=0, 0, 1"},
      {"subsystem.subsystems", "name=\"sub\""},
      {"subsystem.subsystems[\"sub\"].bodies", "name=\"inner\"", "mass=1", "massUnits=\"kg\""},
  };
  for (const auto& add : adds) {
    std::vector<std::string> args = {"add", b};
    args.insert(args.end(), add.begin(), add.end());
    ASSERT_EQ(run(args).status, 0) << add[0];
  }
  const result r = run({"diff", example("fourbar.xml"), b});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out,
            "subsystem.bodies[\"crank\"].frames[\"tip\"]: added (Frame)\n"
            "subsystem.joints[\"j\"]: added (SimpleJoint)\n"
            "  SimpleJoint \"j\", primitive \"R1\" axis 0, 0, 1\n"
            "    base: subsystem.bodies[\"crank\"].frames[\"tip\"] (Frame)\n"
            "    follower: not connected\n"
            "subsystem.subsystems[\"sub\"]: added (Subsystem)\n"
            "  Subsystem \"sub\"\n"
            "    bodies[0]: Body \"inner\", mass 1 kg, 0 frames\n");
  // Removed elements stay one line: the old model is what the user had.
  const result back = run({"diff", b, example("fourbar.xml")});
  EXPECT_EQ(lines(back.out).size(), 3u) << back.out;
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

// git gives an unmerged path alone, with its count of paths in the environment; a user's
// one FILE is wrong usage still.
TEST(Diff, AnUnmergedPathFromGitIsNamedAndPassed) {
  run_options from_git;
  from_git.env["GIT_DIFF_PATH_COUNTER"] = "1";
  const result unmerged = run({"diff", "arm.xml"}, from_git);
  EXPECT_EQ(unmerged.status, 0);
  EXPECT_EQ(unmerged.out, "tavex diff arm.xml: unmerged\n");
  EXPECT_EQ(run({"diff", "arm.xml"}, with_env({{"GIT_DIFF_PATH_COUNTER", nullptr}})).status, 2);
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

// A git repository with tavex as the diff driver of *.xml in the form the README gives.
class GitRepository : public GitRepositoryTest {
 protected:
  void SetUp() override {
    GitRepositoryTest::SetUp();
    if (IsSkipped()) return;
    write_file(repo_ / ".gitattributes", "*.xml diff=tavex\n");
  }
  void use_command() { ASSERT_EQ(git("config diff.tavex.command '" + tool + " diff'").status, 0); }
};

TEST_F(GitRepository, GitDiffShowsTheModelsChanges) {
  use_command();
  write_file(path("fourbar.xml"), read_file(example("fourbar.xml")));
  commit("first");
  ASSERT_EQ(run({"set", path("fourbar.xml"), "subsystem.bodies[\"crank\"].mass=0.15"}).status, 0);
  const result r = git("diff");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "tavex diff fourbar.xml\n"
            "subsystem.bodies[\"crank\"].mass: 0.12 -> 0.15\n");
  // The commit's change as git log shows it: the command form only with --ext-diff.
  commit("heavier crank");
  const result log = git("log -p --ext-diff -1 --format=%s");
  EXPECT_EQ(log.out,
            "heavier crank\n\n"
            "tavex diff fourbar.xml\n"
            "subsystem.bodies[\"crank\"].mass: 0.12 -> 0.15\n");
  // A file the model does not change at all (rewritten by convert) shows no difference.
  ASSERT_EQ(run({"convert", path("fourbar.xml"), "--doctype", "KinovarXMLFile", "SYSTEM", "k.dtd",
                 "-o", path("fourbar.xml")})
                .status,
            0);
  EXPECT_EQ(git("diff").out, "");
}

// A model that does not read (here with the conflict markers of a merge in it) beside a
// changed text file: git goes on past it, to the text file, and shows what changed in the
// model's text.
TEST_F(GitRepository, AFileThatDoesNotReadDoesNotStopGitDiff) {
  use_command();
  const std::string fourbar = read_file(example("fourbar.xml"));
  write_file(path("arm.xml"), fourbar);
  write_file(path("zz_notes.txt"), "one\n");
  commit("first");
  std::string conflicted = fourbar;
  const std::string mass = "          <mass>0.12</mass>\n";
  conflicted.replace(conflicted.find(mass), mass.size(),
                     "<<<<<<< HEAD\n          <mass>0.15</mass>\n=======\n"
                     "          <mass>0.2</mass>\n>>>>>>> other\n");
  write_file(path("arm.xml"), conflicted);
  write_file(path("zz_notes.txt"), "one\ntwo\n");
  const result r = git("diff");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::size_t note = r.out.find(
      "tavex diff arm.xml: the new side does not read as a model; the two are compared as "
      "text\n  b/arm.xml:17:2: unexpected \"<\"\n");
  ASSERT_NE(note, std::string::npos) << r.out;
  const std::size_t text = r.out.find("--- a/arm.xml\n+++ b/arm.xml\n@@ -14,7 +14,11 @@\n", note);
  EXPECT_NE(text, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("-          <mass>0.12</mass>\n+<<<<<<< HEAD\n+          <mass>0.15</mass>\n"
                       "+=======\n+          <mass>0.2</mass>\n+>>>>>>> other\n",
                       text),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("+++ b/zz_notes.txt\n@@ -1 +1,2 @@\n one\n+two\n", text), std::string::npos)
      << r.out;
  // The old side too: the half-edited file committed, then mended.
  commit("half edited");
  write_file(path("arm.xml"), fourbar);
  const result back = git("diff");
  EXPECT_EQ(back.status, 0);
  EXPECT_EQ(back.out.rfind("tavex diff arm.xml: the old side does not read as a model; the two "
                           "are compared as text\n  a/arm.xml:17:2: unexpected \"<\"\n",
                           0),
            0u)
      << back.out;
}

TEST_F(GitRepository, ARenamedModelWithAnEditShowsBothNamesAndTheChange) {
  use_command();
  write_file(path("arm.xml"), read_file(example("fourbar.xml")));
  commit("first");
  ASSERT_EQ(git("mv arm.xml leg.xml").status, 0);
  ASSERT_EQ(run({"set", path("leg.xml"), "subsystem.bodies[\"crank\"].mass=0.15"}).status, 0);
  ASSERT_EQ(git("add -A").status, 0);
  const result r = git("diff --cached -M");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "tavex diff arm.xml -> leg.xml\n"
            "subsystem.bodies[\"crank\"].mass: 0.12 -> 0.15\n");
  // Renamed alone: still named, with nothing changed in the model.
  commit("renamed");
  ASSERT_EQ(git("mv leg.xml arm.xml").status, 0);
  EXPECT_EQ(git("diff --cached -M").out, "tavex diff leg.xml -> arm.xml\n");
}

// The textconv form: git diffs the models as `show --json` prints them, every value on a
// line of its own, and so shows a frame moved and an inertia changed among its own lines.
TEST_F(GitRepository, TheTextconvFormShowsEveryValueThatChanged) {
  ASSERT_EQ(git("config diff.tavex.textconv '" + tool + " show --json'").status, 0);
  write_file(path("fourbar.xml"), read_file(example("fourbar.xml")));
  commit("first");
  ASSERT_EQ(run({"set", path("fourbar.xml"),
                 "subsystem.bodies[\"crank\"].frames[\"CS2\"].position=0.1, 0.02, 0",
                 "subsystem.bodies[\"rocker\"].inertia=3.8e-05, 0, 0, 0, 0.002, 0, 0, 0, 0.00187"})
                .status,
            0);
  const result r = git("diff");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\n-            \"position\": [0.1, 0, 0],\n"
                       "+            \"position\": [0.1, 0.02, 0],\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\n-          [0, 0.00185, 0],\n+          [0, 0.002, 0],\n"),
            std::string::npos)
      << r.out;
}

}  // namespace
}  // namespace tool_test
