// The tool in the environments users meet outside a plain shell: a file opened for reading
// and writing on a descriptor, a limit on file sizes, a sandbox without /proc, a folder a
// team shares through its group, a file that another process holds locked. Each is set up
// for real (descriptors and limits by a shell, a mount namespace of this test's process
// that the runs it starts share, users by setpriv, a lock of this process); where the
// machine allows none, the test is skipped.
#ifndef _WIN32
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "shell_runner.hpp"

namespace tool_test {
namespace {

// /proc unmounted for this test's process and the runs it starts, as in a chroot or a
// sandbox that does not mount it; or why it is not.
class without_proc {
 public:
  without_proc() {
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers find a program's own stack through /proc, and without it take the
    // unwinding of an exception for misuse of the stack.
    why_not_ = "the sanitizers need /proc";
#else
    if (::access("/proc/self", F_OK) == 0 &&
        !(::unshare(CLONE_NEWNS) == 0 &&
          ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
          ::umount2("/proc", MNT_DETACH) == 0 && ::access("/proc/self", F_OK) != 0)) {
      why_not_ = "/proc cannot be unmounted in a namespace here";
    }
    // Else it is gone, or an earlier test in this process unmounted it already.
#endif
  }
  // Empty when /proc is gone.
  const std::string& why_not() const {
    return why_not_;
  }

 private:
  std::string why_not_;
};

// AddressSanitizer reads /proc for the bounds of the main thread's stack and for its leak
// check: without /proc a sanitized tool reports faults that are not there. The runs without
// /proc are checked by the build without the sanitizers.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

// A word the shell takes as it stands.
std::string shell_word(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The tool's command line for a shell, with each "@" in args standing for `file`.
std::string shell_command(const std::vector<std::string>& args, const std::string& file) {
  std::string command = "\"$TAVEX\"";
  for (const std::string& arg : args) command += " " + (arg == "@" ? file : shell_word(arg));
  return command;
}

TEST(Environments, AReadWriteDescriptorEndsHoldingExactlyTheNewDocument) {
  scratch_folder scratch;
  const std::string robot_arm = read_file(example("robot_arm.xml"));
  const std::string minimal = read_file(example("minimal.xml"));
  const struct {
    const char* what;
    const std::string& before;
    std::vector<std::string> args;  // "@": the file, opened on descriptor 3 for the run
  } cases[] = {
      {"a shorter name", robot_arm, {"set", "@", "modelName=\"r\""}},
      {"a longer name", robot_arm, {"set", "@", "modelName=\"" + std::string(500, 'r') + "\""}},
      {"a shorter document", robot_arm, {"convert", example("minimal.xml"), "-o", "@"}},
      {"a longer document", minimal, {"convert", example("robot_arm.xml"), "-o", "@"}},
  };
  const std::string file = scratch / "model.xml", expected = scratch / "expected.xml";
  for (const auto& c : cases) {
    // What the same run writes to a file by its name.
    write_file(expected, c.before);
    const result by_name = run_shell(shell_command(c.args, shell_word(expected)));
    ASSERT_EQ(by_name.status, 0) << c.what << ": " << by_name.err;
    write_file(file, c.before);
    const result r = run_shell(shell_command(c.args, "/dev/fd/3") + " 3<>" + shell_word(file));
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    EXPECT_EQ(read_file(file), read_file(expected)) << c.what;
  }
}

TEST(Environments, AFileSizeLimitFailsTheWriteWithAMessageAndKeepsTheOldFile) {
  scratch_folder scratch;
  const std::string file = scratch / "model.xml";
  const std::string original = read_file(example("robot_arm.xml"));
  // bash counts the limit in blocks of 1024 bytes: the documents written are larger.
  const auto check = [&](const char* temporaries) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"set", "@", "modelName=\"changed\""},
          std::vector<std::string>{"convert", example("fourbar.xml"), "-o", "@"}}) {
      write_file(file, original);
      const result r = run_shell("ulimit -f 2 && exec " + shell_command(args, shell_word(file)));
      EXPECT_EQ(r.status, 1) << temporaries << " " << args[0] << ": " << r.err;
      EXPECT_TRUE(contains(r.err, "cannot write " + file +
                                      ": File too large (files may grow "
                                      "to 2048 bytes here: the limit on "
                                      "file sizes, ulimit -f)"))
          << r.err;
      EXPECT_EQ(read_file(file), original) << temporaries << " " << args[0];
      EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{"model.xml"}) << temporaries;
    }
  };
  check("unnamed");
  // Standard input from a pipe is copied to a file before it is read: the copy meets the
  // limit as well.
  const result piped = run_shell("ulimit -f 2 && cat " + shell_word(file) + " | " +
                                 shell_command({"get", "-", "modelName"}, ""));
  EXPECT_EQ(piped.status, 1) << piped.err;
  EXPECT_TRUE(contains(piped.err, "<stdin>: cannot keep a copy of it in ")) << piped.err;
  EXPECT_TRUE(contains(piped.err, "File too large (files may grow to 2048 bytes")) << piped.err;
  if (sanitized) GTEST_SKIP() << "AddressSanitizer cannot run without /proc";
  // Without /proc the new file is written under a temporary name, which must go too.
  const without_proc sandbox;
  if (!sandbox.why_not().empty()) GTEST_SKIP() << sandbox.why_not();
  check("named");
}

