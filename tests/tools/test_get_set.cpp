// tavex get and tavex set: properties by path, values as the file writes them.
#include <sstream>

#include "big_models.hpp"
#include "tool_runner.hpp"

namespace tool_test {
namespace {

// Runs get and set on a private copy of linkage.xml and compares the exit status, both output
// streams and the bytes of the file with what is expected. GoogleTest builds a fresh fixture
// object for each test, so no edit passes from one test to the next, but inside a test the edits
// pile up in file_ and the order of the run calls matters. Across the tests, status 1 goes with an
// operand that is well formed but does not fit the document or cannot be stored, and status 2 with
// one that breaks the grammar. Refusals are checked by reading the file before and after, since a
// set must be written whole or not at all.
class GetSet : public ::testing::Test {
 protected:
  // The fixture is copied because the tests overwrite file_; pointing them at the original would
  // let one test spoil the input of the others.
  void SetUp() override { write_file(file_, read_file(fixture("linkage.xml"))); }
  // Returns the output with its final newline, so expected strings end in \n. The status is tested
  // with EXPECT because an ASSERT cannot stand in a function that returns a value; after a failure
  // the caller goes on with whatever was printed.
  std::string get(const std::string& path) {
    const result r = run({"get", file_, path});
    EXPECT_EQ(r.status, 0) << path << ": " << r.err;
    return r.out;
  }

