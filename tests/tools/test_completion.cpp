// Shell completion: the tool's own answers (tavex __complete) and the bash function that
// asks for them, run in a bash process as the shell runs it on TAB.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "tool_runner.hpp"

namespace tool_test {
namespace {

const std::string fourbar = example("fourbar.xml");

std::string reply(std::vector<std::string> args) {
  args.insert(args.begin(), "__complete");
  const result r = run(args);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

TEST(Completion, CommandsOptionsAndFiles) {
  struct asked {
    std::vector<std::string> args;  // the index of the word, then the words after "tavex"
    std::string reply;
  };
  const asked cases[] = {
      {{"0", "sh"}, "words\nshow\n"},
      {{"0", "g"}, "words\nget\ngraph\n"},
      {{"0", "--v"}, "words\n--version\n"},
      {{"1", "-q", "con"}, "words\nconvert\n"},
      {{"1", "help", "ch"}, "words\ncheck\n"},
      {{"2", "help", "check", ""}, "none\n"},
      {{"1", "show", "--j"}, "words\n--json\n"},
      {{"2", "graph", fourbar, "-"}, "words\n--output\n--layout\n--force\n--quiet\n--help\n"},
      {{"2", "graph", "--", "-"}, "files\n"},
      {{"1", "get", "ex"}, "files\n"},
      {{"2", "check", fourbar, "ex"}, "files\n"},
      {{"2", "diff", fourbar, "ex"}, "files\n"},
      {{"2", "tree", fourbar, ""}, "none\n"},
      {{"3", "graph", fourbar, "-o", ""}, "files\n"},
      // -W takes the warnings' names, in its word or the next.
      {{"2", "check", fourbar, "-Wno-duplicate-"},
       "words\n-Wno-duplicate-name\n-Wno-duplicate-ref\n"},
      {{"1", "check", "-Wmixed"}, "words\n-Wmixed-units\n"},
      {{"2", "check", "-W", "no-nul"}, "words\nno-nul-in-text\n"},
      {{"1", "check", "-Wno-zzz"}, "none\n"},
      {{"1", "show", "-W"}, "none\n"},
      {{"3", "convert", fourbar, "--doctype", ""}, "none\n"},
      {{"4", "convert", fourbar, "--doctype", "N", ""}, "none\n"},
      {{"1", "nosuch", ""}, "none\n"},
      {{"x", "show"}, "none\n"},
      {{}, "none\n"},
  };
  for (const asked& c : cases) EXPECT_EQ(reply(c.args), c.reply) << c.args.back();
  // Every command the help lists is offered.
  const std::string all = reply({"0", ""});
  for (const std::string& line : lines(run({"--help"}).out)) {
    if (line.rfind("  ", 0) != 0 || line.size() < 3 || line[2] == ' ') continue;
    const std::string name = line.substr(2, line.find(' ', 2) - 2);
    EXPECT_TRUE(contains(all, "\n" + name + "\n")) << name;
  }
}

TEST(Completion, ObjectPathsInsideTheFileNamed) {
  struct asked {
    std::vector<std::string> args;
    std::string reply;
  };
  const asked cases[] = {
      {{"2", "get", fourbar, "subsystem.bo"}, "partial\nsubsystem.bodies\n"},
      {{"3", "-q", "get", fourbar, "subsystem.bo"}, "partial\nsubsystem.bodies\n"},
      {{"2", "add", fourbar, "subsystem.gr"}, "partial\nsubsystem.grounds\n"},
      {{"3", "add", fourbar, "subsystem.grounds", "na"}, "none\n"},
      {{"2", "get", fourbar, "subsystem.bodies"},
       "partial\nsubsystem.bodies\nsubsystem.bodies[0]\nsubsystem.bodies[\\\"crank\\\"]\nsubsystem."
       "bodies[1]\n"
       "subsystem.bodies[\\\"coupler\\\"]\nsubsystem.bodies[2]\nsubsystem.bodies[\\\"rocker\\\"]"
       "\n"},
      {{"2", "get", fourbar, "subsystem.bodies[\\\"co"},
       "partial\nsubsystem.bodies[\\\"coupler\\\"]\n"},
      {{"2", "get", fourbar, "subsystem.bodies[2].mas"},
       "words\nsubsystem.bodies[2].mass\nsubsystem.bodies[2].massUnits\n"},
      {{"2", "get", fourbar, "subsystem.bodies[-1].mas"},
       "words\nsubsystem.bodies[-1].mass\nsubsystem.bodies[-1].massUnits\n"},
      // Begun in quotes: the shell replaces what follows the quote, and closes it.
      {{"2", "get", fourbar, "'subsystem.bodies[\"crank\"].ma"},
       "words\nsubsystem.bodies[\"crank\"].mass\nsubsystem.bodies[\"crank\"].massUnits\n"},
      {{"2", "get", fourbar, "\"subsystem.bodies[\\\"crank\\\"].ma"},
       "words\nsubsystem.bodies[\\\"crank\\\"].mass\nsubsystem.bodies[\\\"crank\\\"].massUnits\n"},
      // Through a joint side's reference to the frame it connects to.
      {{"2", "get", fourbar, "subsystem.joints[0].base.connection.na"},
       "words\nsubsystem.joints[0].base.connection.name\n"},
      {{"3", "set", fourbar, "subsystem.name=\"x\"", "subsystem.bodies[0].mass"},
       "words\nsubsystem.bodies[0].mass\nsubsystem.bodies[0].massUnits\n"},
      {{"2", "set", fourbar, "subsystem.bodies[0].mass=1"}, "none\n"},
      {{"2", "get", fourbar, "subsystem.nosuch."}, "none\n"},
      {{"2", "get", fourbar, "subsystem.bodies[9]."}, "none\n"},
      // --class: the classes the list named before it can hold.
      {{"4", "add", fourbar, "subsystem.joints", "--class", ""},
       "words\nJoint\nSimpleJoint\nMasslessConnector\n"},
      {{"4", "add", fourbar, "subsystem.bodies", "--class", ""}, "words\nBody\n"},
      {{"3", "add", fourbar, "subsystem.joints", "-cM"}, "words\n-cMasslessConnector\n"},
      {{"4", "add", fourbar, "subsystem.nosuch", "--class", ""}, "none\n"},
      {{"4", "add", fourbar, "subsystem.name", "--class", ""}, "none\n"},
      {{"2", "add", "--class", ""}, "none\n"},
      {{"2", "get", example("missing.xml"), "sub"}, "none\n"},
      {{"2", "get", source_dir + "/README.md", "sub"}, "none\n"},
  };
  for (const asked& c : cases) EXPECT_EQ(reply(c.args), c.reply) << c.args.back();
}

// Completion runs while the user waits at the prompt: a FIFO named on the command line is
// neither waited for nor read (its data stays for its reader), and the reply comes at once.
TEST(Completion, AFifoNamedOnTheCommandLineIsNeitherWaitedForNorRead) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no FIFOs";
#else
  scratch_folder scratch;
  const std::string fifo = scratch / "model.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Should the run wait for the FIFO, a writer comes after ten seconds and hands it the
  // document, so that the run ends and offers the paths it must not have read.
  std::mutex ending;
  std::condition_variable ended;
  bool done = false;
  std::thread writer([&] {
    std::unique_lock<std::mutex> lock(ending);
    if (ended.wait_for(lock, std::chrono::seconds(10), [&] { return done; })) return;
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    const std::string text = read_file(fourbar);
    EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
  });
  const std::string answer = reply({"2", "get", fifo, "subsystem.bo"});
  {
    const std::lock_guard<std::mutex> lock(ending);
    done = true;
  }
  ended.notify_all();
  writer.join();
  EXPECT_EQ(answer, "none\n");
#endif
}

// The standard output of a shell command, which must succeed.
std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      out.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0) << out;
  }
  return out;
}