TEST(Environments, WithoutProcTheToolWorksFromTheDescriptorsItHolds) {
  const std::string original = read_file(example("robot_arm.xml"));
  const std::string converted = run({"convert", example("robot_arm.xml")}).out;
  ASSERT_FALSE(converted.empty());
  scratch_folder scratch;
  const std::string file = scratch / "model.xml";
  write_file(file, original);
  if (sanitized) GTEST_SKIP() << "AddressSanitizer cannot run without /proc";
  const without_proc sandbox;
  if (!sandbox.why_not().empty()) GTEST_SKIP() << sandbox.why_not();
  // The module is found beside the tool, not named by the environment.
  const run_options found = with_env({{"TAVEX_MODULE", nullptr}});

  const result shown = run({"show", file}, found);
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_TRUE(contains(shown.out, "bodies[0]: Body \"turret\"")) << shown.out;
  const result checked = run({"check", file}, found);
  EXPECT_EQ(checked.status, 0) << checked.err;
  const result written = run({"convert", file, "-o", scratch / "out.xml"}, found);
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(read_file(scratch / "out.xml"), converted);
  run_options piped = found;
  piped.input = original;
  const result from_pipe = run({"convert", "-"}, piped);
  EXPECT_EQ(from_pipe.status, 0) << from_pipe.err;
  EXPECT_EQ(from_pipe.out, converted);

  const result set = run({"set", file, "modelName=\"changed\""}, found);
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(run({"get", file, "modelName"}, found).out, "\"changed\"\n");
  // Without /proc an unnamed file cannot be given a name: the new one had a temporary name,
  // which is gone.
  EXPECT_EQ(names_in(scratch.path()), (std::vector<std::string>{"model.xml", "out.xml"}));
}