  // Must stay declared before file_: members are initialised in declaration order, and the path in
  // file_ is built from this folder.
  scratch_folder scratch_;
  const std::string file_ = scratch_ / "linkage.xml";
};

// Values no body or frame can have, and unit names of no unit of their quantity, are
// written as given, each with the warning check would give it; values that can be are
// written without a word, and -q quiets the warnings.
TEST_F(GetSet, SetWarnsOfWhatNoBodyOrFrameCanHaveAndWritesItStill) {
  // The inertia has 1, 1 and 3 on its diagonal, and 3 > 1 + 1 breaks the triangle inequality. The
  // orientation has determinant 1 * 1 * -1 = -1, a reflection. A mass of 0 is reported as missing,
  // not as negative, so it needs an operand of its own.
  const std::vector<std::string> wrong = {
      "subsystem.bodies[0].mass=-1",
      "subsystem.bodies[0].inertia=1, 0, 0, 0, 1, 0, 0, 0, 3",
      "subsystem.bodies[0].frames[0].orientation=[[1, 0, 0], [0, 1, 0], [0, 0, -1]]",
      "subsystem.bodies[1].mass=0",
      "subsystem.joints[0].primitives[0].axis=0, 0, 0",
      "subsystem.bodies[0].massUnits=\"metres\"",
      "subsystem.bodies[0].frames[0].positionUnits=\"kg\"",
  };
  // Kept as a vector so that the very same operands can be run again with -q added.
  std::vector<std::string> command = {"set", file_};
  command.insert(command.end(), wrong.begin(), wrong.end());
  const result warned = run(command);
  EXPECT_EQ(warned.status, 0) << warned.err;
  // The whole text is compared, which fixes the order of the warnings to that of the operands and
  // allows no further line. A new warning that also fits one of these values will fail here.
  EXPECT_EQ(warned.err,
            "tavex: warning: subsystem.bodies[0].mass: is negative (-1) [-Wnegative]\n"
            "tavex: warning: subsystem.bodies[0].inertia: its principal moments 1, 1 and 3 break "
            "the triangle inequality: 3 is more than the sum of the other two "
            "[-Winertia-triangle]\n"
            "tavex: warning: subsystem.bodies[0].frames[0].orientation: is not a rotation matrix "
            "(orthonormal with determinant +1): its determinant is -1 (a reflection); its "
            "orientationType is \"\" [-Worientation]\n"
            "tavex: warning: subsystem.bodies[1].mass: has no mass (none is given, or 0) "
            "[-Wmissing-mass]\n"
            "tavex: warning: subsystem.joints[0].primitives[0].axis: is all zeros: the "
            "primitive has no direction [-Wzero-axis]\n"
            "tavex: warning: subsystem.bodies[0].massUnits: \"metres\" is no unit name the "
            "tool knows for mass [-Wunknown-unit]\n"
            "tavex: warning: subsystem.bodies[0].frames[0].positionUnits: \"kg\" is a unit of "
            "mass, not of length [-Wunit-dimension]\n");
  // Reading back shows that the warnings did not hold up the write. The matrix was given as rows
  // and comes back as nine plain numbers; being diagonal, it reads the same by rows or by columns,
  // so the order of the numbers is not tested here.
  EXPECT_EQ(get("subsystem.bodies[0].mass"), "-1\n");
  EXPECT_EQ(get("subsystem.bodies[0].frames[0].orientation"), "1, 0, 0, 0, 1, 0, 0, 0, -1\n");

  command.push_back("-q");
  const result quiet = run(command);
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");

  // The inertia sits right on the limit: 2 equals 1 + 1, and equality is allowed. The orientation
  // is a quarter turn about z with determinant +1, so its negative entry alone must raise nothing.
  const result sound = run({"set", file_, "subsystem.bodies[0].mass=0.5",
                            "subsystem.bodies[0].inertia=1, 0, 0, 0, 1, 0, 0, 0, 2",
                            "subsystem.bodies[0].frames[0].orientation=0, 1, 0, -1, 0, 0, 0, 0, 1",
                            "subsystem.bodies[0].massUnits=\"g\"",
                            "subsystem.bodies[0].frames[0].positionUnits=\"\""});
  EXPECT_EQ(sound.status, 0);
  EXPECT_EQ(sound.err, "");
}

TEST_F(GetSet, GetPrintsValuesAsTheFileWritesThem) {
  struct got {
    const char* path;
    const char* printed;
  };
  // Elements are reached both by index and by quoted name. A matrix prints as one flat list, and a
  // connection prints as the path of its target, using names where the target has them, or as none
  // when it refers to nothing.
  const got cases[] = {
      {"modelName", "\"linkage\"\n"},
      {"subsystem.name", "\"top\"\n"},
      {"subsystem.bodies[0].mass", "2.5\n"},
      {"subsystem.bodies[\"arm\"].massUnits", "\"kg\"\n"},
      {"subsystem.bodies[0].inertia", "1, 2, 3, 4, 5, 6, 7, 8, 9\n"},
      {"subsystem.bodies[\"arm\"].frames[0].position", "0.1, 0.2, 0.3\n"},
      {"subsystem.bodies[\"arm\"].frames[\"tip\"].position", "1, 0, 0\n"},
      {"subsystem.joints[0].base.connection", "subsystem.grounds[\"floor\"].frame\n"},
      {"subsystem.joints[\"hinge\"].follower.connection",
       "subsystem.bodies[\"arm\"].frames[\"base_cs\"]\n"},
      {"subsystem.joints[1].base.connection", "none\n"},
      // Through a reference, to the object it refers to.
      {"subsystem.joints[0].base.connection.name", "\"origin\"\n"},
      {"subsystem.subsystems[0].joints[0].base.connection",
       "subsystem.subsystems[\"inner\"].connectionPorts[\"p\"].outside\n"},
      {"subsystem.joints[0].primitives[0].axis", "0, 0, 1\n"},
      {"subsystem.id", "0\n"},
  };
  for (const got& c : cases) EXPECT_EQ(get(c.path), c.printed) << c.path;
  // Several paths print one after another.
  const result r = run({"get", file_, "subsystem.bodies[1].mass", "subsystem.bodies[2].mass"});
  // The output carries no paths here, so the order of the arguments is all that tells the two
  // masses apart.
  EXPECT_EQ(r.out, "1\n3\n");
}

TEST_F(GetSet, GetPrintsAnObjectAsItsElementAndAListAsItsElements) {
  const std::string ground = get("subsystem.grounds[0]");
  // rfind with start position 0 can match at the very beginning alone, which makes this a "starts
  // with" test.
  EXPECT_EQ(ground.rfind("<Ground>\n  <name>\"floor\"</name>\n", 0), 0u) << ground;
  // The fixture has a single ground, so equal output means that a list adds no wrapper or
  // separator around its elements.
  EXPECT_EQ(get("subsystem.grounds"), ground);
  const std::string frames = get("subsystem.bodies[0].frames");
  // Holds because the two frames of this body take the same number of lines; giving one of them an
  // extra property in the fixture would break the sum.
  EXPECT_EQ(lines(frames).size(), 2 * lines(get("subsystem.bodies[0].frames[0]")).size());
}

// Each path goes through both get and set, which must fail alike. In the set case the complaint
// about the path has to come ahead of any about the value 1 or about setting an element of a list.
TEST_F(GetSet, APathThatNamesNothingIsAFailure) {
  struct bad_path {
    const char* path;
    const char* says;
  };
  // With three bodies the valid indices are 0 to 2 and -3 to -1, so 3 and -4 are the first ones
  // outside at either end. A name shared by two elements is refused instead of picking the first,
  // as a silent choice could change the wrong body.
  const bad_path cases[] = {
      {"subsystem.bodies[0].mas",
       "'subsystem.bodies[0]' (class Body) has no property 'mas'; its properties are name, tag,"},
      {"colour", "the root object (class KinovarXMLFile) has no property 'colour'"},
      {"subsystem.bodies[3].mass", "'subsystem.bodies' has 3 elements; there is no element 3"},
      {"subsystem.bodies[-4].mass", "'subsystem.bodies' has 3 elements; there is no element -4"},
      {"subsystem.bodies[\"leg\"]", "no element of 'subsystem.bodies' is named \"leg\""},
      {"subsystem.bodies[\"twin\"].mass",
       "elements 1 and 2 of 'subsystem.bodies' are both named \"twin\"; choose one by index"},
      {"subsystem.bodies[0].mass[0]", "'subsystem.bodies[0].mass' is a number, not a list"},
      {"subsystem.bodies[0][0]", "'subsystem.bodies[0]' is an object, not a list"},
      {"subsystem.name.x", "'subsystem.name' is a text, it has no properties"},
      {"subsystem.joints[1].base.connection.name",
       "'subsystem.joints[1].base.connection' holds no object"},
  };
  const std::string before = read_file(file_);
  for (const bad_path& c : cases) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"get", file_, c.path},
          std::vector<std::string>{"set", file_, std::string(c.path) + "=1"}}) {
      const result r = run(args);
      EXPECT_EQ(r.status, 1) << c.path;
      EXPECT_EQ(r.out, "");
      // The message must open with the path as it was typed, then give the reason, which often
      // names the shorter part of the path where the search stopped.
      EXPECT_TRUE(contains(r.err, std::string("tavex: ") + c.path + ": " + c.says)) << r.err;
    }
  }
  // One comparison after the loop is enough: had any of the set commands written, the bytes would
  // differ.
  EXPECT_EQ(read_file(file_), before);
}

