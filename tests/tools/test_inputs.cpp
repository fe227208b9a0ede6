// How the tool reads its inputs: each once, from whatever the user hands it (a file, a
// pipe, a FIFO, a process substitution, a terminal), never from a device that may not end,
// and with nothing left behind in the temporary folder however the process ends.
// Pipes, FIFOs, signals and pseudo-terminals as POSIX systems have them.
#ifndef _WIN32
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>

#include <chrono>
#include <thread>

#include "shell_runner.hpp"

namespace tool_test {
namespace {

namespace fs = std::filesystem;

// A document with many bodies, whose tree runs to more than a pipe holds.
std::string large_document(int bodies) {
  std::string text = "<?xml version=\"1.0\"?>\n<KinovarXMLFile>\n<subsystem><Subsystem>\n";
  text += "<name>\"big\"</name>\n<bodies>\n";
  for (int i = 0; i < bodies; ++i) {
    text += "<Body><name>\"body" + std::to_string(i) + "\"</name><mass>1</mass></Body>\n";
  }
  return text + "</bodies>\n</Subsystem></subsystem>\n</KinovarXMLFile>\n";
}

bool is_empty_folder(const std::string& path) {
  return fs::is_directory(path) && fs::is_empty(path);
}

std::string listing(const std::string& path) {
  std::string names;
  for (const auto& entry : fs::directory_iterator(path)) names += entry.path().string() + " ";
  return names;
}

// A block device of the machine, or empty when it has none to be seen.
std::string some_block_device() {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator("/dev", ignored)) {
    struct stat info {};
    if (::stat(entry.path().c_str(), &info) == 0 && S_ISBLK(info.st_mode)) return entry.path();
  }
  return {};
}

TEST(Inputs, DevicesAreRefusedWithoutBeingRead) {
  std::vector<std::string> devices{"/dev/zero", "/dev/null"};
  if (const std::string disk = some_block_device(); !disk.empty()) devices.push_back(disk);
  scratch_folder scratch;
  const std::string commands[] = {
      "check",
      "show",
      "show --json",
      "get DEVICE modelName",
      "set DEVICE modelName='\"x\"' -o " + scratch / "out.xml",
      "convert DEVICE -o -",
  };
  for (const std::string& device : devices) {
    for (std::string command : commands) {
      const std::size_t at = command.find("DEVICE");
      if (at == std::string::npos) {
        command += " " + device;
      } else {
        command.replace(at, 6, device);
      }
      // timeout ends a tool that reads the device without end, as it once did.
      const result r = run_shell("timeout 20 \"$TAVEX\" " + command);
      EXPECT_EQ(r.status, 1) << command << "\n" << r.out << r.err;
      const std::string said = r.out + r.err;
      EXPECT_TRUE(contains(said, device + ": ") && contains(said, "cannot read: it is a ") &&
                  contains(said, " device"))
          << command << "\n"
          << said;
    }
  }
  EXPECT_FALSE(fs::exists(scratch / "out.xml"));
  // Standard input from a device that is not a terminal is refused as well.
  const result r = run_shell("timeout 20 \"$TAVEX\" check - < /dev/zero");
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(r.err,
            "<stdin>: error: cannot read: it is a character device, which may never end; "
            "the tool reads files, pipes and standard input\n");
}

TEST(Inputs, EveryCommandReadsAPipeOrFifoOnce) {
  scratch_folder scratch;
  const std::string out = scratch / "out.xml";
  struct reading {
    std::string command;  // SOURCE stands for the input
    std::string prints;   // what standard output starts with
  };
  const reading cases[] = {
      {"check SOURCE", ""},
      {"show SOURCE", "KinovarXMLFile\n"},
      {"show --json SOURCE", "{\n"},
      {"get SOURCE modelName", "\"fourbar\"\n"},
      {"convert SOURCE", "<?xml version=\"1.0\"?>\n<KinovarXMLFile>\n"},
      {"set SOURCE modelName='\"changed\"' -o " + out + " && cat " + out, "<?xml"},
      {"graph SOURCE", "digraph"},
  };
  const std::string sources[] = {
      "<(cat \"$EXAMPLES/fourbar.xml\")",
      "\"$FIFO\"",
      "- < <(cat \"$EXAMPLES/fourbar.xml\")",
  };
  for (const reading& c : cases) {
    for (const std::string& source : sources) {
      std::string command = c.command;
      command.replace(command.find("SOURCE"), 6, source);
      const std::string script =
          "FIFO=" + scratch / "fifo" + "; rm -f \"$FIFO\"; mkfifo \"$FIFO\"\n" +
          "cat \"$EXAMPLES/fourbar.xml\" > \"$FIFO\" &\n" +
          // A command that does not read the FIFO leaves its writer waiting: ended here.
          "timeout 20 \"$TAVEX\" " + command + "; status=$?\n" +
          "exec 3<> \"$FIFO\"; wait; exit $status\n";
      const result r = run_shell(script);
      EXPECT_EQ(r.status, 0) << command << "\n" << r.out << r.err;
      EXPECT_EQ(r.out.substr(0, c.prints.size()), c.prints) << command << "\n" << r.out;
      if (c.prints.empty()) {
        EXPECT_EQ(r.out, "") << command;
      }
    }
  }
  EXPECT_TRUE(contains(read_file(out), "<modelName>\"changed\"</modelName>"));
}

TEST(Inputs, StandardInputLeavesNoFileBehindWhenTheReaderOfTheOutputGoes) {
  scratch_folder scratch;
  const std::string temp = scratch / "tmp";
  fs::create_directory(temp);
  write_file(scratch / "big.xml", large_document(40000));
  // head takes one line and goes: the tool dies of SIGPIPE while writing the rest.
  const result r = run_shell("cat '" + scratch / "big.xml" + "' | \"$TAVEX\" show - | head -1",
                             {{"TMPDIR", temp.c_str()}});
  EXPECT_EQ(r.out, "KinovarXMLFile\n") << r.err;
  EXPECT_TRUE(is_empty_folder(temp)) << listing(temp);
}

TEST(Inputs, StandardInputLeavesNoFileBehindWhenTheToolIsKilled) {
  scratch_folder scratch;
  const std::string temp = scratch / "tmp";
  fs::create_directory(temp);
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const std::string document = read_file(example("fourbar.xml"));
  ASSERT_EQ(::write(pipe_ends[1], document.data(), document.size()),
            static_cast<ssize_t>(document.size()));

  std::vector<std::string> env_strings = environment_with({{"TMPDIR", temp.c_str()}});
  const std::vector<char*> envp = pointers_to(env_strings);
  std::vector<std::string> command = tool_command({"show", "-"});
  const std::vector<char*> argv = pointers_to(command);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);

