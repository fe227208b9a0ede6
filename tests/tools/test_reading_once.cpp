// Every command that writes a document, and the Python front end's parse, reads each input
// once, in one pass over its bytes: what a command says of the text besides the model (its
// DOCTYPE line, comments, line ends, reals rounded) comes from the same read that builds it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "big_models.hpp"
#include "bytes_read.hpp"
#include "tool_runner.hpp"

namespace {

using namespace tool_test;

TEST(ReadingOnce, EveryWritingCommandReadsItsInputOnce) {
#ifdef _WIN32
  GTEST_SKIP() << "strace counts the reads";
#else
  scratch_folder folder;
  // A model with the markup a rewrite reports, so that what is said of it is learnt on the
  // way; a second pass over any part of it would show.
  const std::string text =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE KinovarXMLFile SYSTEM \"model.dtd\"> <!-- a comment "
      "-->\n" +
      big_model::on_the_ground(200);
  const std::string file = folder / "model.xml";
  write_file(file, text);
  const std::string other = folder / "other.xml";
  write_file(other, text);
  const std::string out = folder / "out.xml";
  const auto size = static_cast<double>(std::filesystem::file_size(file));
  ASSERT_GT(size, 5e4);

  struct run {
    std::string shown;
    std::vector<std::string> command;
  };
  std::vector<run> runs = {
      {"convert", {tool, "convert", file, "-o", out}},
      {"-q convert", {tool, "-q", "convert", file, "-o", out}},
      {"set", {tool, "set", file, "subsystem.name=\"renamed\"", "-o", out}},
      {"add", {tool, "add", file, "subsystem.bodies", "name=\"new\"", "-o", out}},
      {"remove", {tool, "remove", file, "subsystem.bodies[0]", "--force", "-o", out}},
      // Each side once; the merged model is a copy of OURS, not a second reading of it.
      {"merge", {tool, "merge", other, file, other}},
  };
#ifdef TAVEX_PYTHON
  runs.push_back({"Python's parse",
                  {"env", "PYTHONPATH=" TAVEX_PYTHON_PACKAGE, "PYTHONDONTWRITEBYTECODE=1",
                   "TAVEX_MODULE=", TAVEX_PYTHON, "-c",
                   "import sys, tavex; sys.exit(tavex.parse(sys.argv[1]) is None)", file}});
#endif
  for (const run& r : runs) {
    SCOPED_TRACE(r.shown);
    // merge writes over OURS.
    write_file(file, text);
    std::string why_not;
    const std::optional<traced_reads> traced = bytes_read_by(file, r.command, why_not);
    if (!traced) GTEST_SKIP() << why_not;
    EXPECT_EQ(traced->status, 0) << traced->err;
    EXPECT_GE(static_cast<double>(traced->bytes), size) << traced->err;
    EXPECT_LE(static_cast<double>(traced->bytes), 1.1 * size) << traced->err;
    if (r.shown == "convert") {
      // What was learnt of the text on the way is said.
      EXPECT_TRUE(contains(traced->err, "no longer has the 1 comment of")) << traced->err;
      EXPECT_TRUE(contains(read_file(out), "<!DOCTYPE KinovarXMLFile SYSTEM \"model.dtd\" >"));
    }
  }
#endif
}

TEST(ReadingOnce, CheckReadsItsInputOnceAndOnlyTheLinesItShowsAgain) {
#ifdef _WIN32
  GTEST_SKIP() << "strace counts the reads";
#else
  scratch_folder folder;
  // A line for each tag, and a finding near the start, in the middle and at the end: the
  // lines shown are read again, the rest of the file not.
  std::string text;
  for (const char c : big_model::on_the_ground(1500)) {
    text += c;
    if (c == '>') text += '\n';
  }
  // From the last, so that the places found first stay where they are.
  for (const std::size_t at :
       {text.rfind("<name>"), text.find("<name>", text.size() / 2), text.find("<name>")}) {
    text.insert(at, "<stray></stray>");
  }
  // Bodies that give their inertia, so that nothing else is found.
  const std::string mass = "<mass>\n1.5</mass>\n";
  for (std::size_t at = text.find(mass); at != std::string::npos; at = text.find(mass, at + 1)) {
    text.insert(at + mass.size(), "<inertia>\n1,0,0,0,1,0,0,0,1</inertia>\n");
  }
  const std::string file = folder / "model.xml";
  write_file(file, text);
  const auto size = static_cast<double>(std::filesystem::file_size(file));

  const std::vector<std::vector<std::string> > runs = {
      {"check", file},
      {"check", "--format", "sarif", file},
      {"-q", "check", "--strict", file},
  };
  for (const std::vector<std::string>& args : runs) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    std::string why_not;
    const std::optional<traced_reads> traced = bytes_read_from(file, args, why_not);
    if (!traced) GTEST_SKIP() << why_not;
    EXPECT_EQ(traced->status, args[0] == "-q" ? 1 : 0) << traced->err;
    EXPECT_GE(static_cast<double>(traced->bytes), size);
    EXPECT_LE(static_cast<double>(traced->bytes), 1.1 * size);
    if (args.size() == 2) {
      // Every finding shows its line, and a caret under the column.
      std::size_t findings = 0, shown = 0;
      for (std::size_t at = 0; (at = traced->err.find(": warning: ", at)) != std::string::npos;
           ++at) {
        ++findings;
      }
      for (std::size_t at = 0; (at = traced->err.find(" | ", at)) != std::string::npos; ++at) {
        ++shown;
      }
      EXPECT_EQ(findings, 3u) << traced->err;
      EXPECT_EQ(shown, 2 * findings) << traced->err;
    }
  }
#endif
}

}  // namespace