// An index -k stands for size - k: among three bodies -1 is element 2 and -3 is element 0. It may
// appear at several steps of one path, each counted in its own list.
TEST_F(GetSet, ANegativeIndexCountsFromTheListsEnd) {
  // The same grammar for every command that takes a path: get, set, add and remove.
  const std::pair<const char*, const char*> same[] = {
      {"subsystem.bodies[-1].mass", "subsystem.bodies[2].mass"},
      {"subsystem.bodies[-3].name", "subsystem.bodies[0].name"},
      {"subsystem.bodies[-3].frames[-1].name", "subsystem.bodies[0].frames[1].name"},
      {"subsystem.joints[-2].follower.connection.name",
       "subsystem.joints[0].follower.connection.name"},
      {"subsystem.subsystems[-1].connectionPorts[-1].inside",
       "subsystem.subsystems[0].connectionPorts[0].inside"},
  };
  for (const auto& [from_end, from_start] : same)
    EXPECT_EQ(get(from_end), get(from_start)) << from_end;
  // The loop compares two outputs with each other; this pins one of them to a known value, so that
  // both forms being wrong in the same way is noticed.
  EXPECT_EQ(get("subsystem.bodies[-3].frames[-1].name"), "\"tip\"\n");
  ASSERT_EQ(run({"set", file_, "subsystem.bodies[-1].mass=7"}).status, 0);
  EXPECT_EQ(get("subsystem.bodies[2].mass"), "7\n");
  // Bodies 1 and 2 share the name "twin", so the neighbour is checked to be sure that the index,
  // not the name, chose the element.
  EXPECT_EQ(get("subsystem.bodies[1].mass"), "1\n");
  // The new frame goes to the end of the list, so afterwards -1 names it and no longer the frame
  // that was last before.
  const result added = run({"add", file_, "subsystem.bodies[-1].frames", "name=\"end\""});
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(get("subsystem.bodies[2].frames[-1].name"), "\"end\"\n");
  ASSERT_EQ(run({"remove", file_, "subsystem.bodies[-1].frames[-1]"}).status, 0);
  // Body 2 had one frame before the add, so once the added one is gone the last and the first are
  // the same element again.
  EXPECT_EQ(get("subsystem.bodies[2].frames[-1].name"), get("subsystem.bodies[2].frames[0].name"));
  // Not an index: -0 (it would be a second name for the first element), a sign alone, two.
  for (const char* bad : {"subsystem.bodies[-0].mass", "subsystem.bodies[-].mass",
                          "subsystem.bodies[--1].mass", "subsystem.bodies[+1].mass"}) {
    // Status 2, where an index out of range gives 1: these are rejected as text, whatever the
    // document holds.
    const result r = run({"get", file_, bad});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_TRUE(contains(r.err, "path '" + std::string(bad) + "'")) << r.err;
  }
}

