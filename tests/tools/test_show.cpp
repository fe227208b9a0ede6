// tavex show: the tree view and the JSON view.
#include "json_value.hpp"
#include "tool_runner.hpp"
#ifndef _WIN32
#include "shell_runner.hpp"
#endif

namespace tool_test {
namespace {

// Runs `tavex show` the way a user would and compares exit status, output and error text. Each
// test hands arguments to `run`, a few add text for standard input, and the result's `status`,
// `out` and `err` are checked; JSON output goes through `parse_json` first, so it must be well
// formed before its values count. A model that reads gives status 0, while a refused one gives
// status 1 and a message on `err`. Later tests write altered, broken or very deeply nested
// documents into a scratch folder and also send the nested ones through the other commands.
TEST(Show, PrintsTheTreeWithPathStepsMassesAndWhatJointSidesConnectTo) {
  const result r = run({"show", fixture("linkage.xml")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "KinovarXMLFile\n"
            "  formatVersion: \"1.0\"\n"
            "  modelName: \"linkage\"\n"
            "  subsystem: Subsystem \"top\"\n"
            "    bodies[0]: Body \"arm\", mass 2.5 kg, 2 frames\n"
            "    bodies[1]: Body \"twin\", mass 1, 0 frames\n"
            "    bodies[2]: Body \"twin\", mass 3, 1 frame\n"
            "    joints[0]: SimpleJoint \"hinge\", primitive \"R1\" axis 0, 0, 1\n"
            "      base: subsystem.grounds[\"floor\"].frame (Frame)\n"
            "      follower: subsystem.bodies[\"arm\"].frames[\"base_cs\"] (Frame)\n"
            "    joints[1]: Joint \"loose\"\n"
            "      base: not connected\n"
            "      follower: subsystem.bodies[\"arm\"].frames[\"tip\"] (Frame)\n"
            "    grounds[0]: Ground \"floor\"\n"
            "    subsystems[0]: Subsystem \"inner\"\n"
            "      joints[0]: MasslessConnector \"link\"\n"
            "        base: subsystem.subsystems[\"inner\"].connectionPorts[\"p\"].outside "
            "(Connectable)\n"
            "        follower: not connected\n"
            "      connectionPorts[0]: Port \"p\", outside Connectable \"out\", inside Frame "
            "\"in\"\n");
}

// Two bodies are called "twin", so a path by that name would be ambiguous and the step must be
// `bodies[2]`. The choice is made step by step: "only" is unique among the frames of its body, so
// that step keeps the name.
TEST(Show, PathsChooseByIndexWhereANameIsNotUnique) {
  scratch_folder scratch;
  std::string text = read_file(fixture("linkage.xml"));
  // The follower of "hinge" now refers to the frame of the second "twin".
  const std::string from = "<Frame>\n              <name>\"only\"</name>";
  // `find` has to match the fixture's line break and indentation exactly. If the fixture is laid
  // out anew, it returns `npos` and `replace` throws `std::out_of_range`, so the test fails here
  // instead of checking an unchanged document.
  text.replace(text.find(from), from.size(), "<Frame ref = \"1\">\n<name>\"only\"</name>");
  // Takes the id 1 away from the first tag in the text that has it, so that two frames do not
  // share it. The 17 is the length of the tag being replaced, and the id 5 must not be in use
  // elsewhere in the fixture.
  text.replace(text.find("<Frame ref = \"1\">"), 17, "<Frame ref = \"5\">");
  write_file(scratch / "twins.xml", text);
  const result r = run({"show", scratch / "twins.xml"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.out, "follower: subsystem.bodies[2].frames[\"only\"] (Frame)")) << r.out;
}

TEST(Show, JsonHoldsEveryPropertyByItsHostNameAndReferencesAsPaths) {
  const result r = run({"show", "--json", fixture("linkage.xml")});
  ASSERT_EQ(r.status, 0) << r.err;
  const json doc = parse_json(r.out);
  EXPECT_EQ(doc["class"].text(), "KinovarXMLFile");
  EXPECT_EQ(doc["modelName"].text(), "linkage");
  // The tree view of the same file leaves `createdBy` out; the JSON view lists it with an empty
  // text.
  EXPECT_EQ(doc["createdBy"].text(), "");
  const json& top = doc["subsystem"];
  EXPECT_EQ(top["class"].text(), "Subsystem");
  EXPECT_EQ(top["id"].number(), 0);

  const json& arm = top["bodies"][0];
  EXPECT_EQ(arm["class"].text(), "Body");
  EXPECT_EQ(arm["mass"].number(), 2.5);
  EXPECT_EQ(arm["massUnits"].text(), "kg");
  // Host-only properties are there too.
  EXPECT_EQ(arm["tag"].number(), 0);
  EXPECT_EQ(arm["handle"]["class"].text(), "Handle");
  // A 3 x 3 matrix as three rows; the file's 1, ..., 9 go column by column.
  const json_array& inertia = arm["inertia"].array();
  ASSERT_EQ(inertia.size(), 3u);
  for (std::size_t r = 0; r < 3; ++r) {
    ASSERT_EQ(inertia[r].array().size(), 3u);
    // The inner `r` is the row and hides the `result r` above. Row 0, column 1 expects 1 * 3 + 0 +
    // 1 = 4, so the first row reads 1, 4, 7.
    for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(inertia[r][c].number(), double(c * 3 + r + 1));
  }
  const json& base_cs = arm["frames"][0];
  EXPECT_EQ(base_cs["name"].text(), "base_cs");
  ASSERT_EQ(base_cs["position"].array().size(), 3u);
  EXPECT_EQ(base_cs["position"][2].number(), 0.3);
  EXPECT_EQ(base_cs["port"]["class"].text(), "PortHandle");

  const json& hinge = top["joints"][0];
  EXPECT_EQ(hinge["class"].text(), "SimpleJoint");
  // References in JSON step by index even where a name is unique: the tree view shows this same
  // side as `subsystem.grounds["floor"].frame`.
  EXPECT_EQ(hinge["base"]["connection"].text(), "subsystem.grounds[0].frame");
  EXPECT_EQ(hinge["follower"]["connection"].text(), "subsystem.bodies[0].frames[0]");
  EXPECT_EQ(hinge["primitives"][0]["axis"][2].number(), 1);
  // A side without a connection gives JSON null, where the tree view prints "not connected".
  EXPECT_TRUE(top["joints"][1]["base"]["connection"].is_null());
  const json& inner = top["subsystems"][0];
  // A path starts at the top subsystem even when the joint that holds it sits in a nested one.
  EXPECT_EQ(inner["joints"][0]["base"]["connection"].text(),
            "subsystem.subsystems[0].connectionPorts[0].outside");
  EXPECT_EQ(inner["connectionPorts"][0]["inside"]["class"].text(), "Frame");
}

TEST(Show, JsonTextsAreValidUtf8WhateverTheBytes) {
  scratch_folder scratch;
  // A name in UTF-8, one in Latin-1 (e acute as one byte), one with a quote, a backslash
  // sequence and a tab.
  const std::string file = scratch / "names.xml";
  write_file(file,
             "<KinovarXMLFile><subsystem><Subsystem><bodies>"
             "<Body><name>\"caf\xc3\xa9\"</name></Body>"
             "<Body><name>\"caf\xe9\"</name></Body>"
             "<Body><name>\"a\\\"b\tc\"</name></Body>"
             "</bodies></Subsystem></subsystem></KinovarXMLFile>");
  const result r = run({"show", "--json", file});
  ASSERT_EQ(r.status, 0) << r.err;
  const json doc = parse_json(r.out);
  const json& bodies = doc["subsystem"]["bodies"];
  EXPECT_EQ(bodies[0]["name"].text(), "caf\xc3\xa9");
  // The lone byte E9 is no valid UTF-8, so it is taken as Latin-1 and comes out as the two bytes
  // C3 A9. Bodies 0 and 1 therefore end up with the same name.
  EXPECT_EQ(bodies[1]["name"].text(), "caf\xc3\xa9");
  // The backslash before the quote is part of the name as show gives it; it is not resolved.
  // Backslash, quote and tab all need escaping in JSON and must come back unchanged after parsing.
  EXPECT_EQ(bodies[2]["name"].text(), "a\\\"b\tc");
}

TEST(Show, ReadsStandardInput) {
  const std::string text = read_file(example("fourbar.xml"));
  const result from_stdin = run({"show", "-"}, stdin_text(text));
  EXPECT_EQ(from_stdin.status, 0) << from_stdin.err;
  // Equal output also means that the tree view must not mention where the text came from.
  EXPECT_EQ(from_stdin.out, run({"show", example("fourbar.xml")}).out);
  EXPECT_TRUE(contains(from_stdin.out, "joints[3]: MasslessConnector"));
}

TEST(Show, RefusesWhatIsNoDocument) {
  scratch_folder scratch;
  const std::string fourbar = read_file(example("fourbar.xml"));
  write_file(scratch / "truncated.xml", fourbar.substr(0, fourbar.size() / 2));
  // The tool's own executable serves as a file that is certainly binary.
  write_file(scratch / "binary.xml", read_file(tool));
  write_file(scratch / "empty.xml", "");
  struct bad_case {
    std::string file;
    std::string says;
  };
  const bad_case cases[] = {
      {scratch / "missing.xml", "missing.xml: cannot open: No such file or directory"},
      {scratch.path(), "cannot read: it is a folder"},
      // The parser's first error, with its place.
      {scratch / "truncated.xml", "truncated.xml:"},
      {scratch / "binary.xml", "binary.xml:1:"},
      {scratch / "empty.xml", "empty.xml:1:1: unexpected end of input ('tavex check "},
  };
  for (const bad_case& c : cases) {
    // `--` ends the options, so the second round runs the plain tree view with an argument list of
    // the same shape. Both views must refuse a file alike, with nothing on standard output.
    for (const char* option : {"--json", "--"}) {
      const result r = run({"show", option, c.file});
      EXPECT_EQ(r.status, 1) << c.file;
      EXPECT_EQ(r.out, "");
      // `rfind` with position 0 can only match at the start, so this checks a prefix.
      EXPECT_EQ(r.err.rfind("tavex: ", 0), 0u) << r.err;
      EXPECT_TRUE(contains(r.err, c.says)) << r.err;
    }
  }
  // A text the parser refuses, by its first error; one it accepts, by its root element.
  const std::pair<std::string, std::string> from_stdin[] = {
      {"<KinovarXMLFile>", "<stdin>:1:17: unexpected end of input"},
      {"<a>1</a>", "<stdin>: the root element <a> names no class; no object is read"},
      {"<Body></Body>", "<stdin>: the root element <Body> is empty; no object is read"},
      {"<Body/>",
       "<stdin>:1:1: <Body/> is read as a start tag, whose element is never closed: "
       "the format has no self-closing tags"},
  };
  for (const auto& [text, says] : from_stdin) {
    const result r = run({"show", "-"}, stdin_text(text));
    EXPECT_EQ(r.status, 1) << text;
    // Compares the whole message, unlike the file cases above, so `says` must hold the full
    // wording. For `<KinovarXMLFile>`, 16 characters long, the input ends at column 17.
    EXPECT_EQ(r.err, "tavex: " + says + " ('tavex check -' tells more)\n");
  }
}

// Subsystems nested n levels deep below the top one.
std::string nested_document(int n) {
  std::string text = "<KinovarXMLFile><subsystem>";
  // Each round adds one subsystem and its list, so n = 2 puts the named one at
  // `subsystem.subsystems[0].subsystems[0]`. With n = 0 the top subsystem itself is "deepest".
  for (int i = 0; i < n; ++i) text += "<Subsystem><subsystems>";
  text += "<Subsystem><name>\"deepest\"</name></Subsystem>";
  for (int i = 0; i < n; ++i) text += "</subsystems></Subsystem>";
  return text + "</subsystem></KinovarXMLFile>";
}

TEST(Show, HandlesTheDeepestModelTheReaderAccepts) {
  // Every walk over the tree (tree, JSON, graph, paths) must come through at the depth the
  // reader accepts, and the reader's refusal beyond it must reach the user.
  scratch_folder scratch;
  const std::string file = scratch / "deep.xml";
  write_file(file, nested_document(1990));
  // Establishes first that the reader accepts this depth; a failure further down then lies in a
  // walk and not in reading.
  ASSERT_EQ(run({"check", file}).status, 0);
  const result tree = run({"show", file});
  EXPECT_EQ(tree.status, 0) << tree.err;
  EXPECT_TRUE(contains(tree.out, "Subsystem \"deepest\""));
  const result as_json = run({"show", "--json", file});
  EXPECT_EQ(as_json.status, 0) << as_json.err;
  EXPECT_NO_THROW(parse_json(as_json.out));
  EXPECT_EQ(run({"graph", file}).status, 0);
  std::string path = "subsystem";
  // The subsystems on the way have no names, so the path goes by index, one step for each level of
  // nesting.
  for (int i = 0; i < 1990; ++i) path += ".subsystems[0]";
  EXPECT_EQ(run({"get", file, path + ".name"}).out, "\"deepest\"\n");

  const std::string too_deep = scratch / "too_deep.xml";
  // With 1999 levels accepted in the next test and 2100 refused here, the reader's limit must stay
  // between the two. Moving it means changing these numbers as well.
  write_file(too_deep, nested_document(2100));
  const result refused = run({"show", too_deep});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(contains(refused.err, "levels deep")) << refused.err;
  const result checked = run({"check", too_deep});
  EXPECT_EQ(checked.status, 1);
  EXPECT_TRUE(contains(checked.err, "too_deep.xml: error: ")) << checked.err;
}

#ifndef _WIN32
TEST(Show, EveryWalkTakesTheDeepestModelOnASmallStack) {
  // The tool runs on its main thread; with a 256 KiB stack every command that walks the
  // model comes through the deepest one the reader accepts.
  scratch_folder scratch;
  const std::string file = scratch / "deep.xml";
  write_file(file, nested_document(1999));
  // Each entry is pasted into a shell line that ends in `"$F"`. `diff` needs two files, so its
  // entry brings one `"$F"` along and compares the file with itself, which gives status 0.
  const char* commands[] = {"check", "show",  "show --json", "tree",       "tree --json",
                            "graph", "stats", "convert",     "diff \"$F\""};
  for (const char* command : commands) {
    const result r =
        run_shell(std::string("ulimit -s 256 && \"$TAVEX\" ") + command + " \"$F\" > /dev/null",
                  {{"F", file.c_str()}});
    EXPECT_EQ(r.status, 0) << command << ": " << r.err;
  }
}
#endif

}  // namespace
}  // namespace tool_test
