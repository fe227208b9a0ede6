// tavex tree and tavex stats: how the mechanism hangs together, and what it is made of.
#include "json_value.hpp"
#include "tool_runner.hpp"

namespace tool_test {
namespace {

// Checks the two commands that read a model as a graph of grounds, bodies and ports linked by
// joints. `tree` walks that graph from the grounds, indents two spaces for each step, then lists
// what the walk did not reach and closes with counts of loops and unconnected sides. `stats`
// counts objects by class and adds up masses by unit for each subsystem and the whole model. Both
// are checked as text and as JSON, on example files and on documents the tests put together as
// strings, where a Frame with a `ref` and a name defines a frame and one without a name refers to
// it.
TEST(Tree, WalksFromTheGroundAndMarksWhereTheLoopCloses) {
  const result r = run({"tree", example("fourbar.xml")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Ground \"ground\"\n"
            "  Body \"crank\" by SimpleJoint \"crank_pivot\": R1 axis 0, 0, 1\n"
            "    Body \"coupler\" by SimpleJoint \"crank_coupler\": R1 axis 0, 0, 1\n"
            "      Body \"rocker\" by Joint \"coupler_rocker\": R1 axis 0, 0, 1; P1 axis 1, 0, 0\n"
            "        Ground \"ground\" by MasslessConnector \"rocker_pivot\": R1 axis 0, 0, 1; R2 "
            "axis 0, 0, 1 (closes a loop)\n"
            "1 loop, 0 unconnected sides\n");
}

// A ground and `length` bodies, each joined to the one before it.
std::string chain_document(int length) {
  // Writes a frame that others can refer to by its id. Ids must be unique in the document: the
  // ground takes 1 and body i takes i + 1.
  auto frame = [](int ref) {
    return "<Frame ref=\"" + std::to_string(ref) + "\"><name>\"f\"</name></Frame>";
  };
  std::string bodies, joints;
  // Joint i links frame i to frame i + 1. For length 2 the ground has frame 1, "b1" has 2 and "b2"
  // has 3, with joints 1 to 2 and 2 to 3. The joints have no names, which is why the tree lines
  // end in a bare "by Joint".
  for (int i = 1; i <= length; ++i) {
    bodies += "<Body><name>\"b" + std::to_string(i) + "\"</name><frames>" + frame(i + 1) +
              "</frames></Body>";
    joints += "<Joint><base><JointSide><connection><Frame ref=\"" + std::to_string(i) +
              "\"></Frame></connection></JointSide></base><follower><JointSide><connection>"
              "<Frame ref=\"" +
              std::to_string(i + 1) + "\"></Frame></connection></JointSide></follower></Joint>";
  }
  // The grounds come last, so the first joint refers to frame 1 before the text defines it. The
  // reader has to resolve such forward references.
  return "<KinovarXMLFile><subsystem><Subsystem><bodies>" + bodies + "</bodies><joints>" + joints +
         "</joints><grounds><Ground><frame>" + frame(1) +
         "</frame></Ground></grounds></Subsystem></subsystem></KinovarXMLFile>";
}

TEST(Tree, OutputGrowsWithTheChainNotWithItsSquare) {
  // Deep in a long chain the indentation stops growing and the line names its level.
  scratch_folder scratch;
  std::size_t sizes[2] = {};
  // The lengths are a factor of four apart, which the size comparison after the loop relies on,
  // and both are far beyond the level where the indentation stops.
  const int lengths[2] = {500, 2000};
  for (int k = 0; k < 2; ++k) {
    const std::string file = scratch / ("chain" + std::to_string(k) + ".xml");
    write_file(file, chain_document(lengths[k]));
    const result r = run({"tree", file});
    ASSERT_EQ(r.status, 0) << r.err;
    // Level 30 is the last with plain indentation, 30 * 2 = 60 spaces. The line feeds at both ends
    // of the searched text make the match cover the entire line, so one space more or less fails.
    EXPECT_TRUE(contains(r.out, "\n" + std::string(60, ' ') + "Body \"b30\" by Joint\n"));
    // One level deeper the indentation stays at 60 and the level number in brackets takes over.
    EXPECT_TRUE(contains(r.out, "\n" + std::string(60, ' ') + "[31] Body \"b31\" by Joint\n"));
    EXPECT_TRUE(contains(r.out, "[" + std::to_string(lengths[k]) + "] Body \"b" +
                                    std::to_string(lengths[k]) + "\""));
    sizes[k] = r.out.size();
  }
  // Four times the chain: about four times the text (sixteen when it grew with the square).
  EXPECT_LT(sizes[1], 5 * sizes[0]) << sizes[0] << " then " << sizes[1] << " bytes";
}

TEST(Tree, DepthLimitsWhatIsPrintedAndSaysWhatIsLeftOut) {
  struct limited {
    const char* depth;
    std::string shown;
  };
  // The walk through this model has four steps: crank, coupler, rocker and the ground again. Depth
  // 0 thus leaves out 4 steps and depth 2 leaves out 2, the closing return to the ground being
  // counted as a step.
  const limited cases[] = {
      {"0", "Ground \"ground\" (4 steps below not shown)\n"},
      {"2",
       "Ground \"ground\"\n"
       "  Body \"crank\" by SimpleJoint \"crank_pivot\": R1 axis 0, 0, 1\n"
       "    Body \"coupler\" by SimpleJoint \"crank_coupler\": R1 axis 0, 0, 1 (2 steps below "
       "not shown)\n"},
  };
  for (const limited& c : cases) {
    const result r = run({"tree", "--depth", c.depth, example("fourbar.xml")});
    EXPECT_EQ(r.status, 0) << r.err;
    // The counts stay the whole model's.
    EXPECT_EQ(r.out, c.shown + "1 loop, 0 unconnected sides\n") << "--depth " << c.depth;
  }
  // As deep as the walk goes or deeper: all of it.
  EXPECT_EQ(run({"tree", "-d", "4", example("fourbar.xml")}).out,
            run({"tree", example("fourbar.xml")}).out);
  // A number far above the depth of the model is accepted and means no limit in effect.
  EXPECT_EQ(run({"tree", "--depth", "99999999", example("fourbar.xml")}).out,
            run({"tree", example("fourbar.xml")}).out);
  // Deep in a chain the indentation cap still holds within the depth asked for.
  scratch_folder scratch;
  const std::string file = scratch / "chain.xml";
  write_file(file, chain_document(100));
  // Of the 100 steps in the chain 40 are shown, which leaves the 60 named at the end of the last
  // line. That line carries both the level mark and the note.
  const result deep = run({"tree", "--depth", "40", file});
  EXPECT_TRUE(contains(deep.out, "\n" + std::string(60, ' ') +
                                     "[40] Body \"b40\" by Joint (60 steps below not shown)\n"))
      << deep.out;
  EXPECT_FALSE(contains(deep.out, "b41"));
  // The whole argument must be a count: signs, fractions, trailing letters and an empty text are
  // refused. The last value is too large for any built-in integer type and must be refused too,
  // not wrapped round to some smaller depth.
  for (const char* bad : {"x", "-1", "", "2x", "1.5", "99999999999999999999999"}) {
    const result r = run({"tree", "--depth", bad, example("fourbar.xml")});
    // Status 2 stands for a wrong command line, as opposed to status 1 for a file that cannot be
    // read as a model.
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_TRUE(contains(r.err, "N is a count of levels")) << r.err;
  }
  // `--depth` only goes with the text view; together with `--json` it is refused as wrong usage,
  // not silently ignored.
  EXPECT_EQ(run({"tree", "--depth", "1", "--json", example("fourbar.xml")}).status, 2);
}

// A port is a node of its own in the walk. The joint "shoulder" ends at a port of the subsystem
// "arm", and the walk goes on from there to the bodies joined to the port, with the indentation
// growing as for any other step.
TEST(Tree, GoesThroughPortsIntoNestedSubsystems) {
  const result r = run({"tree", example("robot_arm.xml")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Ground \"mount\"\n"
            "  Body \"turret\" by SimpleJoint \"waist\": R1 axis 0, 0, 1\n"
            "    Port \"shoulder_port\" in Subsystem \"arm\" by SimpleJoint \"shoulder\": R1 axis "
            "0, 1, 0\n"
            "      Body \"upper_arm\" by MasslessConnector \"shoulder_mount\"\n"
            "        Body \"forearm\" by SimpleJoint \"elbow\": R1 axis 0, 1, 0\n"
            "          Port \"tool_port\" by MasslessConnector \"tool_mount\"\n"
            "0 loops, 0 unconnected sides\n");
}

TEST(Tree, ListsWhatNoGroundReachesAndSidesThatLeadNowhere) {
  // A joint written from follower to base is walked against its direction; bodies joined
  // to each other but to no ground hang from the first of them.
  scratch_folder scratch;
  const std::string file = scratch / "m.xml";
  // Builds one side of a joint, `which` being "base" or "follower". The frame inside has no name,
  // as it only refers to the one with that id.
  auto side = [](const char* which, int ref) {
    return std::string("<") + which + "><JointSide><connection><Frame ref=\"" +
           std::to_string(ref) + "\"></Frame></connection></JointSide></" + which + ">";
  };
  // Builds a body with a single frame, whose id the joint sides use to reach the body.
  auto body = [](const char* name, int ref) {
    return std::string("<Body><name>\"") + name + "\"</name><frames><Frame ref=\"" +
           std::to_string(ref) + "\"><name>\"f\"</name></Frame></frames></Body>";
  };
  // Frames 1 to 4 belong to the bodies "a" to "d" and 5 to the ground, which no joint uses. "ab"
  // has its base on "b" and its follower on "a", "cd" runs from "c" to "d", "d_" has only a base,
  // and "none" has no side at all.
  write_file(file, "<KinovarXMLFile><subsystem><Subsystem><bodies>" + body("a", 1) + body("b", 2) +
                       body("c", 3) + body("d", 4) +
                       "</bodies><joints>"
                       "<Joint><name>\"ab\"</name>" +
                       side("base", 2) + side("follower", 1) +
                       "</Joint>"
                       "<Joint><name>\"cd\"</name>" +
                       side("base", 3) + side("follower", 4) +
                       "</Joint>"
                       "<Joint><name>\"d_\"</name>" +
                       side("base", 4) +
                       "</Joint>"
                       "<Joint><name>\"none\"</name></Joint>"
                       "</joints><grounds><Ground><name>\"g\"</name><frame><Frame ref=\"5\">"
                       "<name>\"w\"</name></Frame></frame></Ground></grounds>"
                       "</Subsystem></subsystem></KinovarXMLFile>");
  const result r = run({"tree", file});
  EXPECT_EQ(r.status, 0) << r.err;
  // The ground stands alone, so each separate group of bodies hangs from its first body in
  // document order. From "a" the joint "ab" is entered at its follower, and the line says so. The
  // 3 unconnected sides are the follower of "d_" and both sides of "none".
  EXPECT_EQ(r.out,
            "Ground \"g\"\n"
            "not reached from a ground:\n"
            "  Body \"a\"\n"
            "    Body \"b\" by Joint \"ab\" (from its follower side)\n"
            "  Body \"c\"\n"
            "    Body \"d\" by Joint \"cd\"\n"
            "      nothing by Joint \"d_\" (its follower side is connected to nothing)\n"
            "joints connected to nothing:\n"
            "  Joint \"none\" (subsystem.joints[\"none\"])\n"
            "0 loops, 3 unconnected sides\n");
}

TEST(Tree, GivesTheSameGraphAsData) {
  const result r = run({"tree", "--json", example("fourbar.xml")});
  EXPECT_EQ(r.status, 0) << r.err;
  const json doc = parse_json(r.out);
  const json_array& nodes = doc["nodes"].array();
  // The ground and three bodies make 4 nodes, although the walk below has 5 entries: the ground is
  // one node that is visited twice.
  ASSERT_EQ(nodes.size(), 4u);
  EXPECT_EQ(nodes[0]["class"].text(), "Ground");
  // Paths use names here, unlike the references in the output of `show --json`, which go by index.
  EXPECT_EQ(nodes[0]["path"].text(), "subsystem.grounds[\"ground\"]");
  EXPECT_EQ(nodes[1]["path"].text(), "subsystem.bodies[\"crank\"]");
  const json_array& joints = doc["joints"].array();
  ASSERT_EQ(joints.size(), 4u);
  EXPECT_EQ(joints[0]["name"].text(), "crank_pivot");
  // `base` and `follower` are positions in the `nodes` array, so 0 is the ground and 1 the crank.
  // The order of the nodes must not change without these numbers changing too.
  EXPECT_EQ(joints[0]["base"].number(), 0);
  EXPECT_EQ(joints[0]["follower"].number(), 1);
  EXPECT_EQ(joints[2]["primitives"][1]["name"].text(), "P1");
  EXPECT_EQ(joints[2]["primitives"][1]["axis"][0].number(), 1);
  const json_array& walk = doc["fromGrounds"].array();
  ASSERT_EQ(walk.size(), 5u);
  // The walk starts at the ground itself, which no joint leads to, so its `joint` is null.
  EXPECT_TRUE(walk[0]["joint"].is_null());
  // The last entry is the ground once more, four steps from the start. Only `closesLoop` marks it
  // as a return to a node already visited.
  EXPECT_EQ(walk[4]["node"].number(), 0);
  EXPECT_EQ(walk[4]["depth"].number(), 4);
  // `std::get` throws if the value holds something other than a bool, so a 0 or a text in its
  // place fails the test as well.
  EXPECT_TRUE(std::get<bool>(walk[4]["closesLoop"].value));
  EXPECT_FALSE(std::get<bool>(walk[3]["closesLoop"].value));
  EXPECT_EQ(doc["loops"].number(), 1);
  EXPECT_EQ(doc["unconnectedSides"].number(), 0);
}

TEST(Stats, CountsClassesAndAddsMassesPerUnit) {
  const result r = run({"stats", example("fourbar.xml")});
  EXPECT_EQ(r.status, 0) << r.err;
  // Each object counts under its own class only: the four joints appear as 1 Joint, 1
  // MasslessConnector and 2 SimpleJoint, with two sides each, hence 8 JointSide. All 8 sides are
  // connected, yet there are only 7 frames, because a reference to a frame is not counted as
  // another object.
  EXPECT_EQ(r.out,
            "objects:\n"
            "  Body               3\n"
            "  Frame              7\n"
            "  Ground             1\n"
            "  Joint              1\n"
            "  JointSide          8\n"
            "  KinovarXMLFile     1\n"
            "  MasslessConnector  1\n"
            "  Primitive          6\n"
            "  SimpleJoint        2\n"
            "  Subsystem          1\n"
            "mass:\n"
            "  subsystem    0.65 kg\n"
            "  whole model  0.65 kg\n"
            "loops: 1\n"
            "unconnected sides: 0\n");
  // A nested subsystem's mass counts in the one around it; units are never mixed.
  scratch_folder scratch;
  const std::string file = scratch / "m.xml";
  write_file(file,
             "<KinovarXMLFile><subsystem><Subsystem><bodies><Body><mass>2</mass><massUnits>"
             "\"kg\"</massUnits></Body></bodies><subsystems><Subsystem><name>\"in\"</name>"
             "<bodies><Body><mass>500</mass><massUnits>\"g\"</massUnits></Body><Body><mass>1"
             "</mass><massUnits>\"kg\"</massUnits></Body></bodies></Subsystem></subsystems>"
             "</Subsystem></subsystem></KinovarXMLFile>");
  const std::vector<std::string> printed = lines(run({"stats", file}).out);
  // The output ends with the mass heading, two subsystems, the whole model, the loops and the
  // unconnected sides. Starting 6 lines from the end and stopping 2 short of it keeps the four
  // mass lines, however many classes are listed above them.
  const std::vector<std::string> masses(printed.end() - 6, printed.end() - 2);
  EXPECT_EQ(masses,
            (std::vector<std::string>{
                "mass:", "  subsystem                   500 g + 3 kg (mixed units, not added)",
                "  subsystem.subsystems[\"in\"]  500 g + 1 kg (mixed units, not added)",
                "  whole model                 500 g + 3 kg (mixed units, not added)"}));
}

TEST(Stats, JsonGivesTheSameAsData) {
  // Masses per unit in each subsystem and the whole model, a body without a unit under null.
  scratch_folder scratch;
  const std::string file = scratch / "m.xml";
  // The body with 0.25 has no unit and the nested one is in grams, so the top subsystem needs
  // three separate sums.
  write_file(file,
             "<KinovarXMLFile><subsystem><Subsystem><bodies><Body><mass>2</mass><massUnits>"
             "\"kg\"</massUnits></Body><Body><mass>0.25</mass></Body></bodies><subsystems>"
             "<Subsystem><name>\"in\"</name><bodies><Body><mass>500</mass><massUnits>\"g\""
             "</massUnits></Body></bodies></Subsystem></subsystems></Subsystem></subsystem>"
             "</KinovarXMLFile>");
  const result r = run({"stats", "--json", file});
  ASSERT_EQ(r.status, 0) << r.err;
  const json doc = parse_json(r.out);
  EXPECT_EQ(doc["objects"].object().size(), 3u);
  EXPECT_EQ(doc["objects"]["Body"].number(), 3);
  EXPECT_EQ(doc["objects"]["Subsystem"].number(), 2);
  EXPECT_EQ(doc["objects"]["KinovarXMLFile"].number(), 1);
  // Joins the entries in the order of the array, so the comparisons check the order too: the mass
  // without a unit first, then g, then kg. `std::to_string` prints six decimals, which turns 0.25
  // into "0.250000".
  auto masses_text = [](const json& masses) {
    std::string text;
    for (const json& m : masses.array()) {
      text += std::to_string(m["mass"].number()) + " " +
              (m["unit"].is_null() ? std::string("null") : m["unit"].text()) + "; ";
    }
    return text;
  };
  const json& subsystems = doc["subsystems"];
  ASSERT_EQ(subsystems.array().size(), 2u);
  EXPECT_EQ(subsystems[0]["path"].text(), "subsystem");
  // The 500 g come from the nested subsystem. Its own entry below has nothing but those, so masses
  // add up from the inside out and never the other way.
  EXPECT_EQ(masses_text(subsystems[0]["masses"]), "0.250000 null; 500.000000 g; 2.000000 kg; ");
  EXPECT_EQ(subsystems[1]["path"].text(), "subsystem.subsystems[\"in\"]");
  EXPECT_EQ(masses_text(subsystems[1]["masses"]), "500.000000 g; ");
  EXPECT_EQ(masses_text(doc["masses"]), "0.250000 null; 500.000000 g; 2.000000 kg; ");
  EXPECT_EQ(doc["loops"].number(), 0);
  EXPECT_EQ(doc["unconnectedSides"].number(), 0);
  // A model without bodies has empty mass arrays, not missing members.
  const std::string empty = scratch / "new.xml";
  // `new` writes a model that has a top subsystem but no bodies. The subsystem must still be
  // listed, with an empty array that a reader of the JSON can loop over without a special case.
  ASSERT_EQ(run({"new", "-o", empty}).status, 0);
  const json none = parse_json(run({"stats", "--json", empty}).out);
  EXPECT_TRUE(none["masses"].array().empty());
  EXPECT_TRUE(none["subsystems"][0]["masses"].array().empty());
}

}  // namespace
}  // namespace tool_test