TEST_F(GetSet, AWildcardNamesEveryElementOfAList) {
  // Each place goes with its own path: by name where the name is unique in its list, else
  // by index, and a path without [*] prints its value alone as before.
  const result r = run({"get", file_, "subsystem.bodies[*].frames[*].name",
                        "subsystem.bodies[0].name", "subsystem.grounds[*].name"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Body 1 has no frames and adds no line, which is no error as long as other bodies match. Body 2
  // is shown by index because its name is shared with body 1, while its frame "only" is unique in
  // its own list.
  EXPECT_EQ(r.out,
            "subsystem.bodies[\"arm\"].frames[\"base_cs\"].name \"base_cs\"\n"
            "subsystem.bodies[\"arm\"].frames[\"tip\"].name \"tip\"\n"
            "subsystem.bodies[2].frames[\"only\"].name \"only\"\n"
            "\"arm\"\n"
            "subsystem.grounds[\"floor\"].name \"floor\"\n");
  // Every path printed names its place again on its own.
  const result masses = run({"get", file_, "subsystem.bodies[*].mass"});
  ASSERT_EQ(masses.status, 0) << masses.err;
  // This local hides the helper function lines() for the rest of the test.
  std::istringstream lines(masses.out);
  for (std::string line; std::getline(lines, line);) {
    // The path ends at the first space, which works because no name printed in these paths
    // contains one. The newline is added back since getline removes it and get keeps it.
    const std::size_t space = line.find(' ');
    EXPECT_EQ(get(line.substr(0, space)), line.substr(space + 1) + "\n") << line;
  }

  // set changes every place in one write, beside changes of single places.
  const result set =
      run({"set", file_, "subsystem.bodies[*].massUnits=\"g\"", "subsystem.bodies[1].mass=4",
           "subsystem.bodies[*].frames[*].name=\"f\""});
  ASSERT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(get("subsystem.bodies[*].massUnits"),
            "subsystem.bodies[\"arm\"].massUnits \"g\"\n"
            "subsystem.bodies[1].massUnits \"g\"\n"
            "subsystem.bodies[2].massUnits \"g\"\n");
  EXPECT_EQ(get("subsystem.bodies[1].mass"), "4\n");
  // Renamed frames are no longer unique in their list, so they print by index; the steps
  // without [*] stay as given.
  EXPECT_EQ(get("subsystem.bodies[0].frames[*].name"),
            "subsystem.bodies[0].frames[0].name \"f\"\n"
            "subsystem.bodies[0].frames[1].name \"f\"\n");
}

TEST_F(GetSet, TwoStarsStandForEverySubsystemNestedAtAnyDepth) {
  // Replaces the fixture with a generated model: a top subsystem, two stations and two arms in
  // each, 1 + 2 + 4 = 7 subsystems, hence seven lines below.
  write_file(file_, big_model::nested(2, 2, 1));
  // Each subsystem before those inside it; ** may stand for no step at all.
  EXPECT_EQ(get("subsystem.**.name"),
            "subsystem.name \"cell\"\n"
            "subsystem.subsystems[\"station_1\"].name \"station_1\"\n"
            "subsystem.subsystems[\"station_1\"].subsystems[\"arm_1_1\"].name \"arm_1_1\"\n"
            "subsystem.subsystems[\"station_1\"].subsystems[\"arm_1_2\"].name \"arm_1_2\"\n"
            "subsystem.subsystems[\"station_2\"].name \"station_2\"\n"
            "subsystem.subsystems[\"station_2\"].subsystems[\"arm_2_1\"].name \"arm_2_1\"\n"
            "subsystem.subsystems[\"station_2\"].subsystems[\"arm_2_2\"].name \"arm_2_2\"\n");
  // Subsystems without bodies add nothing; only the arms hold any.
  const result set = run({"set", file_, "subsystem.**.bodies[*].massUnits=\"g\""});
  ASSERT_EQ(set.status, 0) << set.err;
  const std::string units = get("subsystem.subsystems[*].subsystems[*].bodies[*].massUnits");
  // The arms lie exactly two levels down, so the spelled out path and the ** path must reach the
  // same places, in the same order and with the same printed paths.
  EXPECT_EQ(units, get("subsystem.**.bodies[*].massUnits"));
  std::istringstream lines(units);
  // Needed beside the comparison above, which two empty outputs would also pass. Two stations with
  // two arms of one body each give 4.
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_TRUE(line.ends_with(".massUnits \"g\"")) << line;
  }
  EXPECT_EQ(count, 4) << units;
  // A path may not end in **, may not index it and may not use three stars; these are errors of
  // grammar, hence status 2.
  for (const char* bad : {"subsystem.**", "subsystem.**[0].name", "subsystem.***.name"}) {
    EXPECT_EQ(run({"get", file_, bad}).status, 2) << bad;
  }
}

TEST_F(GetSet, EachChangeOfOneSetFindsItsPathAfterTheChangesBeforeIt) {
  // Lists and names are looked up once per command: a rename, or an object replaced with
  // a copy, must still be seen by the operands after it.
  const result renamed =
      run({"set", file_, "subsystem.bodies[0].name=\"first\"", "subsystem.bodies[\"first\"].mass=5",
           "subsystem.bodies[2].name=\"third\"", "subsystem.bodies[\"twin\"].mass=6"});
  ASSERT_EQ(renamed.status, 0) << renamed.err;
  EXPECT_EQ(get("subsystem.bodies[*].mass"),
            "subsystem.bodies[\"first\"].mass 5\n"
            "subsystem.bodies[\"twin\"].mass 6\n"
            "subsystem.bodies[\"third\"].mass 3\n");
  const std::string before = read_file(file_);
  // The file still calls this body "first" when the command starts. The first operand renames it
  // in memory, so the second finds nothing, and the rename must then not reach the file either.
  const result old_name = run(
      {"set", file_, "subsystem.bodies[0].name=\"arm2\"", "subsystem.bodies[\"first\"].mass=7"});
  EXPECT_EQ(old_name.status, 1);
  EXPECT_TRUE(contains(old_name.err, "no element of 'subsystem.bodies' is named \"first\""))
      << old_name.err;
  EXPECT_EQ(read_file(file_), before);
}

TEST_F(GetSet, AWildcardThatMatchesNothingOrCannotBeSetChangesNothing) {
  struct bad_path {
    const char* operand;
    const char* says;
  };
  // An empty list is an error in the first case because no place at all is left; in a wider match,
  // lists without elements are just passed over. In the second, body 0 does have a frames[1], but
  // body 1 has no frames, and a plain index must exist in each element the wildcard names.
  const bad_path cases[] = {
      // The list inside is empty: nothing matches, and the message names that list.
      {"subsystem.subsystems[*].bodies[*].mass",
       "matches nothing: 'subsystem.subsystems[\"inner\"].bodies' has no elements"},
      // One place refused refuses the whole set, even after others were changed.
      {"subsystem.bodies[*].frames[1].name",
       "'subsystem.bodies[1].frames' has 0 elements; there is no element 1"},
      {"subsystem.bodies[*]", "names an element of a list, not a property"},
  };
  const std::string before = read_file(file_);
  for (const bad_path& c : cases) {
    const result r = run({"set", file_, std::string(c.operand) + "=1"});
    EXPECT_EQ(r.status, 1) << c.operand;
    EXPECT_TRUE(contains(r.err, c.says)) << r.err;
  }
  EXPECT_EQ(read_file(file_), before);
  // A command that takes one place refuses a wildcard.
  const result removed = run({"remove", file_, "subsystem.bodies[*]"});
  // Status 1, not 2: the wildcard is good grammar, but remove needs a single place.
  EXPECT_EQ(removed.status, 1);
  EXPECT_TRUE(contains(removed.err, "[*] and ** name many places")) << removed.err;
  EXPECT_EQ(read_file(file_), before);
}

TEST_F(GetSet, SetThenGetGivesTheValueSet) {
  struct change {
    std::string assignment;
    std::string path;
    std::string got;
  };
  // All cases run in turn on one file, so a later one sees the names and values left by those
  // before it. Numbers follow C notation: 0x1F is 31, and 017 is octal, 1 * 8 + 7 = 15. Some cases
  // are written by one path and read by another, such as frames["tip"] and frames[1], to show that
  // both reach the same object. The connection comes back with the frame's name but the body's
  // index, as two bodies are called "twin".
  const change cases[] = {
      {"subsystem.bodies[0].mass=0.75", "subsystem.bodies[0].mass", "0.75"},
      {"subsystem.bodies[1].mass=-1.5e3", "subsystem.bodies[1].mass", "-1500"},
      {"subsystem.bodies[2].mass=0x1F", "subsystem.bodies[2].mass", "31"},
      {"subsystem.id=017", "subsystem.id", "15"},
      {"subsystem.bodies[0].volume=.5", "subsystem.bodies[0].volume", "0.5"},
      {"subsystem.bodies[0].surfaceArea=2.", "subsystem.bodies[0].surfaceArea", "2"},
      {"subsystem.bodies[0].frames[\"tip\"].position=1.5, -2, 3e-7",
       "subsystem.bodies[0].frames[1].position", "1.5, -2, 3e-07"},
      {"subsystem.bodies[0].inertia=9,8,7,6,5,4,3,2,1", "subsystem.bodies[0].inertia",
       "9, 8, 7, 6, 5, 4, 3, 2, 1"},
      {"subsystem.bodies[0].name=\"link1\"", "subsystem.bodies[\"link1\"].name", "\"link1\""},
      {"subsystem.bodies[0].massUnits=\"\"", "subsystem.bodies[0].massUnits", "\"\""},
      {"modelName=\"a \\\"quoted\\\" name, with a comma\"", "modelName",
       "\"a \\\"quoted\\\" name, with a comma\""},
      {"subsystem.joints[1].base.connection=subsystem.bodies[2].frames[0]",
       "subsystem.joints[1].base.connection", "subsystem.bodies[2].frames[\"only\"]"},
  };
  for (const change& c : cases) {
    const result r = run({"set", file_, c.assignment});
    // Standard error is shown on failure but not required to be empty, since the negative mass
    // among the cases is accepted with a warning.
    EXPECT_EQ(r.status, 0) << c.assignment << ": " << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(get(c.path), c.got + "\n") << c.assignment;
  }
  // Everything changed still reads as a valid document, and the earlier changes are kept.
  EXPECT_EQ(run({"check", file_}).out, "");
  EXPECT_EQ(get("subsystem.bodies[1].mass"), "-1500\n");
  // In the file the numbers are joined by bare commas, while get puts a space after each comma.
  EXPECT_TRUE(contains(read_file(file_), "<position>1.5,-2,3e-07</position>"));
}

TEST_F(GetSet, ARefusedValueChangesNothing) {
  struct refused {
    const char* assignment;
    const char* says;
  };
  // Covers wrong shapes, wrong kinds of value, targets that are not properties, and references.
  // The path on the right of a reference is looked up too, so bodies[9] fails there just as it
  // would on the left, and its target must be of a class the property accepts.
  const refused cases[] = {
      {"subsystem.bodies[0].frames[0].position=1, 0",
       "subsystem.bodies[0].frames[0].position: Parameter must be double array of length 3."},
      {"subsystem.bodies[0].frames[0].position=1, 2, 3, 4",
       "Parameter must be double array of length 3."},
      {"subsystem.bodies[0].inertia=1, 2, 3",
       "subsystem.bodies[0].inertia: Parameter must be an 3x3 double matrix."},
      {"subsystem.bodies[0].mass=1, 2", "expects a real 1x1 double matrix, got a 1x2 matrix"},
      {"subsystem.bodies[0].mass=\"heavy\"", "expects a real 1x1 double matrix, got a text"},
      {"subsystem.bodies[0].name=5", "expects a text, got a 1x1 matrix"},
      {"subsystem.bodies[0].name=\"a\", 5", "a value is either one text in quotes or numbers"},
      {"subsystem.bodies=subsystem.bodies[0]", "a list cannot be set"},
      {"subsystem.bodies[0]=subsystem.bodies[1]", "names an element of a list, not a property"},
      {"subsystem.joints[0].base.connection=subsystem.joints[0]",
       "expects a handle of class 'Connectable', got a handle of class 'SimpleJoint'"},
      {"subsystem.joints[0].base.connection=subsystem.bodies[9]", "there is no element 9"},
  };
  const std::string before = read_file(file_);
  for (const refused& c : cases) {
    // A good change before the refused one is not written either.
    const result r = run({"set", file_, "subsystem.bodies[1].mass=42", c.assignment});
    EXPECT_EQ(r.status, 1) << c.assignment;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(contains(r.err, c.says)) << r.err;
    // Compared inside the loop so that a write is blamed on the case that made it.
    EXPECT_EQ(read_file(file_), before) << c.assignment;
  }
}

TEST_F(GetSet, SetWritesToAnotherFileOrToStandardOutput) {
  const std::string before = read_file(file_);
  // With -o the result goes to this file, and the input must keep its bytes.
  const std::string out = scratch_ / "changed.xml";
  ASSERT_EQ(run({"set", file_, "subsystem.bodies[0].mass=7", "-o", out}).status, 0);
  EXPECT_EQ(read_file(file_), before);
  EXPECT_EQ(run({"get", out, "subsystem.bodies[0].mass"}).out, "7\n");

  // With - as the input the document comes from standard input and, without -o, the result goes to
  // standard output. The get that follows reads that output as a document, so nothing but the
  // document may be printed there.
  const result piped = run({"set", "-", "subsystem.name=\"piped\""}, stdin_text(before));
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(run({"get", "-", "subsystem.name"}, stdin_text(piped.out)).out, "\"piped\"\n");
  // The same output, asked for by -o - with a named input file, which must then stay as it was.
  const result to_stdout = run({"set", file_, "subsystem.id=3", "-o", "-"});
  EXPECT_EQ(run({"get", "-", "subsystem.id"}, stdin_text(to_stdout.out)).out, "3\n");
  EXPECT_EQ(read_file(file_), before);

  // A document that cannot be written leaves everything as it was.
  const result unwritable =
      run({"set", file_, "subsystem.id=3", "-o", scratch_ / "no/such/folder/x.xml"});
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_TRUE(contains(unwritable.err, "tavex: cannot write")) << unwritable.err;
  EXPECT_EQ(read_file(file_), before);
}

TEST_F(GetSet, SetWarnsWhenTheFileCannotHoldTheDigitsGiven) {
  const result r = run({"set", file_, "subsystem.bodies[0].mass=2.123456789"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(contains(r.err,
                       "tavex: warning: subsystem.bodies[0].mass: the file holds six "
                       "significant digits: 2.123456789 is written as 2.12346"))
      << r.err;
  // 2.123456789 is rounded, not cut: the digits after 2.12345 begin with 6, so the sixth becomes
  // 6.
  EXPECT_EQ(get("subsystem.bodies[0].mass"), "2.12346\n");
  // Once, for the whole file written: the rounded value set and one the file gave.
  const result again = run({"set", file_, "subsystem.bodies[0].volume=0.333333333",
                            "subsystem.bodies[1].volume=1234567"});
  EXPECT_EQ(again.status, 0);
  // The summary is the last line; what comes before it is left open here.
  EXPECT_EQ(lines(again.err).back(),
            "tavex: warning: the written file holds 2 reals rounded to six significant digits");
}

TEST_F(GetSet, SetTakesAMatrixInFileOrderOrAsItsRows) {
  const std::string path = "subsystem.bodies[0].frames[0].orientation";
  // The flat form runs column by column: 0, 1, 0 is the first column, -1, 0, 0 the second and 0,
  // 0, 1 the third. Read across, that gives the rows [0, -1, 0], [1, 0, 0] and [0, 0, 1] used
  // below.
  ASSERT_EQ(run({"set", file_, path + "=0, 1, 0, -1, 0, 0, 0, 0, 1"}).status, 0);
  const std::string file_order = read_file(file_);
  // Puts the identity in between, so that the file can match file_order again only if the next
  // command really writes the rows it is given.
  ASSERT_EQ(run({"set", file_, path + "=[[1, 0, 0], [0, 1, 0], [0, 0, 1]]"}).status, 0);
  ASSERT_EQ(run({"set", file_, path + "=[[0, -1, 0], [1, 0, 0], [0, 0, 1]]"}).status, 0);
  EXPECT_EQ(read_file(file_), file_order);
  // A vector in brackets; the host judges the shape of rows as of numbers.
  ASSERT_EQ(run({"set", file_, "subsystem.bodies[0].frames[0].position=[1, 2, 3]"}).status, 0);
  EXPECT_EQ(get("subsystem.bodies[0].frames[0].position"), "1, 2, 3\n");
  const std::string before = read_file(file_);
  // A 2x2 matrix is well formed and fails on its shape, with status 1. Rows of unequal length make
  // no matrix at all, so they fail as grammar, with status 2.
  const result square = run({"set", file_, path + "=[[1, 0], [0, 1]]"});
  EXPECT_EQ(square.status, 1);
  EXPECT_TRUE(contains(square.err, "3x3")) << square.err;
  const result ragged = run({"set", file_, path + "=[[1, 0, 0], [0, 1]]"});
  EXPECT_EQ(ragged.status, 2);
  EXPECT_TRUE(contains(ragged.err, "rows of different lengths")) << ragged.err;
  EXPECT_EQ(read_file(file_), before);
}

TEST_F(GetSet, InfinitiesGoBackAndForthAsTheFileWritesThemAndNanIsRefused) {
  // 1e999 is beyond the range of a double and becomes infinity; 1e-999 is too small for one and
  // becomes 0. Neither is refused.
  ASSERT_EQ(run({"set", file_, "subsystem.bodies[0].mass=1e999", "subsystem.bodies[1].mass=-1e999",
                 "subsystem.bodies[2].mass=1e-999", "--force"})
                .status,
            0);
  EXPECT_TRUE(contains(read_file(file_), "<mass>1e999</mass>"));
  const std::string printed = get("subsystem.bodies[0].mass");
  EXPECT_EQ(printed, "1e999\n");
  EXPECT_EQ(get("subsystem.bodies[1].mass"), "-1e999\n");
  EXPECT_EQ(get("subsystem.bodies[2].mass"), "0\n");
  // What get prints, set takes.
  const result back = run({"set", file_, "subsystem.bodies[1].mass=" + printed.substr(0, 5)});
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(get("subsystem.bodies[1].mass"), "1e999\n");
  const std::string before = read_file(file_);
  // The word nan is accepted as a number and is refused when the value is to be written, as the
  // message about the element shows; hence status 1 and not 2.
  const result nan = run({"set", file_, "subsystem.bodies[0].mass=nan"});
  EXPECT_EQ(nan.status, 1);
  EXPECT_TRUE(contains(nan.err, "cannot write NaN in element \"mass\"")) << nan.err;
  EXPECT_EQ(read_file(file_), before);
}

TEST_F(GetSet, BadInputFiles) {
  scratch_folder scratch;
  const std::string text = read_file(file_);
  // Losing the last 40 bytes cuts off the end of the document, so its root element is never
  // closed.
  write_file(scratch / "truncated.xml", text.substr(0, text.size() - 40));
  // The first 8192 bytes of the tool's own file serve as input that is not XML.
  write_file(scratch / "binary.xml", read_file(tool).substr(0, 8192));
  for (const std::string& file :
       {scratch / "missing.xml", scratch / "truncated.xml", scratch / "binary.xml"}) {
    const result got = run({"get", file, "subsystem.name"});
    EXPECT_EQ(got.status, 1) << file;
    EXPECT_EQ(got.out, "");
    const result set = run({"set", file, "subsystem.name=\"x\""});
    EXPECT_EQ(set.status, 1) << file;
    // Both commands must fail while loading the document, with the same words, before what they
    // were asked to do comes into play.
    EXPECT_EQ(set.err, got.err);
  }
  // A failed set must neither create the file it could not find nor rewrite the damaged one.
  EXPECT_FALSE(std::filesystem::exists(scratch / "missing.xml"));
  EXPECT_EQ(read_file(scratch / "truncated.xml"), text.substr(0, text.size() - 40));
}

}  // namespace
}  // namespace tool_test
