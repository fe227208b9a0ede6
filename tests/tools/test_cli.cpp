// The tool's conventions: help, version, usage errors, exit statuses, the module's lookup.
#include "tool_runner.hpp"

namespace tool_test {
namespace {

// The help test checks these names against the help text, not the other way round, so a new
// command has to be added here by hand to be covered.
const char* const command_names[] = {"show", "check", "get",  "set", "convert", "graph",
                                     "tree", "stats", "diff", "add", "remove",  "new"};

TEST(Cli, HelpListsEveryCommandAndEachCommandHasItsOwn) {
  const result help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  for (const char* name : command_names) {
    // The newline, two spaces and trailing space pin the name to the start of an indented help
    // line. A bare search for "set" would also be satisfied by a longer word or a description that
    // contains it.
    EXPECT_TRUE(contains(help.out, std::string("\n  ") + name + " ")) << name;
    // Both spellings must work, so "show --help" and "help show" are held to the same
    // expectations.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{name, "--help"}, std::vector<std::string>{"help", name}}) {
      const result own = run(args);
      EXPECT_EQ(own.status, 0) << name;
      // rfind with position 0 can match only at the start of the text, so this is a "starts with"
      // test: the usage line must come first.
      EXPECT_EQ(own.out.rfind(std::string("usage: tavex ") + name, 0), 0u) << own.out;
      EXPECT_TRUE(contains(own.out, "-h, --help")) << name;
    }
  }
}

TEST(Cli, VersionNamesTheTool) {
  const result version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("tavex ", 0), 0u);
  EXPECT_EQ(lines(version.out).size(), 1u);
}

TEST(Cli, WrongUsageExitsWithTwoAndSaysWhy) {
  struct usage_case {
    std::vector<std::string> args;
    const char* says;
  };
  const std::string fourbar = example("fourbar.xml");
  // Each row pairs arguments with a fragment of the expected message. The example file itself
  // passes check, so status 2 has to come from the arguments. Since set edits its file in place
  // when no output is given, a new set row must be one the tool refuses, or it would change the
  // shared example.
  const usage_case cases[] = {
      {{}, "usage: tavex [-q] COMMAND"},
      {{"frobnicate"}, "tavex: unknown command 'frobnicate'"},
      {{"--frobnicate"}, "tavex: unknown option '--frobnicate'"},
      {{"show"}, "tavex: show takes one FILE"},
      {{"show", fourbar, fourbar}, "tavex: show takes one FILE"},
      {{"show", "--bogus", fourbar}, "tavex: unknown option '--bogus'"},
      {{"show", "--json=yes", fourbar}, "does not take a value"},
      {{"check"}, "tavex: check takes at least one FILE"},
      {{"get", fourbar}, "tavex: get takes a FILE and at least one PATH"},
      {{"get", fourbar, "subsystem..mass"}, "path 'subsystem..mass'"},
      {{"get", fourbar, "subsystem.bodies[x]"}, "expected an index, a name in quotes or *"},
      {{"set", fourbar, "subsystem.name"}, "is not PATH=VALUE"},
      {{"set", fourbar, "subsystem.bodies[0].mass=1.5.2"}, "value '1.5.2'"},
      {{"set", fourbar, "subsystem.name=top"}, "expected a number or a text in quotes"},
      {{"set", fourbar, "subsystem.name=\"top"}, "without its closing"},
      {{"set", fourbar, "subsystem.bodies[0].mass=09"}, "not an octal digit"},
      {{"set", fourbar, "subsystem.bodies[0].mass=0x1ffffffffffffffffff"}, "out of range"},
      {{"set", fourbar, "a=1", "-o"}, "option '-o' needs a value"},
      {{"convert", fourbar, "--doctype", "N", "W"}, "needs 3 values"},
      {{"convert", fourbar, "-o", "a", "-o", "b"}, "given twice"},
      {{"graph", fourbar, "-o", "drawing.jpg"}, ".dot, .gv, .svg, .png, .pdf or .html"},
      {{"new", "extra"}, "new takes no operands"},
  };
  for (const usage_case& c : cases) {
    const result r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.says;
    // Even the bare call, which prints the usage text, must put it on standard error, so that a
    // script reading standard output gets nothing.
    EXPECT_EQ(r.out, "") << c.says;
    EXPECT_TRUE(contains(r.err, c.says)) << r.err;
  }
}

TEST(Cli, HelpFitsOneScreen) {
  const std::vector<std::string> help = lines(run({"--help"}).out);
  // 24 rows of 80 columns is the classic terminal size. A new command or option in the help has to
  // fit in this budget.
  EXPECT_LE(help.size(), 24u);
  for (const std::string& line : help) EXPECT_LE(line.size(), 80u) << line;
}