TEST(Environments, AGroupMemberEditsAColleaguesFileInASharedFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can run the tool as other users";
  // Ids of no account: the team's group, two of its members, and a user outside it.
  const unsigned team = 61000, ana = 61001, ben = 61002, outsider = 61003;
  if (run_shell("exec setpriv --reuid=61001 --regid=61001 --clear-groups \"$TAVEX\" --version")
          .status != 0) {
    GTEST_SKIP() << "no setpriv, or the tool cannot be run by other users where it is built";
  }
  scratch_folder scratch;
  ASSERT_EQ(::chmod(scratch.path().c_str(), 0755), 0);
  const std::string folder = scratch / "team";
  ASSERT_EQ(::mkdir(folder.c_str(), 0), 0);
  ASSERT_EQ(::chown(folder.c_str(), ana, team), 0);
  // Without the set-group-id bit, a new file in it is made in its maker's own group.
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  const std::string file = folder + "/model.xml";
  const auto as = [&](unsigned user, const std::string& name) {
    const std::string groups =
        user == outsider ? " --clear-groups" : " --groups=" + std::to_string(team);
    return run_shell("exec setpriv --reuid=" + std::to_string(user) +
                     " --regid=" + std::to_string(user) + groups + " \"$TAVEX\" set " +
                     shell_word(file) + " " + shell_word("modelName=\"" + name + "\""));
  };
  const auto ownership = [&] {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0);
    return std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid) + " " +
           std::to_string(info.st_mode & 07777);
  };
  write_file(file, read_file(example("robot_arm.xml")));
  ASSERT_EQ(::chown(file.c_str(), ana, team), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
  const std::string shared = " " + std::to_string(0664);

  // Ana's own file: she edits it as ever.
  const result own = as(ana, "by ana");
  EXPECT_EQ(own.status, 0) << own.err;
  EXPECT_EQ(own.err, "");
  EXPECT_EQ(ownership(), "61001:61000" + shared);
  // Ben, of her group, edits it too: the file becomes his, still the group's, once said.
  const result taken = as(ben, "by ben");
  EXPECT_EQ(taken.status, 0) << taken.err;
  EXPECT_EQ(taken.err, "tavex: warning: " + file +
                           ": now owned by user 61002 rather than user 61001, as only the "
                           "superuser can give a file away; its group 61000 and mode 0664 "
                           "are kept\n");
  EXPECT_EQ(ownership(), "61002:61000" + shared);
  EXPECT_EQ(run({"get", file, "modelName"}).out, "\"by ben\"\n");
  const result again = as(ben, "by ben again");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err, "");
  // Someone outside the group, though the file lets everyone write: the group cannot be
  // kept, so the file is not replaced.
  ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
  const result outside = as(outsider, "by an outsider");
  EXPECT_EQ(outside.status, 1);
  EXPECT_TRUE(contains(outside.err, "cannot be kept: Operation not permitted")) << outside.err;
  EXPECT_EQ(run({"get", file, "modelName"}).out, "\"by ben again\"\n");
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"model.xml"});
}

TEST(Environments, ARunWaitingForALockSaysForWhomAndGivesUpAfterItsWait) {
  scratch_folder scratch;
  const std::string file = scratch / "model.xml";
  const std::string original = read_file(example("robot_arm.xml"));
  write_file(file, original);
  const int held = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // The holder is known from the system's list of locks, in /proc; without it (an earlier
  // test of this process unmounted it), the run still says that it waits.
  const std::string holder = ::access("/proc/locks", R_OK) == 0
                                 ? "process " + std::to_string(::getpid()) + " ("
                                 : std::string("another process");

  // Held for longer than the run waits: it fails, the file untouched.
  const result given_up = run({"set", file, "modelName=\"changed\"", "--wait", "1.5"});
  EXPECT_EQ(given_up.status, 1);
  EXPECT_TRUE(contains(given_up.err, "waiting for " + file + ": " + holder)) << given_up.err;
  EXPECT_TRUE(contains(given_up.err, file + ": not changed: " + holder)) << given_up.err;
  EXPECT_TRUE(contains(given_up.err, "after 1.5 seconds")) << given_up.err;
  EXPECT_EQ(read_file(file), original);
  const result at_once = run({"set", file, "modelName=\"changed\"", "--wait", "0"});
  EXPECT_EQ(at_once.status, 1);
  EXPECT_TRUE(contains(at_once.err, file + ": not changed: " + holder)) << at_once.err;
  EXPECT_EQ(run({"remove", file, "subsystem.bodies[0]", "--wait", "soon"}).status, 2);

  // Let go while the run waits (once it has said so): the run goes on with its change.
  const std::string messages = scratch / "messages";
  run_options logged;
  logged.error_fd = ::open(messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(logged.error_fd, 0);
  result waited;
  std::atomic<bool> ended{false};
  std::thread waiting([&] {
    waited = run({"add", file, "subsystem.bodies", "name=\"late\""}, logged);
    ended = true;
  });
  // A run that never says so is let go after a minute, and fails the test.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  bool said = false;
  while (!ended && !(said = contains(read_file(messages), "waiting for " + file + ": " + holder)) &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(said) << read_file(messages);
  ::close(held);
  waiting.join();
  ::close(logged.error_fd);
  EXPECT_EQ(waited.status, 0) << read_file(messages);
  EXPECT_TRUE(contains(run({"show", file}).out, "Body \"late\"")) << read_file(file);
}

}  // namespace
}  // namespace tool_test

#endif
