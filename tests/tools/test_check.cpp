// tavex check: errors in the form compilers use, and warnings about what reading passes over.
#include "tool_runner.hpp"

namespace tool_test {
namespace {

// A document whose top subsystem holds the given children.
std::string document(const std::string& subsystem_children) {
  return "<KinovarXMLFile><subsystem><Subsystem>" + subsystem_children +
         "</Subsystem></subsystem></KinovarXMLFile>\n";
}

// A body with a numbered frame, and a joint whose base refers to the given number.
std::string referring(int frame_ref, int reference) {
  return "<bodies><Body><name>\"b\"</name><frames><Frame ref=\"" + std::to_string(frame_ref) +
         "\"><name>\"f\"</name></Frame></frames></Body></bodies>"
         "<joints><Joint><name>\"j\"</name><base><JointSide><connection><Frame ref=\"" +
         std::to_string(reference) + "\"></Frame></connection></JointSide></base></Joint></joints>";
}

TEST(Check, ValidFilesPrintNothing) {
  const result r = run({"check", example("fourbar.xml"), example("robot_arm.xml"),
                        example("minimal.xml"), fixture("linkage.xml")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  // Any class may stand at the root.
  scratch_folder scratch;
  write_file(scratch / "frame.xml", "<Frame><name>\"f\"</name></Frame>");
  EXPECT_EQ(run({"check", scratch / "frame.xml"}).status, 0);
}

TEST(Check, ReportsWhereAndWhyADocumentIsRejected) {
  struct rejected {
    std::string text;
    std::string report;  // after "FILE"
  };
  const rejected cases[] = {
      {"", ":1:1: error: unexpected end of input"},
      {"<?xml version=\"1.0\"?>\n", ":2:1: error: unexpected end of input"},
      {"<KinovarXMLFile><subsystem>", ":1:28: error: unexpected end of input"},
      {"<a>1<b></b></a>", ":1:5: error: unexpected \"<\""},
      {"<a>\n  <b>1</b>\n  <c>x</c>\n</a>", ":3:6: error: unexpected NAME \"x\""},
      {"<a>\"x\" 2</a>", ":1:8: error: unexpected VALUE \"2\""},
      {"<a b></a>", ":1:5: error: unexpected \">\""},
      {"<a>1</a>", ": error: the root element <a> names no class; no object is read"},
      {"<Body></Body>", ": error: the root element <Body> is empty; no object is read"},
  };
  scratch_folder scratch;
  const std::string file = scratch / "doc.xml";
  for (const rejected& c : cases) {
    write_file(file, c.text);
    const result r = run({"check", file});
    EXPECT_EQ(r.status, 1) << c.text;
    EXPECT_EQ(r.out, file + c.report + "\n") << c.text;
  }
}

TEST(Check, WarnsAboutWhatReadingPassesOverOrLeavesUndone) {
  struct warned {
    std::string subsystem_children;
    std::string warning;  // after "FILE: warning: "
  };
  const warned cases[] = {
      // Elements no class knows, where objects stand.
      {"<bodies><Bodyy><name>\"x\"</name></Bodyy></bodies>",
       "subsystem.bodies: <Bodyy> is passed over: no class is named Bodyy"},
      {"<bodies><Body></Body></bodies>",
       "subsystem.bodies: the empty element <Body> is passed over: an object element holds at "
       "least its name"},
      {"<grounds><Ground><frame><Frame><name>\"a\"</name></Frame><Frame><name>\"b\"</name>"
       "</Frame></frame></Ground></grounds>",
       "subsystem.grounds[0].frame: <Frame> is passed over: only the first object is read"},
      // Parts of an object that no property stands for.
      {"<colour>\"red\"</colour>", "subsystem: <colour> is no part of a Subsystem and is not read"},
      {"<bodies><Body><tag>5</tag></Body></bodies>",
       "subsystem.bodies[0]: <tag> is no part of a Body and is not read"},
      {"<name>\"a\"</name><name>\"b\"</name>",
       "subsystem.name: appears more than once; only the first is read"},
      // Values of the wrong kind or count.
      {"<name>5</name>",
       "subsystem.name: the value is a number where a text belongs; it reads "
       "as empty"},
      {"<id>\"x\"</id>", "subsystem.id: the value is a text where a number belongs; it reads as 0"},
      {"<id>1,2</id>", "subsystem.id: holds 2 values; only the first is read"},
      {"<bodies><Body><inertia>1,2</inertia></Body></bodies>",
       "subsystem.bodies[0].inertia: holds 2 of 9 numbers; the rest read as 0"},
      {"<bodies><Body><mass><x>1</x></mass></Body></bodies>",
       "subsystem.bodies[0].mass: holds elements where values belong; it reads as 0"},
      {"<bodies>1</bodies>",
       "subsystem.bodies: holds values where objects belong; they are not "
       "read"},
      // Joint sides whose reference resolves to no object.
      {referring(1, 2),
       "subsystem.joints[0].base.connection: no object carries ref 2; the side "
       "is read unconnected"},
      {referring(5, 5),
       "subsystem.joints[0].base.connection: ref 5 is out of range: with 1 "
       "numbered object the reader takes the numbers 1 to 1; the side is read "
       "unconnected"},
      {"<joints><Joint ref=\"1\"><name>\"j\"</name><base><JointSide><connection><Joint ref=\"1\">"
       "</Joint></connection></JointSide></base></Joint></joints>",
       "subsystem.joints[0].base.connection: ref 1 names subsystem.joints[0], which holds the "
       "side itself; the side is read unconnected"},
      {"<joints><Joint><base><JointSide><connection><Frame></Frame></connection></JointSide>"
       "</base></Joint></joints>",
       "subsystem.joints[0].base.connection: <Frame> carries no ref number, so it refers to "
       "nothing; the side is read unconnected"},
      // Ref numbers carried twice.
      {"<bodies><Body><frames><Frame ref=\"1\"><name>\"a\"</name></Frame><Frame ref=\"1\">"
       "<name>\"b\"</name></Frame></frames></Body></bodies>",
       "subsystem.bodies[0].frames[1]: ref 1 is carried by 2 objects (subsystem.bodies[0]."
       "frames[0], subsystem.bodies[0].frames[1]); references to it resolve to the last, "
       "subsystem.bodies[0].frames[1]"},
  };
  scratch_folder scratch;
  const std::string file = scratch / "doc.xml";
  for (const warned& c : cases) {
    write_file(file, document(c.subsystem_children));
    const result r = run({"check", file});
    EXPECT_EQ(r.status, 0) << c.warning;
    EXPECT_EQ(r.out, file + ": warning: " + c.warning + "\n");
    const result strict = run({"check", "--strict", file});
    EXPECT_EQ(strict.status, 1) << c.warning;
    EXPECT_EQ(strict.out, r.out);
  }
}

TEST(Check, NamesPartsDeepInsideANestedDocumentByTheirWholePath) {
  // Subsystems nested 1,500 deep, each with a part no class reads, a duplicate ref number
  // at the bottom and a reference to the outermost subsystem, which holds the side.
  constexpr int levels = 1500;
  std::string text = "<KinovarXMLFile><subsystem>";
  std::string path = "subsystem";
  for (int i = 0; i < levels; ++i) {
    text += i == 0 ? R"(<Subsystem ref = "1">)" : "<Subsystem>";
    text += "<extra>1</extra><subsystems>";
    if (i + 1 < levels) path += ".subsystems[0]";
  }
  text += R"(<Subsystem ref = "2"><name>"a"</name></Subsystem>)"
          R"(<Subsystem ref = "2"><joints><Joint><base><JointSide><connection>)"
          R"(<Subsystem ref = "1"></Subsystem></connection></JointSide></base></Joint></joints>)"
          "</Subsystem>";
  for (int i = 0; i < levels; ++i) text += "</subsystems></Subsystem>";
  text += "</subsystem></KinovarXMLFile>\n";
  scratch_folder scratch;
  const std::string file = scratch / "deep.xml";
  write_file(file, text);
  const result r = run({"check", file});
  const std::vector<std::string> reported = lines(r.out);
  ASSERT_EQ(reported.size(), std::size_t{levels + 2}) << r.err;
  const std::string prefix = file + ": warning: ";
  EXPECT_EQ(reported[levels - 1],
            prefix + path + ": <extra> is no part of a Subsystem and is not read");
  const std::string a = path + ".subsystems[0]", b = path + ".subsystems[1]";
  EXPECT_EQ(reported[levels], prefix + b + ": ref 2 is carried by 2 objects (" + a + ", " + b +
                                  "); references to it resolve to the last, " + b);
  EXPECT_EQ(reported[levels + 1], prefix + b +
                                      ".joints[0].base.connection: ref 1 names subsystem, which "
                                      "holds the side itself; the side is read unconnected");
}

TEST(Check, GoesOnAfterAFileThatFails) {
  scratch_folder scratch;
  const std::string fourbar = read_file(example("fourbar.xml"));
  write_file(scratch / "truncated.xml", fourbar.substr(0, fourbar.find('\n', 1000) + 1));
  write_file(scratch / "binary.xml", read_file(tool).substr(0, 4096));
  const result r = run({"check", scratch / "missing.xml", scratch / "truncated.xml",
                        scratch / "binary.xml", example("fourbar.xml"), scratch.path()});
  EXPECT_EQ(r.status, 1);
  const std::vector<std::string> reported = lines(r.out);
  ASSERT_EQ(reported.size(), 4u) << r.out;
  EXPECT_EQ(reported[0], scratch / "missing.xml: error: cannot open: No such file or directory");
  EXPECT_EQ(reported[1].rfind(scratch / "truncated.xml:", 0), 0u);
  EXPECT_TRUE(contains(reported[1], ": error: unexpected end of input")) << reported[1];
  EXPECT_EQ(reported[2].rfind(scratch / "binary.xml:1:", 0), 0u) << reported[2];
  EXPECT_EQ(reported[3], scratch.path() + ": error: cannot read: it is a folder");
}

TEST(Check, ReadsStandardInput) {
  EXPECT_EQ(run({"check", "-"}, stdin_text(read_file(example("robot_arm.xml")))).status, 0);
  const result r = run({"check", "-"}, stdin_text("<Body>"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "<stdin>:1:7: error: unexpected end of input\n");
}

}  // namespace
}  // namespace tool_test