TEST(Cli, AMistypedCommandOrOptionGetsTheClosestName) {
  struct slip {
    std::vector<std::string> args;
    const char* says;
  };
  // The rows cover swapped letters (shwo), a cut-off name (conv), a missing letter (chek) and a
  // doubled one (sett), also after -q and as the operand of help. In the option rows x.xml is not
  // created, so the bad option has to be reported before the file matters: a file that cannot be
  // opened ends with status 1, not 2.
  const slip cases[] = {
      {{"shwo"}, "unknown command 'shwo'; did you mean 'show'?"},
      {{"grpah"}, "unknown command 'grpah'; did you mean 'graph'?"},
      {{"conv"}, "unknown command 'conv'; did you mean 'convert'?"},
      {{"hlep", "show"}, "unknown command 'hlep'; did you mean 'help'?"},
      {{"help", "chek"}, "unknown command 'chek'; did you mean 'check'?"},
      {{"-q", "sett"}, "unknown command 'sett'; did you mean 'set'?"},
      {{"show", "--jsno", "x.xml"}, "unknown option '--jsno'; did you mean '--json'?"},
      {{"check", "--strcit", "x.xml"}, "unknown option '--strcit'; did you mean '--strict'?"},
  };
  for (const slip& c : cases) {
    const result r = run(c.args);
    EXPECT_EQ(r.status, 2);
    // The prefix and the newline make this a match of the whole line: for "shwo" it must read
    // "tavex: unknown command 'shwo'; did you mean 'show'?" with nothing after the guess.
    EXPECT_TRUE(contains(r.err, std::string("tavex: ") + c.says + "\n")) << r.err;
  }
  // A word that is no slip of any name gets no guess.
  for (const char* word : {"frobnicate", "x", "showcase-all"}) {
    // "showcase-all" starts with a command's name yet gets no guess, while "conv", the start of a
    // command's name, does get one above.
    const result r = run({word});
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(contains(r.err, "did you mean")) << r.err;
  }
}