// Runs a bash script with the tool's folder first on PATH; its standard output.
std::string bash(const std::string& script) {
  scratch_folder scratch;
  write_file(scratch / "script.sh", script);
  const std::string folder = tool.substr(0, tool.rfind('/'));
  return output_of("PATH='" + folder + "':\"$PATH\" bash --norc --noprofile " +
                   scratch / "script.sh");
}

// The shell's side: the function `complete` registers for tavex, called as on TAB with the
// line split into words, with and without the bash-completion package's helpers loaded.
TEST(Completion, TheBashFunctionGivesTheShellTheToolsAnswers) {
#ifdef _WIN32
  GTEST_SKIP() << "bash and its completion package are not part of Windows";
#endif
  scratch_folder scratch;
  // A name the shell must not take apart: the reply escapes it, and the shell's reading
  // of the reply gives the path back.
  const std::string model = scratch / "model.xml";
  ASSERT_EQ(run({"set", fourbar, "subsystem.bodies[1].name=\"big $link\"", "-o", model}).status, 0);
  write_file(scratch / "other.xml", "");
  std::string setups[] = {"", "source /usr/share/bash-completion/bash_completion\n"};
  if (!std::filesystem::exists("/usr/share/bash-completion/bash_completion")) {
    ADD_FAILURE() << "bash-completion is not installed; only the plain shell is tried";
    setups[1] = "";
  }
  for (const std::string& setup : setups) {
    const std::string out = bash(setup + "source '" + source_dir + "/tools/tavex.bash'\n" + "cd '" +
                                 scratch.path() + "'\n" + R"sh(
function=$(complete -p tavex | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
ask() {
  COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=()
  "$function" tavex "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s|' "${COMPREPLY[@]}"; echo
}
ask tavex gr
ask tavex get model.xml subsystem.bo
ask tavex get model.xml 'subsystem.bodies[1].na'
ask tavex show o
ask tavex graph model.xml -o mod
ask tavex get model.xml 'subsystem.bodies[\"big'
eval "words=($(ask tavex get model.xml 'subsystem.bodies[\"big' | tr -d '|'))"
tavex get model.xml "${words[0]}.name"
)sh");
    EXPECT_EQ(out,
              "graph|\n"
              "subsystem.bodies|\n"
              "subsystem.bodies[1].name|\n"
              "other.xml|\n"
              "model.xml|\n"
              "subsystem.bodies[\\\"big\\ \\$link\\\"]|\n"
              "\"big $link\"\n")
        << setup;
  }
}

// What a user sees at each TAB in an interactive bash. Readline lists the candidates at a
// TAB that follows one which changed nothing; so the word completed to a list must not
// get a common "[" inserted first, or the listing would wait for a fourth TAB.
TEST(Completion, ATabAfterAListCompletedListsItsElementsInAnInteractiveShell) {
#ifdef _WIN32
  GTEST_SKIP() << "bash is not part of Windows";
#else
  const std::string folder = tool.substr(0, tool.rfind('/'));
  auto tabs = [&](int count, const std::string& setting) {
    return output_of("timeout 30 /usr/bin/python3 '" + source_dir +
                     "/tests/tools/readline_tabs.py' '" + source_dir + "/tools/tavex.bash' '" +
                     folder + "' 'tavex get " + fourbar + " subsystem.bo' " +
                     std::to_string(count) + " \"" + setting + "\" </dev/null");
  };
  const std::string plain = tabs(3, ":");
  const std::size_t second = plain.find("TAB 2:");
  const std::size_t third = plain.find("TAB 3:");
  ASSERT_TRUE(second != std::string::npos && third != std::string::npos) << plain;
  EXPECT_EQ(plain.substr(0, second), "TAB 1: dies\n") << plain;
  EXPECT_EQ(plain.substr(second, third - second), "TAB 2: <bell>\n") << plain;
  const std::string listing = plain.substr(third);
  for (const char* element :
       {"subsystem.bodies[0]", "subsystem.bodies[2]", "subsystem.bodies[\\\"crank\\\"]"}) {
    EXPECT_TRUE(contains(listing, element)) << element << "\n" << plain;
  }
  // With show-all-if-ambiguous set, the second TAB lists them.
  const std::string eager = tabs(2, "bind 'set show-all-if-ambiguous on'");
  EXPECT_TRUE(contains(eager.substr(eager.find("TAB 2:")), "subsystem.bodies[\\\"rocker\\\"]"))
      << eager;
#endif
}

}  // namespace
}  // namespace tool_test
