// Every command that writes a document reads each input once, in one pass over its bytes:
// what it says of the text besides the model (its DOCTYPE line, comments, line ends, reals
// rounded) comes from the same read that builds the model.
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
  // Big enough that a second pass over any part of it would show; with the markup a
  // rewrite reports, so that what is said of it is learnt on the way.
  const std::string text =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE KinovarXMLFile SYSTEM \"model.dtd\"> <!-- a comment "
      "-->\n" +
      big_model::on_the_ground(1500);
  const std::string file = folder / "model.xml";
  write_file(file, text);
  const std::string other = folder / "other.xml";
  write_file(other, text);
  const std::string out = folder / "out.xml";
  const auto size = static_cast<double>(std::filesystem::file_size(file));
  ASSERT_GT(size, 5e5);

  const std::vector<std::vector<std::string> > commands = {
      {"convert", file, "-o", out},
      {"-q", "convert", file, "-o", out},
      {"set", file, "subsystem.name=\"renamed\"", "-o", out},
      {"add", file, "subsystem.bodies", "name=\"new\"", "-o", out},
      {"remove", file, "subsystem.bodies[0]", "--force", "-o", out},
      // Each side once; the merged model is a copy of OURS, not a second reading of it.
      {"merge", other, file, other},
  };
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args[0] == "-q" ? "-q " + args[1] : args[0]);
    std::string why_not;
    const std::optional<traced_reads> traced = bytes_read_from(file, args, why_not);
    if (!traced) GTEST_SKIP() << why_not;
    EXPECT_EQ(traced->status, 0) << traced->err;
    EXPECT_GE(static_cast<double>(traced->bytes), size) << traced->err;
    EXPECT_LE(static_cast<double>(traced->bytes), 1.1 * size) << traced->err;
    if (args[0] == "convert") {
      // What was learnt of the text on the way is said.
      EXPECT_TRUE(contains(traced->err, "no longer has the 1 comment of")) << traced->err;
      EXPECT_TRUE(contains(read_file(out), "<!DOCTYPE KinovarXMLFile SYSTEM \"model.dtd\" >"));
    }
  }
#endif
}

}  // namespace