// The same guess for what a path or a -W option names: a property, an element's name, a
// warning. Editing commands write nothing (-o names a file that must not appear).
TEST(Cli, AMistypedPropertyElementOrWarningNameGetsTheClosestName) {
  scratch_folder scratch;
  const std::string fourbar = example("fourbar.xml");
  const std::string out = scratch / "out.xml";
  struct slip {
    std::vector<std::string> args;
    int status;
    const char* says;  // "" where no guess may be made
  };
  // The status tells two kinds of mistake apart: a name looked up in the document fails with 1, a
  // warning's name given to -W is a usage error with 2. The 'Mass' arguments appear twice because
  // a row holds one fragment, and both the complaint and the guess are wanted; they also show that
  // a difference in case alone is an error.
  const slip cases[] = {
      {{"get", fourbar, "subsystem.bodies[0].Mass"}, 1, "no property 'Mass'"},
      {{"get", fourbar, "subsystem.bodies[0].mas"}, 1, "; did you mean 'mass'?"},
      {{"get", fourbar, "subsystem.bodies[0].Mass"}, 1, "; did you mean 'mass'?"},
      {{"get", fourbar, "subsystem.bodies[*].mas"}, 1, "; did you mean 'mass'?"},
      {{"set", fourbar, "subsystem.bodies[0].masUnits=\"kg\"", "-o", out},
       1,
       "; did you mean 'massUnits'?"},
      {{"add", fourbar, "subsystem.bodiess", "-o", out}, 1, "; did you mean 'bodies'?"},
      {{"get", fourbar, "subsystem.bodies[\"crnk\"].mass"},
       1,
       "no element of 'subsystem.bodies' is named \"crnk\"; did you mean 'crank'?"},
      {{"remove", fourbar, "subsystem.bodies[\"rocekr\"]", "-o", out},
       1,
       "; did you mean 'rocker'?"},
      {{"check", "-Wno-duplicat-ref", fourbar},
       2,
       "-Wno-duplicat-ref: no warning is named 'duplicat-ref'; did you mean 'duplicate-ref'?"},
      {{"check", "-Wmised-units", fourbar}, 2, "; did you mean 'mixed-units'?"},
      {{"get", fourbar, "subsystem.zzzzzzz"}, 1, ""},
      {{"get", fourbar, "subsystem.bodies[\"gearbox\"]"}, 1, ""},
      {{"check", "-Wno-frobnicate", fourbar}, 2, ""},
  };
  for (const slip& c : cases) {
    const result r = run(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    // Rows without a guess still have to fail with their status; only the suggestion must be
    // absent.
    if (*c.says == 0) {
      EXPECT_FALSE(contains(r.err, "did you mean")) << r.err;
    } else {
      EXPECT_TRUE(contains(r.err, c.says)) << r.err;
    }
    // The rows share one output path, so a file written by one row makes the later ones fail too.
    // The first command reported is the one to look at.
    EXPECT_FALSE(std::filesystem::exists(out)) << c.args[0];
  }
}

TEST(Cli, QuietLeavesOutWarningsButNotErrorsOrResults) {
  scratch_folder scratch;
  const std::string file = scratch / "model.xml";
  const std::string fourbar = read_file(example("fourbar.xml"));
  for (const std::vector<std::string>& quiet :
       {std::vector<std::string>{"-q", "set", file}, std::vector<std::string>{"set", "-q", file},
        std::vector<std::string>{"set", file, "--quiet"}}) {
    // set edits the file in place, so each round starts again from the unedited example; otherwise
    // the later rounds would find the value already there.
    write_file(file, fourbar);
    std::vector<std::string> args = quiet;
    args.push_back("subsystem.bodies[0].mass=2.123456789");
    const result r = run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // Reading the value back shows that the quiet run still made its edit. Of the ten digits
    // given, 2.123456789 comes back as 2.12346.
    EXPECT_EQ(run({"get", file, "subsystem.bodies[0].mass"}).out, "2.12346\n");
  }
  // check's warnings are left out; --strict still fails on them.
  std::string warned = fourbar;
  // Replacing zero characters inserts the unknown element just before the bodies. The example must
  // contain "<bodies>", since replace throws when find returns npos.
  warned.replace(warned.find("<bodies>"), 0, "<unknownPart>1</unknownPart>");
  write_file(file, warned);
  // This proves that the file does cause a warning. Without it, the empty standard error expected
  // next would show nothing about -q.
  ASSERT_TRUE(contains(run({"check", file}).err, ": warning: "));
  EXPECT_EQ(run({"check", "-q", file}).err, "");
  // With -q and --strict together the exit status is the only sign of the warning.
  const result strict = run({"-q", "check", "--strict", file});
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(strict.err, "");
  // Errors are still said.
  const result missing = run({"-q", "show", scratch / "missing.xml"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(contains(missing.err, "cannot open")) << missing.err;
}

TEST(Cli, SaysClearlyWhenTheModuleCannotBeLoaded) {
  const std::string fourbar = example("fourbar.xml");
  const result missing =
      run({"show", fourbar}, with_env({{"TAVEX_MODULE", "/nonexistent/tavex.so"}}));
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  // The message is expected to give the module's file name without its folder, while the path that
  // was tried is looked for separately below.
  const std::string module_name = std::filesystem::path(module_file).filename().string();
  EXPECT_TRUE(contains(missing.err, "tavex: cannot load the module " + module_name)) << missing.err;
  EXPECT_TRUE(contains(missing.err, "/nonexistent/tavex.so")) << missing.err;
  EXPECT_TRUE(contains(missing.err, "TAVEX_MODULE")) << missing.err;

  // A file that is no loadable library: the loader's own reason is passed on.
  const result not_a_library =
      run({"check", fourbar}, with_env({{"TAVEX_MODULE", fourbar.c_str()}}));
  // The XML example serves as both document and module. It exists, so the failure comes from
  // loading it and not from a missing file.
  EXPECT_EQ(not_a_library.status, 1);
  EXPECT_TRUE(contains(not_a_library.err, "cannot load module")) << not_a_library.err;

  // The module named explicitly is used.
  const result chosen = run({"check", fourbar}, with_env({{"TAVEX_MODULE", module_file.c_str()}}));
  // Success here shows that the two failures above came from the values given, not from setting
  // the variable at all.
  EXPECT_EQ(chosen.status, 0) << chosen.err;
}

TEST(Cli, AResultThatCannotBeWrittenIsAFailure) {
  // /dev/full can be opened but refuses each write as if the disk were full. Buffered output may
  // meet that error only when it is flushed, so the tool has to check as late as that before it
  // reports success.
  const result full = run({"show", example("fourbar.xml")}, stdout_to("/dev/full"));
  EXPECT_EQ(full.status, 1);
  EXPECT_TRUE(contains(full.err, "tavex: cannot write to standard output")) << full.err;
}

TEST(Cli, NumbersDoNotFollowTheProcessLocale) {
  // A locale with a decimal comma must change neither what is read nor what is printed.
  scratch_folder scratch;
  const std::string file = scratch / "m.xml";
  const environment german = {{"LC_ALL", "de_DE.UTF-8"}, {"LANG", "de_DE.UTF-8"}};
  // The later steps work on the file this makes, hence the assertion that stops the test here.
  ASSERT_EQ(run({"convert", example("fourbar.xml"), "-o", file}, with_env(german)).status, 0);
  ASSERT_EQ(run({"set", file, "subsystem.bodies[0].mass=0.375"}, with_env(german)).status, 0);
  // 0.375 is exactly 3/8, so no rounding can blur the comparison. Under a decimal comma, C's
  // number parsing would stop at the point and read 0, and printing would give "0,375".
  EXPECT_EQ(run({"get", file, "subsystem.bodies[0].mass"}, with_env(german)).out, "0.375\n");
  // The raw text is checked as well, because a tool that wrote and read commas alike could hide
  // the mistake from get.
  EXPECT_TRUE(contains(read_file(file), "<mass>0.375</mass>"));
}

}  // namespace
}  // namespace tool_test
