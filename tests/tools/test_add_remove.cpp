// tavex add and tavex remove: a model grown and shrunk, its connections kept.
#include "tool_runner.hpp"

namespace tool_test {
namespace {

// Runs the tool's add and remove commands on a private copy of an example model and checks what
// they print, how they exit and what the file then holds. SetUp writes a fresh copy for each test,
// so commands within one test build on each other but tests do not. The result is read back
// through further runs of the tool (get, tree, stats, check, diff), or as raw text where a refused
// command must leave the file as it was. Connections get the closest look, since an edit can
// replace elements by copies.
class AddRemove : public ::testing::Test {
 protected:
  void SetUp() override { write_file(file_, read_file(example("fourbar.xml"))); }
  // Gives standard output only, the final newline included; a failed get does not show as such,
  // just as text that does not match.
  std::string get(const std::string& path) { return run({"get", file_, path}).out; }

  // Stands before file_, whose initializer uses it: members are initialized in the order of their
  // declaration.
  scratch_folder scratch_;
  const std::string file_ = scratch_ / "fourbar.xml";
};

TEST_F(AddRemove, AddWarnsOfWhatNoBodyCanHaveAndAddsItStill) {
  // The inertia is diagonal, so its eigenvalues are 1, 1 and -1, and the smallest is the -1 that
  // the warning names. Warnings leave the exit status at 0.
  const result warned = run({"add", file_, "subsystem.bodies", "name=\"arm\"", "mass=-1",
                             "inertia=1, 0, 0, 0, 1, 0, 0, 0, -1"});
  EXPECT_EQ(warned.status, 0) << warned.err;
  EXPECT_EQ(warned.out, "subsystem.bodies[\"arm\"]\n");
  EXPECT_EQ(warned.err,
            "tavex: warning: subsystem.bodies[new].mass: is negative (-1) [-Wnegative]\n"
            "tavex: warning: subsystem.bodies[new].inertia: is not positive semi-definite: its "
            "smallest eigenvalue is -1 [-Winertia]\n");
  EXPECT_EQ(get("subsystem.bodies[\"arm\"].mass"), "-1\n");
  const result quiet = run({"add", "-q", file_, "subsystem.bodies", "name=\"leg\"", "mass=-1"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
}

TEST_F(AddRemove, AddAppendsAnElementWithItsPropertiesAndPrintsItsPath) {
  const result r = run({"add", file_, "subsystem.bodies", "name=\"arm\"", "mass=2.5",
                        "massUnits=\"kg\"", "inertia=0.01, 0, 0, 0, 0.01, 0, 0, 0, 0.01"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "subsystem.bodies[\"arm\"]\n");
  // Indexes count from 0 and the example has three bodies, so the appended one is number 3.
  EXPECT_EQ(get("subsystem.bodies[3].mass"), "2.5\n");
  EXPECT_EQ(get("subsystem.bodies[\"arm\"].massUnits"), "\"kg\"\n");
  // Inside the new element, and a value naming an object elsewhere in the document.
  const result frame =
      run({"add", file_, "subsystem.bodies[\"arm\"].frames", "name=\"tip\"", "position=0, 0, 0.3"});
  EXPECT_EQ(frame.out, "subsystem.bodies[\"arm\"].frames[\"tip\"]\n") << frame.err;
  const result joint = run({"add", file_, "subsystem.joints", "name=\"arm_pivot\"",
                            "base.connection=subsystem.bodies[\"rocker\"].frames[\"CS2\"]",
                            "follower.connection=subsystem.bodies[\"arm\"].frames[\"tip\"]"});
  EXPECT_EQ(joint.status, 0) << joint.err;
  EXPECT_EQ(get("subsystem.joints[\"arm_pivot\"].follower.connection"),
            "subsystem.bodies[\"arm\"].frames[\"tip\"]\n");
  // Every earlier connection stays.
  EXPECT_EQ(get("subsystem.joints[\"crank_pivot\"].follower.connection"),
            "subsystem.bodies[\"crank\"].frames[\"CS1\"]\n");
  EXPECT_EQ(run({"check", "--strict", file_}).status, 0);
  // An element without a name is given by its index; -o - keeps standard output for the
  // document.
  const result unnamed = run({"add", file_, "subsystem.grounds", "-o", "-"});
  // The example has one ground, so the new one has index 1. The path moves to standard error here,
  // where other runs print it to standard output.
  EXPECT_EQ(unnamed.err, "subsystem.grounds[1]\n");
  // rfind from position 0 can match only at the start, so this asks that the output begins with
  // the declaration.
  EXPECT_EQ(unnamed.out.rfind("<?xml", 0), 0u);
}

TEST_F(AddRemove, AddRefusesWhatIsNoListAndValuesTheHostRefuses) {
  const std::string before = read_file(file_);
  struct refused {
    std::vector<std::string> args;
    std::string says;
  };
  // In turn: a property that is no list, an element instead of its list, two values where one is
  // expected, and a property the class lacks.
  const refused cases[] = {
      {{"add", file_, "subsystem.name"}, "subsystem.name: names no list"},
      {{"add", file_, "subsystem.bodies[0]"}, "subsystem.bodies[0]: names no list"},
      {{"add", file_, "subsystem.bodies", "mass=1, 2"},
       "subsystem.bodies[new].mass: property 'mass' of class 'Body' expects a real 1x1"},
      {{"add", file_, "subsystem.bodies", "colour=1"}, "has no property 'colour'"},
  };
  for (const refused& c : cases) {
    const result r = run(c.args);
    EXPECT_EQ(r.status, 1) << c.says;
    EXPECT_TRUE(contains(r.err, c.says)) << r.err;
    // Compared after each case, since a stray write would also change the file for the cases that
    // follow.
    EXPECT_EQ(read_file(file_), before);
  }
}

TEST_F(AddRemove, AddMakesAnyClassTheListHoldsAndKeepsTheOtherElementsConnected) {
  const char* joints[] = {"crank_pivot", "crank_coupler", "coupler_rocker", "rocker_pivot"};
  // Eight lines, one for each side of the four joints, in a fixed order so that two calls can be
  // compared as text.
  auto connections = [&] {
    std::string text;
    for (const char* joint : joints) {
      for (const char* side : {"base", "follower"}) {
        text += get("subsystem.joints[\"" + std::string(joint) + "\"]." + side + ".connection");
      }
    }
    return text;
  };
  const std::string connected = connections();
  for (const char* cls : {"SimpleJoint", "MasslessConnector", "Joint"}) {
    const std::string name = std::string("extra_") + cls;
    const result r = run({"add", file_, "subsystem.joints", "--class", cls, "name=\"" + name + "\"",
                          "base.connection=subsystem.bodies[\"rocker\"].frames[\"CS1\"]",
                          "follower.connection=subsystem.bodies[\"crank\"].frames[\"CS2\"]"});
    ASSERT_EQ(r.status, 0) << cls << ": " << r.err;
    EXPECT_EQ(r.out, "subsystem.joints[\"" + name + "\"]\n");
    // The first line printed for an element is its opening tag, which shows the class that was
    // made.
    EXPECT_EQ(lines(get("subsystem.joints[\"" + name + "\"]"))[0], std::string("<") + cls + ">");
  }
  // The joints set again with a new one are copies; each connects where it did.
  EXPECT_EQ(connections(), connected);
  // Guards the comparison above: two equal texts without a single connection in them would prove
  // nothing.
  EXPECT_NE(connected.find("subsystem.bodies"), std::string::npos);
  EXPECT_EQ(get("subsystem.joints[\"extra_SimpleJoint\"].base.connection"),
            "subsystem.bodies[\"rocker\"].frames[\"CS1\"]\n");
  EXPECT_TRUE(contains(run({"stats", file_}).out, "unconnected sides: 0\n"));
  EXPECT_EQ(run({"check", "--strict", file_}).status, 0);

  // A class the list cannot hold is a wrong command line; the message lists those it can.
  const std::string before = read_file(file_);
  struct refused {
    std::string list, cls, says;
  };
  const refused cases[] = {
      {"subsystem.joints", "Body",
       "--class Body: subsystem.joints holds Joint, SimpleJoint or MasslessConnector"},
      {"subsystem.bodies", "Ground", "--class Ground: subsystem.bodies holds Body"},
      {"subsystem.bodies", "", "--class : subsystem.bodies holds Body"},
  };
  for (const refused& c : cases) {
    const result r = run({"add", file_, c.list, "--class", c.cls});
    // Status 2, unlike the 1 for a path or value refused in the test above.
    EXPECT_EQ(r.status, 2) << c.says;
    EXPECT_TRUE(contains(r.err, "tavex: " + c.says + "\n")) << r.err;
    EXPECT_EQ(read_file(file_), before);
  }
}

TEST_F(AddRemove, AFrameAddMakesIsNotTurned) {
  const std::string identity = "1, 0, 0, 0, 1, 0, 0, 0, 1\n";
  // A frame of a list, the frame a new ground holds, and an orientation given that wins.
  ASSERT_EQ(run({"add", file_, "subsystem.bodies[\"crank\"].frames", "name=\"tip\""}).status, 0);
  EXPECT_EQ(get("subsystem.bodies[\"crank\"].frames[\"tip\"].orientation"), identity);
  ASSERT_EQ(run({"add", file_, "subsystem.grounds", "name=\"floor\""}).status, 0);
  EXPECT_EQ(get("subsystem.grounds[\"floor\"].frame.orientation"), identity);
  // A quarter turn about the z axis, so that it cannot be mistaken for the default.
  ASSERT_EQ(run({"add", file_, "subsystem.bodies[\"crank\"].frames", "name=\"turned\"",
                 "orientation=0, 1, 0, -1, 0, 0, 0, 0, 1"})
                .status,
            0);
  EXPECT_EQ(get("subsystem.bodies[\"crank\"].frames[\"turned\"].orientation"),
            "0, 1, 0, -1, 0, 0, 0, 0, 1\n");
}

TEST_F(AddRemove, RemoveRefusesWhileJointSidesConnectToItUnlessForced) {
  const std::string before = read_file(file_);
  // Two joints hold the crank, each by one side, and the message names both sides.
  const result refused = run({"remove", file_, "subsystem.bodies[\"crank\"]"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "tavex: subsystem.bodies[\"crank\"]: 2 joint sides connect to it or to what it "
            "holds (--force removes it and leaves them unconnected):\n"
            "  subsystem.joints[\"crank_pivot\"].follower\n"
            "  subsystem.joints[\"crank_coupler\"].base\n");
  EXPECT_EQ(read_file(file_), before);
  const result forced = run({"remove", "--force", file_, "subsystem.bodies[\"crank\"]"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  // A list prints as its elements one after another, so this also shows that exactly two bodies
  // are left.
  EXPECT_EQ(get("subsystem.bodies"), get("subsystem.bodies[0]") + get("subsystem.bodies[1]"));
  // The side itself stays, with its name; only its connection is gone.
  EXPECT_EQ(get("subsystem.joints[\"crank_pivot\"].follower.connection"), "none\n");
  EXPECT_EQ(get("subsystem.joints[\"crank_pivot\"].follower.name"), "\"F\"\n");
  // The connections to the bodies that stay, which became copies, survive.
  EXPECT_EQ(get("subsystem.joints[\"coupler_rocker\"].base.connection"),
            "subsystem.bodies[\"coupler\"].frames[\"CS2\"]\n");
  EXPECT_EQ(get("subsystem.joints[\"coupler_rocker\"].follower.connection"),
            "subsystem.bodies[\"rocker\"].frames[\"CS1\"]\n");
  EXPECT_EQ(get("subsystem.joints[\"rocker_pivot\"].base.connection"),
            "subsystem.bodies[\"rocker\"].frames[\"CS2\"]\n");
  EXPECT_EQ(get("subsystem.joints[\"crank_coupler\"].follower.connection"),
            "subsystem.bodies[\"coupler\"].frames[\"CS1\"]\n");
}

TEST_F(AddRemove, RemoveKeepsEveryConnectionToAndWithinTheElementsThatStay) {
  // Removing a joint copies the joints after it: their sides still connect where they did.
  ASSERT_EQ(run({"remove", file_, "subsystem.joints[\"crank_pivot\"]"}).status, 0);
  // Four joints tie the ground and three bodies into one loop. With crank_pivot gone it opens into
  // a chain that runs from the ground by the rocker and the coupler to the crank.
  EXPECT_EQ(run({"tree", file_}).out,
            "Ground \"ground\"\n"
            "  Body \"rocker\" by MasslessConnector \"rocker_pivot\": R1 axis 0, 0, 1; R2 axis "
            "0, 0, 1 (from its follower side)\n"
            "    Body \"coupler\" by Joint \"coupler_rocker\": R1 axis 0, 0, 1; P1 axis 1, 0, 0 "
            "(from its follower side)\n"
            "      Body \"crank\" by SimpleJoint \"crank_coupler\": R1 axis 0, 0, 1 (from its "
            "follower side)\n"
            "0 loops, 0 unconnected sides\n");
  // Subsystems whose joints connect inside them, and a joint from outside into the one that
  // stays: after the removal of the other, all connect to the copies.
  const std::string nested = read_file(example("robot_arm.xml"));
  write_file(file_, nested);
  ASSERT_EQ(run({"add", file_, "subsystem.subsystems", "name=\"spare\""}).status, 0);
  ASSERT_EQ(run({"add", file_, "subsystem.subsystems[\"spare\"].bodies", "name=\"s\""}).status, 0);
  const std::string tree_before = run({"tree", file_}).out;
  const result removed = run({"remove", file_, "subsystem.subsystems[\"spare\"]"});
  ASSERT_EQ(removed.status, 0) << removed.err;
  EXPECT_EQ(run({"tree", file_}).out, run({"tree", example("robot_arm.xml")}).out);
  // The spare subsystem has to show in the earlier tree, or the equality above would say nothing
  // about its removal.
  EXPECT_NE(tree_before, run({"tree", file_}).out);
  const result diff = run({"diff", example("robot_arm.xml"), file_});
  EXPECT_EQ(diff.status, 0) << diff.out;
  EXPECT_EQ(run({"check", "--strict", file_}).status, 0);
}

TEST_F(AddRemove, BothKeepTheDoctypeLineAsSetDoes) {
  std::string text = read_file(file_);
  // Goes in after the first newline, so the doctype is the second line, index 1 below.
  text.insert(text.find('\n') + 1, "<!DOCTYPE KinovarXMLFile SYSTEM \"kinovar.dtd\" >\n");
  write_file(file_, text);
  ASSERT_EQ(run({"add", file_, "subsystem.bodies", "name=\"arm\""}).status, 0);
  ASSERT_EQ(run({"remove", file_, "subsystem.bodies[\"arm\"]"}).status, 0);
  EXPECT_EQ(lines(read_file(file_))[1], "<!DOCTYPE KinovarXMLFile SYSTEM \"kinovar.dtd\" >");
  // Adding and then removing the same body leaves no difference from the example, and the doctype
  // line does not count as one.
  EXPECT_EQ(run({"diff", example("fourbar.xml"), file_}).status, 0);
}

TEST_F(AddRemove, RemoveTakesOnlyAListElement) {
  const result r = run({"remove", file_, "subsystem.bodies"});
  // A path to the whole list is refused with 1; a command without a path is a wrong command line
  // and exits with 2.
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "names no element of a list")) << r.err;
  EXPECT_EQ(run({"remove", file_}).status, 2);
}

}  // namespace
}  // namespace tool_test
