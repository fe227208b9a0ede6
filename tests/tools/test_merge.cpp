// tavex merge: three models merged as object trees, run by git as its merge driver.
#include "git_repository.hpp"

namespace tool_test {
namespace {

const std::string left = "subsystem.subsystems[\"left\"]";
const std::string right = "subsystem.subsystems[\"right\"]";

// Changes to a model, each a run of the tool with FILE standing for the model's file.
using edits = std::vector<std::vector<std::string>>;

void make(const edits& changes, const std::string& file) {
  for (std::vector<std::string> args : changes) {
    for (std::string& arg : args) {
      if (arg == "FILE") arg = file;
    }
    const result r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
  }
}

// A body and a joint from its top frame to the tip of the subsystem's body "upper".
edits lower_leg(const std::string& subsystem, const std::string& mass) {
  const std::string bodies = subsystem + ".bodies";
  return {
      {"add", "FILE", bodies, "name=\"lower\"", "mass=" + mass},
      {"add", "FILE", bodies + "[\"lower\"].frames", "name=\"top\""},
      {"add", "FILE", subsystem + ".joints", "name=\"knee\"",
       "base.connection=" + bodies + "[\"upper\"].frames[\"tip\"]",
       "follower.connection=" + bodies + "[\"lower\"].frames[\"top\"]"},
  };
}

// The two-subsystem rig in a repository whose *.xml files git merges with tavex, set up as
// the README says; branch "theirs" and main ("ours") change it, and main merges theirs.
class MergeDriver : public GitRepositoryTest {
 protected:
  void SetUp() override {
    GitRepositoryTest::SetUp();
    if (IsSkipped()) return;
    write_file(repo_ / ".gitattributes", "*.xml merge=tavex\n");
    ASSERT_EQ(git("config merge.tavex.driver '" + tool + " merge %O %A %B'").status, 0);
    write_file(model(), read_file(fixture("two_subsystems.xml")));
    commit("rig");
  }
  std::string model() const { return path("rig.xml"); }
  // main changed by ours, branch theirs by theirs, and theirs merged into main.
  result merge(const edits& ours, const edits& theirs) {
    EXPECT_EQ(git("checkout -q -b theirs").status, 0);
    make(theirs, model());
    commit("theirs");
    EXPECT_EQ(git("checkout -q main").status, 0);
    make(ours, model());
    commit("ours");
    return git("merge --no-edit theirs");
  }
  // The model the merge should give: the rig with both sides' changes made one after the
  // other.
  std::string both_made(const edits& ours, const edits& theirs) {
    const std::string file = scratch_ / "expected.xml";
    write_file(file, read_file(fixture("two_subsystems.xml")));
    make(theirs, file);  // a rename in ours comes after theirs' edits of the old name
    make(ours, file);
    return file;
  }
  void expect_same_model(const std::string& expected) {
    const result r = run({"diff", expected, model()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
  }
  std::string value(const std::string& path) { return run({"get", model(), path}).out; }

  scratch_folder scratch_;
};

TEST_F(MergeDriver, BodiesAndJointsAddedToTwoNestedSubsystemsMergeClean) {
  const edits ours = lower_leg(left, "0.5"), theirs = lower_leg(right, "0.7");
  const result r = merge(ours, theirs);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Both additions, every connection where each branch put it: the diff compares them by
  // the paths of their targets.
  expect_same_model(both_made(ours, theirs));
  const result check = run({"check", model()});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_FALSE(contains(check.out + check.err, "duplicate-ref")) << check.out << check.err;
  EXPECT_EQ(git("status --porcelain").out, "");
}

const std::string upper = right + ".bodies[\"upper\"]";
const edits remove_upper = {{"remove", "FILE", right + ".joints[\"hinge\"]"},
                            {"remove", "FILE", upper}};

struct merge_case {
  const char* name;  // of the test
  const char* what;
  edits ours, theirs;
  // For a conflict: what the driver says of it, and a value of the file left.
  std::string said = {}, path = {}, value = {};
};

void PrintTo(const merge_case& c, std::ostream* out) {
  *out << c.what;
}

std::string case_name(const ::testing::TestParamInfo<merge_case>& info) {
  return info.param.name;
}

class CleanMerge : public MergeDriver, public ::testing::WithParamInterface<merge_case> {};

TEST_P(CleanMerge, EachSidesChangesAreTaken) {
  const merge_case& c = GetParam();
  const result r = merge(c.ours, c.theirs);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  expect_same_model(both_made(c.ours, c.theirs));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CleanMerge,
    ::testing::Values(
        merge_case{"DifferentPropertiesOfOneBody",
                   "different properties of one body",
                   {{"set", "FILE", upper + ".mass=3"}},
                   {{"set", "FILE", upper + ".frames[\"tip\"].position=1,2,3"}}},
        merge_case{"BodiesAddedToOneList",
                   "bodies added to one list on both sides",
                   {{"add", "FILE", right + ".bodies", "name=\"x\"", "mass=1"}},
                   {{"add", "FILE", right + ".bodies", "name=\"y\"", "mass=2"}}},
        merge_case{
            "RenameAgainstEdit",
            "a rename on one side, an edit and a moved connection on the other",
            {{"set", "FILE", upper + ".name=\"thigh\""}},
            {{"set", "FILE", upper + ".mass=9"},
             {"set", "FILE",
              right + ".joints[\"hinge\"].follower.connection=" + upper + ".frames[\"tip\"]"}}},
        merge_case{"RemovalBesideAnEdit",
                   "an element removed on one side, another changed on the other",
                   remove_upper,
                   {{"set", "FILE", left + ".bodies[\"upper\"].mass=4"}}},
        merge_case{"ClassChangedOnOneSide",
                   "a joint made of another class on one side",
                   {{"set", "FILE", upper + ".mass=5"}},
                   {{"remove", "FILE", right + ".joints[\"hinge\"]"},
                    {"add", "FILE", right + ".joints", "--class", "Joint", "name=\"hinge\"",
                     "base.connection=subsystem.grounds[\"ground\"].frame",
                     "follower.connection=" + upper + ".frames[\"top\"]"}}},
        merge_case{"RemovalBeforeAnEdit",
                   "a list's first element removed, the next one changed",
                   {{"set", "FILE", upper + ".mass=4"}},
                   {{"remove", "FILE", left}}}),
    case_name);

class ConflictingMerge : public MergeDriver, public ::testing::WithParamInterface<merge_case> {};

// git is told of the conflict and shown it; the file holds the merged model with ours'
// values where the sides disagree, and stays unmerged until the user adds it.
TEST_P(ConflictingMerge, IsListedAndLeftAsOursHasIt) {
  const merge_case& c = GetParam();
  const result r = merge(c.ours, c.theirs);
  EXPECT_NE(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(contains(r.err, c.said)) << r.out << r.err;
  EXPECT_TRUE(contains(git("status --porcelain").out, "UU rig.xml"));
  EXPECT_EQ(value(c.path), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConflictingMerge,
    ::testing::Values(
        merge_case{"SamePropertyChangedOnBothSides",
                   "the same property changed on both sides",
                   {{"set", "FILE", upper + ".mass=3"}},
                   {{"set", "FILE", upper + ".mass=4"}},
                   "tavex: 1 conflict, each left as OURS has it:\n"
                   "  subsystem.subsystems[\"right\"].bodies[\"upper\"].mass: changed on both "
                   "sides\n"
                   "    base:   2\n    ours:   3\n    theirs: 4\n",
                   upper + ".mass",
                   "3\n"},
        merge_case{"EditAgainstRemoval",
                   "an edit against a removal",
                   {{"set", "FILE", upper + ".mass=3"}},
                   remove_upper,
                   "  subsystem.subsystems[\"right\"].bodies[\"upper\"]: changed in ours, removed "
                   "in theirs\n"
                   "    base:   Body\n    ours:   changed\n    theirs: removed\n",
                   upper + ".mass",
                   "3\n"},
        merge_case{"RemovalAgainstEdit",
                   "a removal against an edit",
                   remove_upper,
                   {{"set", "FILE", upper + ".mass=3"}},
                   "  subsystem.subsystems[\"right\"].bodies[\"upper\"]: removed in ours, changed "
                   "in theirs\n",
                   upper + ".mass",
                   ""},
        merge_case{
            "ConnectionMovedOnBothSides",
            "a connection moved on both sides, elsewhere",
            {{"set", "FILE",
              right + ".joints[\"hinge\"].follower.connection=" + upper + ".frames[\"tip\"]"}},
            {{"set", "FILE",
              right +
                  ".joints[\"hinge\"].follower.connection=subsystem.grounds[\"ground\"].frame"}},
            "  subsystem.subsystems[\"right\"].joints[\"hinge\"].follower.connection: "
            "changed on both sides\n"
            "    base:   subsystem.subsystems[\"right\"].bodies[\"upper\"].frames[\"top\"]\n"
            "    ours:   subsystem.subsystems[\"right\"].bodies[\"upper\"].frames[\"tip\"]\n"
            "    theirs: subsystem.grounds[\"ground\"].frame",
            right + ".joints[\"hinge\"].follower.connection",
            "subsystem.subsystems[\"right\"].bodies[\"upper\"].frames[\"tip\"]\n"},
        merge_case{"TwoBodiesOfOneNameAdded",
                   "two bodies of one name added, unlike each other",
                   {{"add", "FILE", right + ".bodies", "name=\"x\"", "mass=1"}},
                   {{"add", "FILE", right + ".bodies", "name=\"x\"", "mass=2"}},
                   "  subsystem.subsystems[\"right\"].bodies[\"x\"]: added on both sides, not "
                   "alike\n"
                   "    base:   none\n    ours:   Body\n    theirs: Body\n",
                   right + ".bodies[\"x\"].mass",
                   "1\n"},
        merge_case{"ConnectionWhoseTargetIsGone",
                   "a connection whose target is gone",
                   remove_upper,
                   {{"add", "FILE", right + ".joints", "name=\"knee\"",
                     "base.connection=" + upper + ".frames[\"tip\"]"}},
                   "  subsystem.subsystems[\"right\"].joints[\"knee\"].base.connection: its target "
                   "is gone from the merged model, left unconnected\n"
                   "    base:   absent\n    ours:   absent\n"
                   "    theirs: subsystem.subsystems[\"right\"].bodies[\"upper\"].frames[\"tip\"]",
                   right + ".joints[\"knee\"].base.connection",
                   "none\n"}),
    case_name);

// A side that does not read (a file with the conflict markers of an earlier merge, committed
// as it was) stops the merge before anything is written: the file is ours' as it was.
TEST_F(MergeDriver, ASideThatDoesNotReadLeavesOursAsItWas) {
  ASSERT_EQ(git("checkout -q -b theirs").status, 0);
  std::string marked = read_file(model());
  marked.insert(marked.find("      <subsystems>"), "<<<<<<< HEAD\n=======\n>>>>>>> other\n");
  write_file(model(), marked);
  commit("theirs");
  ASSERT_EQ(git("checkout -q main").status, 0);
  make({{"set", "FILE", upper + ".mass=3"}}, model());
  commit("ours");
  const std::string ours = file_bytes(model());
  const result r = git("merge --no-edit theirs");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(contains(r.err, "tavex: THEIRS does not read as a model, nothing merged: ")) << r.err;
  EXPECT_EQ(file_bytes(model()), ours);
}

// Without git: a truncated side fails alike, and OURS keeps its line ends.
TEST(Merge, TruncatedSideFailsAndOursKeepsItsLineEnds) {
  scratch_folder scratch;
  const std::string base = scratch / "base.xml", ours = scratch / "ours.xml",
                    theirs = scratch / "theirs.xml";
  const std::string text = read_file(fixture("two_subsystems.xml"));
  write_file(base, text);
  write_file(theirs, text.substr(0, text.size() / 2));
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  write_file(ours, crlf);
  const result truncated = run({"merge", base, ours, theirs});
  EXPECT_EQ(truncated.status, 1);
  EXPECT_TRUE(contains(truncated.err, "THEIRS does not read as a model")) << truncated.err;
  EXPECT_EQ(file_bytes(ours), crlf);

  write_file(theirs, text);
  make({{"set", "FILE", upper + ".mass=5"}}, theirs);
  const result clean = run({"merge", base, ours, theirs});
  EXPECT_EQ(clean.status, 0) << clean.err;
  const std::string merged = file_bytes(ours);
  std::size_t lf = 0, crlf_ends = 0;
  for (std::size_t at = 0; at < merged.size(); ++at) {
    if (merged[at] != '\n') continue;
    ++lf;
    if (at > 0 && merged[at - 1] == '\r') ++crlf_ends;
  }
  EXPECT_GT(lf, 0u);
  EXPECT_EQ(crlf_ends, lf);
  EXPECT_EQ(run({"get", ours, upper + ".mass"}).out, "5\n");
}

}  // namespace
}  // namespace tool_test
