// What a read does not keep, as the commands say it: connections the reader leaves
// unconnected, content it passes over, literals beyond a real, and changes no file holds.
#include "tool_runner.hpp"

namespace tool_test {
namespace {

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

class ReadFindings : public ::testing::Test {
 protected:
  std::string copy_of(const std::string& fixture_name) {
    const std::string file = scratch_ / fixture_name;
    write_file(file, read_file(fixture(fixture_name)));
    return file;
  }
  scratch_folder scratch_;
};

// Every command that writes a model, each with a change that leaves the joint sides alone.
struct rewrite {
  const char* name;
  std::vector<std::string> (*args)(const std::string& file, const std::string& out);
};
const rewrite rewrites[] = {
    {"set",
     [](const std::string& f, const std::string& o) -> std::vector<std::string> {
       return {"set", f, "subsystem.name=\"renamed\"", "-o", o};
     }},
    {"convert",
     [](const std::string& f, const std::string& o) -> std::vector<std::string> {
       return {"convert", f, "-o", o};
     }},
    {"add",
     [](const std::string& f, const std::string& o) -> std::vector<std::string> {
       return {"add", f, "subsystem.bodies", "name=\"new\"", "-o", o};
     }},
    {"remove",
     [](const std::string& f, const std::string& o) -> std::vector<std::string> {
       return {"remove", f, "subsystem.bodies[0]", "-o", o};
     }},
};

// Joints "a" and "b" have base sides connected to each other: each side's joint holds the
// other side, so the two connections make a cycle, and the reader keeps the first.
TEST_F(ReadFindings, ASideTheReaderLeavesUnconnectedIsRefusedByEveryWriteUnlessForced) {
  const std::string file = copy_of("side_cycle.xml");
  const std::string out = scratch_ / "out.xml";
  for (const rewrite& command : rewrites) {
    SCOPED_TRACE(command.name);
    const result refused = run(command.args(file, out));
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_TRUE(contains(refused.err,
                         "subsystem.joints[\"b\"].base (connected to "
                         "subsystem.joints[\"a\"].base in the file read)"))
        << refused.err;
    EXPECT_FALSE(std::filesystem::exists(out));

    std::vector<std::string> forced = command.args(file, out);
    forced.push_back("--force");
    const result written = run(forced);
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_TRUE(contains(written.err, "warning: subsystem.joints[\"b\"].base is read unconnected"))
        << written.err;
    EXPECT_EQ(occurrences(read_file(out), "<tavex_base></tavex_base>"), 1u);
    std::filesystem::remove(out);
  }
  // A change that connects the side again has nothing to refuse.
  const result mended =
      run({"set", file, "subsystem.joints[\"b\"].base.connection=subsystem.grounds[0].frame"});
  EXPECT_EQ(mended.status, 0) << mended.err;
  // The file's one frame now holds both sides of the joint.
  EXPECT_EQ(run({"check", "--strict", "-Wno-missing-mass", "-Wno-missing-inertia",
                 "-Wno-self-joint", file})
                .status,
            0);
}

TEST_F(ReadFindings, CheckNamesEveryConnectionTheReaderDrops) {
  const std::string file = copy_of("side_cycle.xml");
  const result found = run({"check", "--strict", file});
  EXPECT_EQ(found.status, 1);
  EXPECT_TRUE(contains(found.err,
                       "side_cycle.xml:35:17: warning: subsystem.joints[1].base."
                       "connection: refers to subsystem.joints[0].base"))
      << found.err;
  EXPECT_TRUE(contains(found.err, "[-Wundefined-ref]")) << found.err;
  EXPECT_EQ(run({"check", "--strict", "-Wno-missing-mass", "-Wno-missing-inertia",
                 "-Wno-undefined-ref", file})
                .status,
            0);

  // A side connected to what holds it is named once, by the linter's own words.
  write_file(file,
             replaced(read_file(fixture("side_cycle.xml")), "<JointSide ref = \"3\"></JointSide>",
                      "<JointSide ref = \"2\"></JointSide>"));
  const result self = run({"check", file});
  EXPECT_EQ(occurrences(self.err, "[-Wundefined-ref]"), 1u) << self.err;
  EXPECT_TRUE(contains(self.err, "which holds the side itself")) << self.err;
}

TEST_F(ReadFindings, ContentTheModelDoesNotReadIsCountedOnceByEveryWrite) {
  // An attribute, an unknown element of a Body, a fourth value of a position and an
  // element of a list no class is named by.
  const std::string file = copy_of("unread.xml");
  const std::string out = scratch_ / "out.xml";
  for (const rewrite& command : rewrites) {
    SCOPED_TRACE(command.name);
    const result r = run(command.args(file, out));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(occurrences(r.err, "that the model does not read"), 1u) << r.err;
    EXPECT_TRUE(contains(r.err, "no longer has 4 parts of")) << r.err;
    // The first few in the order they are met, the parser's first.
    EXPECT_TRUE(contains(r.err,
                         "): the attribute colour of <Subsystem> on line 5, <Bodie> in "
                         "subsystem.bodies, <density> in subsystem.bodies[0], ...; "))
        << r.err;
  }
  // What the written file holds reads whole: nothing more to say.
  const result again = run({"convert", out, "-o", scratch_ / "again.xml"});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.err, "");
  // -q leaves the warning out.
  EXPECT_EQ(run({"-q", "convert", file, "-o", out}).err, "");
}

TEST_F(ReadFindings, RealsBeyondADoubleAreWarnedOfAndRefusedBySetUnlessForced) {
  const std::string file = copy_of("reals_out_of_range.xml");
  const result found = run({"check", file});
  EXPECT_EQ(found.status, 0);
  EXPECT_TRUE(contains(found.err,
                       ":8:17: warning: <mass>: 1e309 is beyond the range of a real "
                       "and reads as an infinity [-Wrange]"))
      << found.err;
  EXPECT_TRUE(contains(found.err, ":9:20: warning: <volume>: 1e-400 is not 0 but too small"))
      << found.err;
  // The writer's own infinity, 1e999, is what it means.
  EXPECT_EQ(occurrences(found.err, "[-Wrange]"), 2u) << found.err;
  EXPECT_EQ(
      run({"check", "--strict", "-Wno-missing-mass", "-Wno-missing-inertia", "-Wno-range", file})
          .status,
      0);

  struct literal {
    const char* value;
    bool refused;
  };
  const literal literals[] = {
      {"1e309", true},  {"-1e309", true},  {"1e-400", true},  {"0.0e-999", false},
      {"1e999", false}, {"-1e999", false}, {"1e-300", false}, {"0, 1e-999", true},
  };
  const std::string before = read_file(file);
  for (const literal& l : literals) {
    SCOPED_TRACE(l.value);
    const std::string property =
        std::string(l.value).find(',') != std::string::npos ? "frames" : "mass";
    if (property == "frames") {
      // A list element's numbers: a Frame's position, given three.
      const result r = run({"add", file, "subsystem.bodies[0].frames",
                            "position=" + std::string(l.value) + ", 0", "-o", scratch_ / "o.xml"});
      EXPECT_EQ(r.status, l.refused ? 1 : 0) << r.err;
      continue;
    }
    const result r = run({"set", file, "subsystem.bodies[0].mass=" + std::string(l.value), "-o",
                          scratch_ / "o.xml"});
    EXPECT_EQ(r.status, l.refused ? 1 : 0) << r.err;
    if (l.refused) {
      EXPECT_TRUE(contains(r.err, "--force sets it so")) << r.err;
      const result forced = run({"set", file, "subsystem.bodies[0].mass=" + std::string(l.value),
                                 "-o", scratch_ / "o.xml", "--force"});
      EXPECT_EQ(forced.status, 0) << forced.err;
    }
  }
  EXPECT_EQ(read_file(file), before);
}

TEST_F(ReadFindings, PropertiesTheHostKeepsAloneAreRefusedAsChanges) {
  const std::string file = copy_of("side_cycle.xml");
  const std::string before = read_file(file);
  const std::vector<std::string> changes[] = {
      {"set", file, "subsystem.tag=\"t\"", "--force"},
      {"set", file, "subsystem.bodies[0].handle.h=1"},
      {"add", file, "subsystem.bodies", "tag=\"t\""},
  };
  for (const std::vector<std::string>& change : changes) {
    const result r = run(change);
    EXPECT_EQ(r.status, 1) << change[2] << ": " << r.err;
    EXPECT_TRUE(contains(r.err, "is kept by the host only and never written to a file")) << r.err;
  }
  EXPECT_EQ(read_file(file), before);
}

TEST_F(ReadFindings, TextsAreTakenInTheFileFormWhichAlwaysReadsBack) {
  const std::string file = copy_of("side_cycle.xml");
  const result refused = run({"set", file, "subsystem.name=\"c\\\"", "-o", scratch_ / "o.xml"});
  EXPECT_NE(refused.status, 0);
  EXPECT_TRUE(contains(refused.err, "text without its closing")) << refused.err;
  ASSERT_EQ(run({"set", file, "subsystem.name=\"a\\\"b\\\\\"", "--force"}).status, 0);
  const result got = run({"get", file, "subsystem.name"});
  EXPECT_EQ(got.out, "\"a\\\"b\\\\\"\n");
}

}  // namespace
}  // namespace tool_test