  // Once the tool has taken everything written so far it waits for the rest, which never
  // comes (the write end stays open): then it is killed.
  int waiting = 1;
  for (int round = 0; round < 3000 && waiting > 0; ++round) {
    ASSERT_EQ(::ioctl(pipe_ends[0], FIONREAD, &waiting), 0);
    if (waiting > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(waiting, 0) << "the tool did not read its input";
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ::kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(is_empty_folder(temp)) << listing(temp);
}

// A terminal on standard input is read to its end (Ctrl-D); a terminal named as a file is
// a device like any other.
TEST(Inputs, ATerminalIsReadOnlyAsStandardInput) {
  int master = -1, slave = -1;
  char slave_name[128] = {};
  if (::openpty(&master, &slave, slave_name, nullptr, nullptr) != 0) {
    GTEST_SKIP() << "no pseudo-terminal to be had";
  }
  termios modes{};
  ASSERT_EQ(::tcgetattr(slave, &modes), 0);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);  // nothing comes back to be read
  ASSERT_EQ(::tcsetattr(slave, TCSANOW, &modes), 0);

  scratch_folder scratch;
  std::vector<std::string> command = tool_command({"check", "-"});
  const std::vector<char*> argv = pointers_to(command);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, slave, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (scratch / "out").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, (scratch / "err").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addclose(&actions, master);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // Typed line by line, then Ctrl-D at the start of a line.
  const std::string typed = read_file(example("minimal.xml")) + "\x04";
  ASSERT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << read_file(scratch / "out") << read_file(scratch / "err");
  EXPECT_EQ(read_file(scratch / "out"), "");

  const result named = run_shell("timeout 20 \"$TAVEX\" check " + std::string(slave_name));
  EXPECT_EQ(named.status, 1);
  EXPECT_TRUE(contains(named.err, "cannot read: it is a character device")) << named.err;
  ::close(slave);
  ::close(master);
}

}  // namespace
}  // namespace tool_test

#endif  // _WIN32
