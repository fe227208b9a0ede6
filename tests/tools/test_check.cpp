// tavex check: errors and named warnings in the form compilers use, with the source line
// and a caret; JSON records; warnings silenced by name.
#include <filesystem>
#include <regex>
#include <set>

#include "json_value.hpp"
#include "tool_runner.hpp"

namespace tool_test {
namespace {

// A document whose top subsystem holds the given children, on one line.
std::string document(const std::string& subsystem_children) {
  // The wrapper before the children is 38 characters long (16 + 11 + 11), so the first child
  // starts at column 39. The columns expected further down, such as 39 for <bodies/> and 43 for
  // the number in <id>012</id>, rest on this length. A change to the wrapper shifts them all.
  return "<KinovarXMLFile><subsystem><Subsystem>" + subsystem_children +
         "</Subsystem></subsystem></KinovarXMLFile>\n";
}

// A body with a numbered frame, and a joint whose base refers to the given number.
std::string referring(int frame_ref, int reference) {
  // The body has a mass and an inertia, so it draws no missing-mass or missing-inertia warning.
  // The joint has only a base, so its absent follower gives an unconnected warning besides
  // whatever the reference gives. With (1, 2) the one numbered object is 1 and the reference finds
  // nothing. With (5, 5) the two agree, but 5 lies outside the range 1 to 1.
  return "<bodies><Body><name>\"b\"</name><mass>1</mass><inertia>1,0,0,0,1,0,0,0,1</inertia>"
         "<frames><Frame ref=\"" +
         std::to_string(frame_ref) +
         "\"><name>\"f\"</name></Frame></frames></Body></bodies>"
         "<joints><Joint><name>\"j\"</name><base><JointSide><connection><Frame ref=\"" +
         std::to_string(reference) + "\"></Frame></connection></JointSide></base></Joint></joints>";
}

// The first line of each diagnostic: the lines that start with the file's name.
std::vector<std::string> headlines(const std::string& err, const std::string& file) {
  std::vector<std::string> found;
  for (const std::string& line : lines(err)) {
    // rfind with position 0 can match only at the start, so this is a prefix test that does not
    // search the whole line. Hints start with the file's name too, as "FILE:4:5: note: ...", and
    // are dropped so that the number of headlines equals the number of findings. Source lines and
    // caret lines start with blanks and fail the prefix test.
    if (line.rfind(file + ":", 0) == 0 && !contains(line, ": note: ")) found.push_back(line);
  }
  return found;
}

TEST(Check, ValidFilesPrintNothingButTheCount) {
  // With a single file even the count is left out, so both streams are empty. The summary line
  // appears on standard error once several files are given. --strict makes a passing status mean
  // that there were no warnings either.
  const result one = run({"check", "--strict", example("fourbar.xml")});
  EXPECT_EQ(one.status, 0);
  EXPECT_EQ(one.out, "");
  EXPECT_EQ(one.err, "");
  const result r = run({"check", "--strict", example("fourbar.xml"), example("robot_arm.xml"),
                        example("minimal.xml")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "3 files checked: 3 passed, 0 failed (0 errors, 0 warnings)\n");
  // Any class may stand at the root.
  scratch_folder scratch;
  // The root is a bare Frame without the KinovarXMLFile wrapper. It has a name because an empty
  // root element is rejected, as the <Body></Body> case below shows.
  write_file(scratch / "frame.xml", "<Frame><name>\"f\"</name></Frame>");
  EXPECT_EQ(run({"check", scratch / "frame.xml"}).status, 0);
}

TEST(Check, PrintsThePlaceTheSourceLineACaretAndAHint) {
  scratch_folder scratch;
  const std::string file = scratch / "m.xml";
  // The leading tab and the negative mass are there for the second half of the test. The first
  // half uses the same line to show that a syntax error keeps the warning about the mass from
  // being reported.
  const std::string bodies =
      "\t<bodies><Body><name>\"arm\"</name><mass>-2</mass><inertia>1,0,0,0,1,0,0,0,1</inertia>"
      "</Body></bodies>\n";
  write_file(file,
             "<KinovarXMLFile>\n"
             "  <subsystem><Subsystem>\n" +
                 bodies +
                 "    <subsystems/>\n"
                 "  </Subsystem></subsystem>\n"
                 "</KinovarXMLFile>\n");
  const result r = run({"check", file});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, file +
                       ":4:5: error: <subsystems/> is read as a start tag, whose element is never "
                       "closed: the format has no self-closing tags\n"
                       "    4 |     <subsystems/>\n"
                       "      |     ^\n" +
                       file + ":4:5: note: write <subsystems></subsystems> for an empty element\n");
  // Mended, the warning about the mass stands under its element; a tab is one column.
  write_file(file,
             "<KinovarXMLFile>\n"
             "  <subsystem><Subsystem>\n" +
                 bodies +
                 "  </Subsystem></subsystem>\n"
                 "</KinovarXMLFile>\n");
  const result warned = run({"check", file});
  EXPECT_EQ(warned.status, 0);
  // Column 34 is the start of <mass>, not of its value: the tab takes column 1, <bodies> 2 to 9,
  // <Body> 10 to 15 and the name element 16 to 33. The echoed line shows the tab as one blank,
  // which keeps the caret under the element.
  EXPECT_EQ(warned.err,
            file +
                ":3:34: warning: subsystem.bodies[0].mass: is negative (-2) "
                "[-Wnegative]\n"
                "    3 |  <bodies><Body><name>\"arm\"</name><mass>-2</mass><inertia>1,0,0,0,"
                "1,0,0,0,1</inertia></Body></bodies>\n"
                "      |                                  ^\n");
  // Colour only when asked for or on a terminal; the tests' standard error is a file.
  const result coloured = run({"check", "--color", "always", file});
  // The escape sequence sets bold magenta before the severity word and resets it right after, so
  // the message itself stays uncoloured.
  EXPECT_TRUE(contains(coloured.err, "\033[1;35mwarning:\033[0m")) << coloured.err;
}

TEST(Check, ReportsWhereAndWhyADocumentIsRejected) {
  struct rejected {
    std::string text;
    // Holds the place, the severity and the message together, so each case fixes the exact line
    // and column as well as the wording.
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
      {"<a>1</a>", ":1:1: error: the root element <a> names no class; no object is read"},
      {"<Body></Body>", ":1:1: error: the root element <Body> is empty; no object is read"},
      // A self-closing tag is where the trouble starts, not the end of the file.
      {document("<bodies/><joints></joints>"),
       ":1:39: error: <bodies/> is read as a start tag, whose element is never closed: the "
       "format has no self-closing tags"},
  };
  scratch_folder scratch;
  const std::string file = scratch / "doc.xml";
  for (const rejected& c : cases) {
    // Each case overwrites the same file, so the cases must run one after another.
    write_file(file, c.text);
    const result r = run({"check", file});
    EXPECT_EQ(r.status, 1) << c.text;
    EXPECT_EQ(r.out, "");
    const std::vector<std::string> reported = headlines(r.err, file);
    // Exactly one error per document: the reader stops at the first one. This has to be an ASSERT
    // because the next line indexes the vector. It leaves the whole test, so cases after a wrong
    // count are not run.
    ASSERT_EQ(reported.size(), 1u) << r.err;
    EXPECT_EQ(reported[0], file + c.report) << c.text;
  }
}

// Warnings, and the errors a broken ref numbering gives (which fail without --strict), each
// with the name that silences it.
TEST(Check, EachNamedFindingHasANameThatSilencesIt) {
  // One row per finding. The loop at the end of the test runs the tool three times for each row:
  // as it is, with --strict, and with the finding silenced.
  struct warned {
    std::string subsystem_children;
    // Used in two places: to build the -W and -Wno- switches, and as the tag expected at the end
    // of the headline.
    std::string name;
    std::string warning;  // after "FILE:LINE:COLUMN: warning: ", before " [-WNAME]"
    // Because of the default, rows for plain warnings can leave the field out. Rows that set it
    // expect the word "error" and status 1 already in the run without --strict.
    bool error = false;   // reported as "error:" and failing without --strict
  };
  // Left open on purpose: a row adds what it needs and must close </Body></bodies> itself.
  const std::string body = "<bodies><Body><name>\"b\"</name>";
  // Refers to ref 1, so a row that uses it needs an object numbered 1, which the next constant
  // supplies. Without one the row would also get an undefined-ref finding.
  const std::string connected =
      "<JointSide><connection><Frame ref=\"1\"></Frame></connection></JointSide>";
  const std::string frame = "<frames><Frame ref=\"1\"><name>\"f\"</name></Frame></frames>";
  // Every row must give exactly one finding under the switches set in the loop. Matrices are read
  // column by column: in 1,0,0,0.5,1,... the fourth number is row 1 column 2. For the inertia
  // 2,1,0,1,2,0,0,0,5 the upper block has the eigenvalues 1 and 3, and 5 is more than their sum of
  // 4. In the octal rows 012 is 8 + 2 = 10, and -09 reads as 0 because 9 is no octal digit.
  const warned cases[] = {
      // Elements no class knows, where objects stand.
      {"<bodies><Bodyy><name>\"x\"</name></Bodyy></bodies>", "unread",
       "subsystem.bodies: <Bodyy> is passed over: no class is named Bodyy"},
      {"<bodies><Body></Body></bodies>", "unread",
       "subsystem.bodies: the empty element <Body> is passed over: an object element holds at "
       "least its name"},
      {"<grounds><Ground><frame><Frame><name>\"a\"</name></Frame><Frame><name>\"b\"</name>"
       "</Frame></frame></Ground></grounds>",
       "unread",
       "subsystem.grounds[0].frame: <Frame> is passed over: only the first object is read"},
      // Parts of an object that no property stands for.
      {"<colour>\"red\"</colour>", "unread",
       "subsystem: <colour> is no part of a Subsystem and is not read"},
      {"<bodies><Body><tag>5</tag></Body></bodies>", "unread",
       "subsystem.bodies[0]: <tag> is no part of a Body and is not read"},
      {"<name>\"a\"</name><name>\"b\"</name>", "unread",
       "subsystem.name: appears more than once; only the first is read"},
      // Values of the wrong kind or count.
      {"<name>5</name>", "unread",
       "subsystem.name: the value is a number where a text belongs; it reads as empty"},
      {"<id>\"x\"</id>", "unread",
       "subsystem.id: the value is a text where a number belongs; it reads as 0"},
      {"<id>1,2</id>", "unread", "subsystem.id: holds 2 values; only the first is read"},
      {"<bodies><Body><inertia>1,0,0,0,1</inertia></Body></bodies>", "unread",
       "subsystem.bodies[0].inertia: holds 5 of 9 numbers; the rest read as 0"},
      {"<bodies><Body><mass><x>1</x></mass></Body></bodies>", "unread",
       "subsystem.bodies[0].mass: holds elements where values belong; it reads as 0"},
      {"<bodies>1</bodies>", "unread",
       "subsystem.bodies: holds values where objects belong; they are not read"},
      // What the element tree does not keep.
      {"<name>\"a\"</nam>", "end-tag",
       "subsystem.name: the end tag </nam> closes <name>: the reader does not compare their names"},
      {"<name x=\"1\">\"a\"</name>", "attribute",
       "subsystem.name: the attribute \"x\" is not read: only \"ref\" means something"},
      {body + frame + "</Body></bodies><joints><Joint><base>" + connected +
           "</base><follower><JointSide ref=\"2\" ref=\"3\"><connection><Frame ref=\"1\">"
           "</Frame></connection></JointSide></follower></Joint></joints>",
       "attribute",
       "subsystem.joints[0].follower: a second \"ref\" attribute is not read: the first "
       "decides"},
      {"<bodies/></bodies>", "self-closing",
       "subsystem.bodies: <bodies/> reads as the start tag <bodies>: what follows is read as "
       "inside it"},
      // Numbers the file writes otherwise than they are written.
      {"<id>012</id>", "octal",
       "subsystem.id: 012 has a leading zero and reads as the octal "
       "number 10"},
      {"<id>-09</id>", "octal",
       "subsystem.id: -09 has a leading zero and reads as the octal "
       "number 0"},
      {"<id>0.1234567</id>", "rounding",
       "subsystem.id: 0.1234567 is written back as 0.123457: the file keeps six significant "
       "digits"},
      {"<id>1234567</id>", "rounding",
       "subsystem.id: 1234567 is written back as 1.23457e+06: the file keeps six significant "
       "digits"},
      // Names a path cannot choose between.
      {body + "</Body><Body><name>\"b\"</name></Body></bodies>", "duplicate-name",
       "subsystem.bodies[1]: is named \"b\", as subsystem.bodies[0] is; a path by name cannot "
       "choose between them"},
      // Sides connected to nothing.
      {body + frame + "</Body></bodies><joints><Joint><base>" + connected +
           "</base><follower><JointSide><connection><tavex_base></tavex_base></connection>"
           "</JointSide></follower></Joint></joints>",
       "unconnected", "subsystem.joints[0].follower: is connected to nothing"},
      {body + frame + "</Body></bodies><joints><Joint><base>" + connected +
           "</base></Joint></joints>",
       "unconnected",
       "subsystem.joints[0].follower: no side is given: the follower side is connected to "
       "nothing"},
      // Values no body or frame can have.
      {body + "<mass>-0.5</mass></Body></bodies>", "negative",
       "subsystem.bodies[0].mass: is negative (-0.5)"},
      {body + "<surfaceArea>-1e-3</surfaceArea></Body></bodies>", "negative",
       "subsystem.bodies[0].surfaceArea: is negative (-0.001)"},
      {body + "<inertia>1,0,0,0.5,1,0,0,0,1</inertia></Body></bodies>", "inertia",
       "subsystem.bodies[0].inertia: is not symmetric: row 1 column 2 is 0.5, row 2 column 1 "
       "is 0"},
      {body + "<inertia>1,0,0,0,1,0,0,0,-1</inertia></Body></bodies>", "inertia",
       "subsystem.bodies[0].inertia: is not positive semi-definite: its smallest eigenvalue is "
       "-1"},
      {body + "<frames><Frame><orientation>2,0,0,0,1,0,0,0,1</orientation><orientationType>"
              "\"3x3 Transform\"</orientationType></Frame></frames></Body></bodies>",
       "orientation",
       "subsystem.bodies[0].frames[0].orientation: is not a rotation matrix (orthonormal with "
       "determinant +1): column 1 has length 2; its orientationType is \"3x3 Transform\""},
      {body + "<frames><Frame><orientation>1,0,0,0,1,0,0,0,-1</orientation></Frame></frames>"
              "</Body></bodies>",
       "orientation",
       "subsystem.bodies[0].frames[0].orientation: is not a rotation matrix (orthonormal with "
       "determinant +1): its determinant is -1 (a reflection); its orientationType is \"\""},
      {body + "<inertia>1,0,0,0,1,0,0,0,3</inertia></Body></bodies>", "inertia-triangle",
       "subsystem.bodies[0].inertia: its principal moments 1, 1 and 3 break the triangle "
       "inequality: 3 is more than the sum of the other two"},
      {body + "<inertia>2,1,0,1,2,0,0,0,5</inertia></Body></bodies>", "inertia-triangle",
       "subsystem.bodies[0].inertia: its principal moments 1, 3 and 5 break the triangle "
       "inequality: 5 is more than the sum of the other two"},
      // Values a body or a primitive cannot do without.
      {body + "<inertia>1,0,0,0,1,0,0,0,1</inertia></Body></bodies>", "missing-mass",
       "subsystem.bodies[0].mass: has no mass (none is given, or 0)"},
      {body + "<mass>0</mass></Body></bodies>", "missing-mass",
       "subsystem.bodies[0].mass: has no mass (none is given, or 0)"},
      {body + "<mass>1</mass></Body></bodies>", "missing-inertia",
       "subsystem.bodies[0].inertia: has no inertia (none is given, or all zero)"},
      {body + "<inertia>0,0,0,0,0,0,0,0,0</inertia></Body></bodies>", "missing-inertia",
       "subsystem.bodies[0].inertia: has no inertia (none is given, or all zero)"},
      {"<joints><Joint><primitives><Primitive><name>\"p\"</name><axis>0,0,0</axis></Primitive>"
       "</primitives></Joint></joints>",
       "zero-axis",
       "subsystem.joints[0].primitives[0].axis: is all zeros: the primitive has no "
       "direction"},
      {"<joints><Joint><primitives><Primitive><name>\"p\"</name></Primitive></primitives>"
       "</Joint></joints>",
       "zero-axis",
       "subsystem.joints[0].primitives[0].axis: is all zeros: the primitive has no "
       "direction"},
      // Joints whose two sides meet in one body.
      {body + frame + "</Body></bodies><joints><Joint><base>" + connected + "</base><follower>" +
           connected + "</follower></Joint></joints>",
       "self-joint",
       "subsystem.joints[0]: both sides connect to subsystem.bodies[0].frames[0]: the joint "
       "joins a frame to itself"},
      {body +
           "<frames><Frame ref=\"1\"><name>\"f\"</name></Frame><Frame ref=\"2\"><name>\"g\""
           "</name></Frame></frames></Body></bodies><joints><Joint><base>" +
           connected +
           "</base><follower><JointSide><connection><Frame ref=\"2\"></Frame>"
           "</connection></JointSide></follower></Joint></joints>",
       "self-joint",
       "subsystem.joints[0]: both sides connect to frames of subsystem.bodies[0] "
       "(subsystem.bodies[0].frames[0] and subsystem.bodies[0].frames[1]): the joint joins a "
       "body to itself"},
      // Unit names.
      {body + "<massUnits>\"metres\"</massUnits></Body></bodies>", "unknown-unit",
       "subsystem.bodies[0].massUnits: \"metres\" is no unit name the tool knows for mass"},
      {body + "<massUnits>\"mm\"</massUnits></Body></bodies>", "unit-dimension",
       "subsystem.bodies[0].massUnits: \"mm\" is a unit of length, not of mass"},
      {body + "<massUnits>\"kg\"</massUnits></Body><Body><name>\"c\"</name><massUnits>\"g\""
              "</massUnits></Body></bodies>",
       "mixed-units",
       "subsystem.bodies[1].massUnits: \"g\" where subsystem.bodies[0].massUnits is \"kg\": one "
       "model gives mass in two units"},
      // Joint sides whose reference resolves to no object.
      {referring(1, 2), "undefined-ref",
       "subsystem.joints[0].base.connection: no object carries ref 2; the side is read "
       "unconnected",
       true},
      {referring(5, 5), "undefined-ref",
       "subsystem.joints[0].base.connection: ref 5 is out of range: with 1 numbered object the "
       "reader takes the numbers 1 to 1; the side is read unconnected",
       true},
      {"<joints><Joint ref=\"1\"><name>\"j\"</name><base><JointSide><connection><Joint ref=\"1\">"
       "</Joint></connection></JointSide></base></Joint></joints>",
       "undefined-ref",
       "subsystem.joints[0].base.connection: ref 1 names subsystem.joints[0], which holds the "
       "side itself; the side is read unconnected"},
      {"<joints><Joint><base><JointSide><connection><Frame></Frame></connection></JointSide>"
       "</base></Joint></joints>",
       "undefined-ref",
       "subsystem.joints[0].base.connection: <Frame> carries no ref number, so it refers to "
       "nothing; the side is read unconnected"},
      // Ref numbers carried twice.
      {"<bodies><Body><frames><Frame ref=\"1\"><name>\"a\"</name></Frame><Frame ref=\"1\">"
       "<name>\"b\"</name></Frame></frames></Body></bodies>",
       "duplicate-ref",
       "subsystem.bodies[0].frames[1]: ref 1 is carried by 2 objects (subsystem.bodies[0]."
       "frames[0], subsystem.bodies[0].frames[1]); references to it resolve to the last, "
       "subsystem.bodies[0].frames[1]",
       true},
  };
  scratch_folder scratch;
  const std::string file = scratch / "doc.xml";
  // The path goes into a regular expression, so its special characters need a backslash: doc.xml
  // becomes doc\.xml. In the replacement $& stands for the matched character. Without this a dot
  // would match any character, and a bracket or plus sign in the scratch path could change or
  // break the pattern.
  const std::string file_pattern =
      std::regex_replace(file, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
  for (const warned& c : cases) {
    // The line is fixed at 1 because document() writes everything on one line. The column is left
    // open, since it differs from row to row and other tests check it exactly. The severity is
    // part of the pattern, so an error reported as a warning does not match.
    const std::regex place(file_pattern + ":1:[0-9]+: " + (c.error ? "error" : "warning") + ": ");
    write_file(file, document(c.subsystem_children));
    // Sides left unconnected by the small fixtures are not what most cases are about.
    // Nor are the masses and inertias their bodies leave out, or joints with both sides on
    // their one frame.
    std::vector<std::string> command = {"check"};
    // Each of the four names is switched off unless it is the one the row is about, which is
    // switched on by name. For a self-joint row the command gets -Wno-unconnected,
    // -Wno-missing-mass, -Wno-missing-inertia and -Wself-joint. A new warning that these small
    // fixtures trigger by accident has to be added to this list.
    for (const char* other : {"unconnected", "missing-mass", "missing-inertia", "self-joint"}) {
      command.push_back((c.name == other ? "-W" : "-Wno-") + std::string(other));
    }
    // The file must stay the last argument, because the silencing switch is later inserted just
    // before the end.
    command.push_back(file);
    const result r = run(command);
    EXPECT_EQ(r.status, c.error ? 1 : 0) << c.warning << r.err;
    const std::vector<std::string> reported = headlines(r.err, file);
    // Indexing the first headline below needs this to hold, and a second finding would mean that
    // the row tests more than it names.
    ASSERT_EQ(reported.size(), 1u) << c.warning << "\n" << r.err;
    // Cutting the place off leaves the message and the tag. regex_replace returns a line without a
    // match unchanged, so the search on the next line shows whether the place or severity was at
    // fault or the wording.
    EXPECT_EQ(std::regex_replace(reported[0], place, ""), c.warning + " [-W" + c.name + "]");
    EXPECT_TRUE(std::regex_search(reported[0], place)) << reported[0];
    // Goes in right after "check", before the other switches.
    command.insert(command.begin() + 1, "--strict");
    const result strict = run(command);
    EXPECT_EQ(strict.status, 1) << c.warning;
    // --strict changes the exit status only: the text stays the same, and a warning is not
    // relabelled as an error.
    EXPECT_EQ(strict.err, r.err);
    // Lands after the switches already there and before the file. For the four names of the loop
    // above the command now holds both -WNAME and -Wno-NAME, and the later one has to win.
    command.insert(command.end() - 1, "-Wno-" + c.name);
    const result silenced = run(command);
    // Status 0 is expected under --strict and for the rows marked as errors too, so silencing a
    // name also takes away its power to fail the check.
    EXPECT_EQ(silenced.status, 0) << c.name;
    EXPECT_EQ(silenced.err, "") << c.name;
  }
}

// A thin plate's largest principal moment is the sum of the other two: the bound itself,
// on the axes and turned about one, with the last digit the file keeps rounded.
TEST(Check, TakesAnInertiaAtTheTriangleBound) {
  scratch_folder scratch;
  const std::string file = scratch / "plate.xml";
  // The first plate has the moments 1, 1 and 2, exactly at the bound. The block 1.5, 0.5, 0.5, 1.5
  // of the second has the eigenvalues 1 and 2, whose sum is 3, so 3.00001 goes over by one unit in
  // the sixth digit. The comparison must allow for that much, while still rejecting 1, 1 and 3 in
  // the test above.
  write_file(file, document("<bodies><Body><name>\"a\"</name><mass>1</mass><inertia>1,0,0,0,1,0,0,"
                            "0,2</inertia></Body><Body><name>\"b\"</name><mass>1</mass><inertia>"
                            "1.5,0.5,0,0.5,1.5,0,0,0,3.00001</inertia></Body></bodies>"));
  const result r = run({"check", "--strict", file});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

TEST(Check, NamesPartsDeepInsideANestedDocumentByTheirWholePath) {
  // Subsystems nested 1,500 deep, each with a part no class reads, a duplicate ref number
  // at the bottom and a reference to the outermost subsystem, which holds the side.
  constexpr int levels = 1500;
  std::string text = "<KinovarXMLFile><subsystem>";
  std::string path = "subsystem";
  for (int i = 0; i < levels; ++i) {
    // Only the outermost subsystem carries ref 1, so the reference at the bottom resolves to an
    // object that contains the whole rest of the document.
    text += i == 0 ? R"(<Subsystem ref = "1">)" : "<Subsystem>";
    text += "<extra>1</extra><subsystems>";
    // The last round adds no step, so path names the innermost of the 1,500 subsystems. It has
    // 1,499 steps after "subsystem", which makes 9 + 1,499 * 14 = 20,995 characters.
    if (i + 1 < levels) path += ".subsystems[0]";
  }
  // These two stand as children 0 and 1 of the innermost subsystem. Both carry ref 2, which gives
  // the duplicate, and the second holds the joint side that refers back to ref 1.
  text += R"(<Subsystem ref = "2"><name>"a"</name></Subsystem>)"
          R"(<Subsystem ref = "2"><joints><Joint><base><JointSide><connection>)"
          R"(<Subsystem ref = "1"></Subsystem></connection></JointSide></base></Joint></joints>)"
          "</Subsystem>";
  // Closes the levels opened above. The outer <subsystem> and the root are closed separately on
  // the next line.
  for (int i = 0; i < levels; ++i) text += "</subsystems></Subsystem>";
  text += "</subsystem></KinovarXMLFile>\n";
  scratch_folder scratch;
  const std::string file = scratch / "deep.xml";
  write_file(file, text);
  // The joint has no follower, and its base is read as unconnected. Both would add warnings and
  // upset the count below.
  const result r = run({"check", "-Wno-unconnected", file});
  const std::vector<std::string> reported = headlines(r.err, file);
  // One finding for each <extra>, one for the duplicate number and one for the reference, 1,502 in
  // all. A failure prints only the first 2,000 characters, because the paths alone add up to many
  // millions.
  ASSERT_EQ(reported.size(), std::size_t{levels + 2}) << r.err.substr(0, 2000);
  // All on line 1; the columns grow with the document.
  const std::regex place("^[^ ]*:1:[0-9]+: (warning|error): ");
  auto message = [&](std::size_t i) { return std::regex_replace(reported[i], place, ""); };
  // The <extra> findings come first, from the outside in, so index 1,499 is the innermost one. The
  // two findings about ref numbers follow after all of them.
  EXPECT_EQ(message(levels - 1),
            path + ": <extra> is no part of a Subsystem and is not read [-Wunread]");
  const std::string a = path + ".subsystems[0]", b = path + ".subsystems[1]";
  EXPECT_EQ(message(levels), b + ": ref 2 is carried by 2 objects (" + a + ", " + b +
                                 "); references to it resolve to the last, " + b +
                                 " [-Wduplicate-ref]");
  EXPECT_EQ(message(levels + 1), b + ".joints[0].base.connection: ref 1 names subsystem, which "
                                     "holds the side itself; the side is read unconnected "
                                     "[-Wundefined-ref]");
}

TEST(Check, GivesFindingsAsJsonRecords) {
  scratch_folder scratch;
  const std::string good = scratch / "good.xml";
  const std::string bad = scratch / "bad.xml";
  write_file(good, document("<id>012</id>"));
  write_file(bad, "<Body>\n");
  const result r = run({"check", "--json", good, bad});
  EXPECT_EQ(r.status, 1);
  // With --json the findings go to standard output, and standard error stays empty: even the count
  // for two files is left out.
  EXPECT_EQ(r.err, "");
  const json doc = parse_json(r.out);
  ASSERT_EQ(doc.array().size(), 2u) << r.out;
  const json& octal = doc[0];
  EXPECT_EQ(octal["file"].text(), good);
  EXPECT_EQ(octal["line"].number(), 1);
  // The column of the number itself: 38 characters of wrapper and 4 of <id> stand before it.
  EXPECT_EQ(octal["column"].number(), 43);
  EXPECT_EQ(octal["severity"].text(), "warning");
  EXPECT_EQ(octal["name"].text(), "octal");
  EXPECT_EQ(octal["path"].text(), "subsystem.id");
  // The path has its own field here, so the message does not start with it as the text form does.
  // The hint, a separate note line in text, is a field as well.
  EXPECT_EQ(octal["message"].text(), "012 has a leading zero and reads as the octal number 10");
  EXPECT_EQ(octal["hint"].text(), "write 10 if that is meant, else leave out the 0");
  const json& error = doc[1];
  EXPECT_EQ(error["severity"].text(), "error");
  // A syntax error belongs to no named warning and to no object in the model, so there is neither
  // a name to silence nor a path to give.
  EXPECT_TRUE(error["name"].is_null());
  EXPECT_TRUE(error["path"].is_null());
  EXPECT_EQ(error["line"].number(), 2);
  EXPECT_EQ(error["message"].text(), "unexpected end of input");
  // Silenced warnings are left out of the records too; nothing at all is an empty array.
  const result quiet = run({"check", "--json", "-Wno-octal", good});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(parse_json(quiet.out).array().size(), 0u) << quiet.out;
}

// What a text merge of two edits leaves behind: a ref number carried by two frames, and
// references to numbers no object carries any more.
TEST(Check, FailsOnTheRefNumbersOfABrokenMergeWithoutStrict) {
  std::string text = read_file(example("fourbar.xml"));
  // ASSERT_NE returns only from this lambda, so a text that is not found is reported while the
  // test goes on. The lambda must return void for ASSERT to compile. The check guards replace(),
  // which would throw if given npos.
  auto replace_first = [&text](const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  };
  // Afterwards two frames carry 1 and none carries 2. The text to find has blanks around the
  // equals sign, as the example file writes it.
  replace_first("<Frame ref = \"2\">", "<Frame ref = \"1\">");
  // The closing tag right after the start tag picks an empty Frame, which is a reference, and not
  // the frame that carries the number 7.
  replace_first("<Frame ref = \"7\"></Frame>", "<Frame ref = \"9\"></Frame>");
  scratch_folder scratch;
  const std::string file = scratch / "merged.xml";
  write_file(file, text);
  const result r = run({"check", "--json", file});
  EXPECT_EQ(r.status, 1) << r.out;
  std::vector<std::string> names;
  // The parsed value needs a name of its own: array() called on a temporary in the loop header
  // could leave the loop walking over destroyed data.
  const json records = parse_json(r.out);
  for (const json& record : records.array()) {
    EXPECT_EQ(record["severity"].text(), "error") << r.out;
    names.push_back(record["name"].is_null() ? "" : record["name"].text());
  }
  // The frame that was 2 is referred to as 2 still, and the reference moved on to 9 finds
  // nothing.
  EXPECT_EQ(names, (std::vector<std::string>{"duplicate-ref", "undefined-ref", "undefined-ref"}))
      << r.out;
  // Status 1 and three headlines show that -q affects neither the errors nor the outcome.
  const result plain = run({"check", "-q", file});
  EXPECT_EQ(plain.status, 1);
  EXPECT_EQ(headlines(plain.err, file).size(), 3u) << plain.err;  // -q leaves out warnings only
  // The references still lead nowhere, yet the file passes: with both names silenced no finding is
  // left that could fail it.
  EXPECT_EQ(run({"check", "-Wno-duplicate-ref", "-Wno-undefined-ref", file}).status, 0);
}

TEST(Check, RefusesAnUnknownWarningName) {
  const result r = run({"check", "-Wno-octl", example("minimal.xml")});
  // Status 2 stands for a command that cannot be run as given, apart from status 1 for a file that
  // fails. The message quotes the name without its -Wno- prefix.
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(contains(r.err, "no warning is named 'octl'")) << r.err;
}

TEST(Check, GoesOnAfterAFileThatFails) {
  scratch_folder scratch;
  const std::string fourbar = read_file(example("fourbar.xml"));
  // Cuts after the first line break at or beyond offset 1,000, so the last line is whole and only
  // the closing tags are lost. The example has to be longer than that: without such a line break
  // npos + 1 wraps to 0 and the file would be empty.
  write_file(scratch / "truncated.xml", fourbar.substr(0, fourbar.find('\n', 1000) + 1));
  write_file(scratch / "binary.xml", read_file(tool).substr(0, 4096));
  // Five operands, of which only fourbar.xml passes. It stands after three that fail, which shows
  // that a failure does not end the run. The last one is a folder given without -r.
  const result r = run({"check", scratch / "missing.xml", scratch / "truncated.xml",
                        scratch / "binary.xml", example("fourbar.xml"), scratch.path()});
  EXPECT_EQ(r.status, 1);
  std::vector<std::string> reported;
  for (const std::string& line : lines(r.err)) {
    if (contains(line, ": error: ")) reported.push_back(line);
  }
  ASSERT_EQ(reported.size(), 4u) << r.err;
  // The slash puts the folder's path before the rest of the string, so the whole expected line is
  // built in one step. A file that cannot be opened has no line or column in its report.
  EXPECT_EQ(reported[0], scratch / "missing.xml: error: cannot open: No such file or directory");
  EXPECT_EQ(reported[1].rfind(scratch / "truncated.xml:", 0), 0u);
  EXPECT_TRUE(contains(reported[1], ": error: unexpected end of input")) << reported[1];
  EXPECT_EQ(reported[2].rfind(scratch / "binary.xml:1:", 0), 0u) << reported[2];
  EXPECT_EQ(reported[3], scratch.path() + ": error: cannot read: it is a folder");
  EXPECT_TRUE(contains(r.err, scratch.path() + ": note: -r checks the files below a folder"))
      << r.err;
  EXPECT_EQ(lines(r.err).back(), "5 files checked: 1 passed, 4 failed (4 errors, 0 warnings)");
}

// The headlines of findings, each without its place in the file: FILE: SEVERITY: MESSAGE.
std::vector<std::string> findings_by_file(const std::string& err) {
  std::vector<std::string> found;
  // Group 1 is the file, group 2 the place, group 3 the severity and group 4 the message. The
  // place is optional because errors about opening a file have none. Notes do not match. The file
  // part takes no blanks, so the scratch path must not contain any.
  const std::regex headline("^([^ ]*\\.xml)(:[0-9]+:[0-9]+)?: (error|warning): (.*)$");
  std::smatch part;
  for (const std::string& line : lines(err)) {
    // Joins groups 1 and 4 only. The place and the severity must be there in the right form but
    // are left out of the result, which reads "FILE: MESSAGE".
    if (std::regex_match(line, part, headline))
      found.push_back(part[1].str() + ": " + part[4].str());
  }
  return found;
}

TEST(Check, ChecksAFolderAtOnceAndReportsInTheOrderOfThePaths) {
  scratch_folder scratch;
  const std::string top = scratch / "models";
  const std::string good = read_file(example("minimal.xml"));
  // create_directory makes a single level, so parents must come before their children: the empty
  // string creates the top folder itself, and /a comes before /a/deep.
  for (const char* folder : {"", "/b", "/a", "/a/deep", "/.git", "/many", "/empty"}) {
    std::filesystem::create_directory(top + folder);
  }
  // Good, failing and warned files, in an order that neither creation nor the walk gives.
  write_file(top + "/z.xml", good);
  write_file(top + "/b/c.xml", "<Body>\n");
  write_file(top + "/a/deep/x.xml", document("<id>012</id>"));
  write_file(top + "/a-b.xml", document("<id>010</id>"));
  write_file(top + "/a/1.xml", "<a>1</a>");
  write_file(top + "/.git/x.xml", "<Body>\n");  // hidden: left out
  write_file(top + "/notes.txt", "<Body>\n");   // not .xml: left out
  // The order compares paths part by part. As plain strings /a-b.xml would come before /a/1.xml,
  // since '-' sorts before '/'. By parts, the folder a comes before a-b.xml and everything below
  // it goes first. The good z.xml does not appear at all.
  std::vector<std::string> expected = {
      top + "/a/1.xml: the root element <a> names no class; no object is read",
      top +
          "/a/deep/x.xml: subsystem.id: 012 has a leading zero and reads as the octal number "
          "10 [-Woctal]",
      top +
          "/a-b.xml: subsystem.id: 010 has a leading zero and reads as the octal number 8 "
          "[-Woctal]",
      top + "/b/c.xml: unexpected end of input",
  };
  // Many small files, every third failing, so that files finish out of order on many cores.
  for (int i = 10; i < 70; ++i) {
    // Numbers from 10 to 69 all have two digits, so their order as text is their order as numbers,
    // and the loop can append to the expected list as it goes.
    const std::string name = top + "/many/" + std::to_string(i) + ".xml";
    write_file(name, i % 3 == 0 ? "<Body>\n" : good);
    if (i % 3 == 0) expected.push_back(name + ": unexpected end of input");
  }
  const result r = run({"check", "-r", top, "-j", "8"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(findings_by_file(r.err), expected) << r.err;
  // 60 numbered files and 5 others make 65. The failures are the 20 multiples of 3 from 12 to 69,
  // b/c.xml and a/1.xml. The two files with an octal number count as passed, and their warnings
  // are counted apart.
  EXPECT_EQ(lines(r.err).back(), "65 files checked: 43 passed, 22 failed (22 errors, 2 warnings)");
  // One file at a time says exactly the same, and so does the text format asked for.
  EXPECT_EQ(run({"check", "-r", top, "-j", "1"}).err, r.err);
  EXPECT_EQ(run({"check", "-r", top, "--format", "text"}).err, r.err);

  // Operands keep their order, a folder among them standing where it is given.
  const result mixed = run({"check", "-r", top + "/b/c.xml", top + "/a", top + "/a/1.xml"});
  EXPECT_EQ(findings_by_file(mixed.err),
            (std::vector<std::string>{expected[3], expected[0], expected[1], expected[0]}))
      << mixed.err;
  // With every warning passing, only the failing files fail the run; without any, it passes.
  EXPECT_EQ(run({"check", "-r", top + "/a/deep", top + "/z.xml"}).status, 0);
  EXPECT_EQ(run({"check", "--strict", "-r", top + "/a/deep"}).status, 1);
  // A folder without a model file is said to be one, and fails nothing.
  const result empty = run({"check", "-r", top + "/empty", top + "/z.xml"});
  EXPECT_EQ(empty.status, 0);
  EXPECT_TRUE(contains(
      empty.err, "tavex: warning: " + top + "/empty: no file whose name ends in .xml below it"))
      << empty.err;
}

TEST(Check, RefusesBadJobsAndFormats) {
  // The refused values are zero jobs, a word for a number, more jobs than allowed, an unknown
  // format, and --json together with a different format.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"-j", "0"},
                                             {"-j", "x"},
                                             {"--jobs", "2000"},
                                             {"--format", "xml"},
                                             {"--json", "--format", "sarif"}}) {
    // The file itself is valid, so status 2 can only come from the options, which here follow the
    // operand.
    std::vector<std::string> command = {"check", example("minimal.xml")};
    command.insert(command.end(), args.begin(), args.end());
    const result r = run(command);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_EQ(r.out, "");
  }
}

// SARIF as code-scanning services take it: every property they require, each finding one
// result with the level check gives it, its file as a URI and its place in characters.
TEST(Check, WritesFindingsAsSarif) {
  scratch_folder scratch;
  // The blank in the name must come out as %20 in the URI.
  const std::string warned = scratch / "with space.xml";
  const std::string failed = scratch / "bad.xml";
  // Two characters of two bytes each before the number: in bytes its column is 2 further on.
  write_file(warned, document("<name>\"\xc3\xa9\xc3\xa9\"</name><id>012</id>"));
  write_file(failed, "<Body>\n");
  const std::string dangling = scratch / "dangling.xml";
  write_file(dangling, document(referring(1, 2)));  // and its follower side unconnected
  const result r =
      run({"check", "--format", "sarif", warned, failed, example("fourbar.xml"), dangling});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  const json log = parse_json(r.out);
  EXPECT_EQ(log["version"].text(), "2.1.0");
  EXPECT_EQ(log["$schema"].text(), "https://json.schemastore.org/sarif-2.1.0.json");
  ASSERT_EQ(log["runs"].array().size(), 1u);
  const json& run_log = log["runs"][0];
  const json& driver = run_log["tool"]["driver"];
  EXPECT_EQ(driver["name"].text(), "tavex");
  // Collected so that each result can be checked against the rules the driver declares.
  std::set<std::string> rules;
  for (const json& rule : driver["rules"].array()) {
    rules.insert(rule["id"].text());
    EXPECT_FALSE(rule["shortDescription"]["text"].text().empty());
  }
  EXPECT_EQ(run_log["columnKind"].text(), "unicodeCodePoints");

  const json_array& results = run_log["results"].array();
  // One result from the octal number, one from the unclosed element, none from fourbar.xml and two
  // from dangling.xml.
  ASSERT_EQ(results.size(), 4u) << r.out;
  // The loop variable hides the type named result, but only inside the loop, so the declaration of
  // quiet further down still compiles. run_log is named so as not to hide run() for the same
  // reason.
  for (const json& result : results) {
    EXPECT_EQ(rules.count(result["ruleId"].text()), 1u) << result["ruleId"].text();
    const json& location = result["locations"][0]["physicalLocation"];
    EXPECT_FALSE(location["artifactLocation"]["uri"].text().empty());
    EXPECT_GE(location["region"]["startLine"].number(), 1);
    EXPECT_GE(location["region"]["startColumn"].number(), 1);
  }
  const json& warning = results[0];
  EXPECT_EQ(warning["ruleId"].text(), "octal");
  EXPECT_EQ(warning["level"].text(), "warning");
  // SARIF gets one text for what the other forms keep apart: path, message and hint, the hint
  // joined on with a semicolon.
  EXPECT_EQ(warning["message"]["text"].text(),
            "subsystem.id: 012 has a leading zero and reads as the octal number 10; write 10 if "
            "that is meant, else leave out the 0");
  const json& place = warning["locations"][0]["physicalLocation"];
#ifdef _WIN32
  // A Windows path starts with a drive letter and not with a slash, so the third slash of the URI
  // has to be added here. Elsewhere the path brings it along.
  const std::string folder_uri = "file:///" + scratch.path();  // file:///C:/...
#else
  const std::string folder_uri = "file://" + scratch.path();
#endif
  EXPECT_EQ(place["artifactLocation"]["uri"].text(), folder_uri + "/with%20space.xml");
  EXPECT_EQ(place["region"]["startLine"].number(), 1);
  // 38 characters of wrapper, 17 for the name element with its two accented letters and 4 for <id>
  // put the number at column 60. This agrees with the unicodeCodePoints declared above.
  EXPECT_EQ(place["region"]["startColumn"].number(), 60);
  EXPECT_EQ(warning["locations"][0]["logicalLocations"][0]["fullyQualifiedName"].text(),
            "subsystem.id");
  const json& error = results[1];
  // A syntax error has no warning name, but a result needs a rule, so such errors share the rule
  // "invalid".
  EXPECT_EQ(error["ruleId"].text(), "invalid");
  EXPECT_EQ(error["level"].text(), "error");
  EXPECT_EQ(error["message"]["text"].text(), "unexpected end of input");
  EXPECT_EQ(error["locations"][0]["physicalLocation"]["region"]["startLine"].number(), 2);
  // A named finding that fails the check is an error under its own rule.
  EXPECT_EQ(results[3]["ruleId"].text(), "undefined-ref");
  EXPECT_EQ(results[3]["level"].text(), "error");
  // The same findings as the JSON records give, and none when a warning is silenced.
  const json records = parse_json(run({"check", "--json", warned, failed, dangling}).out);
  EXPECT_EQ(records.array().size(), results.size());
  // The same finding as results[0], but the JSON records count bytes: the two accented letters
  // take two bytes each, which moves column 60 to 62.
  EXPECT_EQ(records[0]["column"].number(), 62);
  const result quiet = run({"check", "--format", "sarif", "-Wno-octal", warned});
  // An empty result list is still a complete log: the run is there, and its results are an empty
  // array.
  EXPECT_EQ(quiet.status, 0);
  EXPECT_TRUE(parse_json(quiet.out)["runs"][0]["results"].array().empty());
}

TEST(Check, ReadsStandardInput) {
  // The operand "-" stands for standard input, and a valid model passes there as it does from a
  // file.
  EXPECT_EQ(run({"check", "-"}, stdin_text(read_file(example("robot_arm.xml")))).status, 0);
  const result r = run({"check", "-"}, stdin_text("<Body>"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "<stdin>:1:7: error: unexpected end of input\n"
            "    1 | <Body>\n"
            "      |       ^\n");
}

}  // namespace
}  // namespace tool_test
