// Control bytes in texts: a model file from elsewhere may hold escape sequences in its
// names. The display forms (show, check's findings, the tool's messages) show them escaped;
// get prints the text as held into a pipe and escaped on a terminal; JSON escapes them.
#ifndef _WIN32
#include <pty.h>

#include "shell_runner.hpp"
#else
#include "tool_runner.hpp"
#endif

namespace tool_test {
namespace {

// modelName holds an escape sequence and a NUL byte; body names an escape sequence, a C1
// control in UTF-8, a lone byte 0x9b (an 8-bit terminal's CSI), a tab, and plain UTF-8.
const std::string red = "\x1b[31mRED";
const std::string model_name = red + std::string("\0tail", 5);
const std::string names[] = {red,
                             "\xc2\x9b"
                             "2J",
                             "x\x9bz", "tab\there", "caf\xc3\xa9"};

std::string hostile_document() {
  std::string text = "<?xml version=\"1.0\"?>\n<KinovarXMLFile>\n";
  text += "<modelName>\"" + model_name + "\"</modelName>\n";
  text += "<subsystem><Subsystem><name>\"top\"</name><bodies>\n";
  for (const std::string& name : names) {
    text += "<Body><name>\"" + name + "\"</name></Body>\n";
  }
  return text + "</bodies></Subsystem></subsystem>\n</KinovarXMLFile>\n";
}

bool has_control_bytes(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7f || byte == 0x9b) return true;
  }
  return false;
}

#ifndef _WIN32
// Runs the tool with its standard output on a terminal; what the terminal got.
std::string run_on_terminal(const std::vector<std::string>& args) {
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "no terminal";
  std::vector<std::string> command = tool_command(args);
  const std::vector<char*> argv = pointers_to(command);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, slave, 1);
  posix_spawn_file_actions_addclose(&actions, master);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(slave);
  std::string got;
  if (error == 0) {
    char buffer[4096];
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) got.append(buffer, n);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
  }
  ::close(master);
  // The terminal's line discipline turns each line end into CR LF.
  std::string lines;
  for (const char c : got) {
    if (c != '\r') lines += c;
  }
  return lines;
}
#endif

class Display : public ::testing::Test {
 protected:
  void SetUp() override { write_file(file_, hostile_document()); }
  scratch_folder scratch_;
  const std::string file_ = scratch_ / "hostile.xml";
};

TEST_F(Display, ShowEscapesControlBytesAndKeepsText) {
  const result r = run({"show", file_});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(has_control_bytes(r.out)) << r.out;
  const char* shown[] = {
      "modelName: \"\\x1b[31mRED\"",      "bodies[0]: Body \"\\x1b[31mRED\"",
      "bodies[1]: Body \"\\xc2\\x9b2J\"", "bodies[2]: Body \"x\\x9bz\"",
      "bodies[3]: Body \"tab\\x09here\"", "bodies[4]: Body \"caf\xc3\xa9\"",
  };
  for (const char* line : shown) EXPECT_TRUE(contains(r.out, line)) << line << "\n" << r.out;
}

TEST_F(Display, EveryDisplayCommandEscapesControlBytes) {
  const std::vector<std::string> commands[] = {
      {"tree", file_},
      {"diff", file_, example("minimal.xml")},
  };
  for (const std::vector<std::string>& command : commands) {
    const result r = run(command);
    EXPECT_FALSE(has_control_bytes(r.out)) << command[0] << "\n" << r.out;
    EXPECT_TRUE(contains(r.out, "\"\\x1b[31mRED\"")) << command[0] << "\n" << r.out;
  }
}

TEST_F(Display, CheckWarnsOfTheNulAndShowsWhatTheHostSees) {
  const result r = run({"check", file_});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_FALSE(has_control_bytes(r.err)) << r.err;
  EXPECT_EQ(lines(r.err).at(0), file_ +
                                    ":3:1: warning: modelName: the text holds a NUL byte (byte 9 "
                                    "of 13); the host sees only \"\\x1b[31mRED\" [-Wnul-in-text]");
  EXPECT_EQ(run({"check", "--strict", "-Wno-missing-mass", "-Wno-missing-inertia", file_}).status,
            1);
  const result silenced = run({"check", "--strict", "-Wno-missing-mass", "-Wno-missing-inertia",
                               "-Wno-nul-in-text", file_});
  EXPECT_EQ(silenced.status, 0) << silenced.err;
  // What the host sees, indeed.
  EXPECT_EQ(run({"get", file_, "modelName"}).out, "\"" + red + "\"\n");
}

TEST_F(Display, GetPrintsTextsAsHeldIntoAPipeAndEscapedOnATerminal) {
  const std::vector<std::string> args{"get", file_, "subsystem.bodies[0].name",
                                      "subsystem.bodies[4].name"};
  EXPECT_EQ(run(args).out, "\"" + red + "\"\n\"caf\xc3\xa9\"\n");
#ifdef _WIN32
  GTEST_SKIP() << "no pseudo-terminals on Windows";
#else
  const std::string terminal = run_on_terminal(args);
  if (terminal == "no terminal") GTEST_SKIP() << "no pseudo-terminal to be had";
  EXPECT_EQ(terminal, "\"\\x1b[31mRED\"\n\"caf\xc3\xa9\"\n");
#endif
}

TEST_F(Display, JsonEscapesControlCharacters) {
  const result r = run({"show", "--json", file_});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(has_control_bytes(r.out));
  for (const char* member : {"\"modelName\": \"\\u001b[31mRED\"", "\"name\": \"\\u009b2J\"",
                             "\"name\": \"x\\u009bz\"", "\"name\": \"tab\\there\""}) {
    EXPECT_TRUE(contains(r.out, member)) << member << "\n" << r.out;
  }
}

TEST_F(Display, MessagesEscapeControlBytes) {
  const result r = run({"get", file_, "subsystem.bodies[\"" + red + "\"].colour"});
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(has_control_bytes(r.err)) << r.err;
  EXPECT_TRUE(contains(r.err, "subsystem.bodies[\"\\x1b[31mRED\"]")) << r.err;
}

}  // namespace
}  // namespace tool_test
