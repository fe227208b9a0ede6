// The tool in the environments users meet outside a plain shell: a sandbox without /proc.
// Each is set up for real (a mount namespace of this test's process, which the runs it
// starts share); where the machine allows none, the test says so and is skipped.
#ifndef _WIN32
#include <sched.h>
#include <sys/mount.h>

#include "tool_runner.hpp"

namespace tool_test {
namespace {

// /proc unmounted for this test's process and the runs it starts, as in a chroot or a
// sandbox that does not mount it.
class without_proc {
 public:
  without_proc() {
    hidden_ = ::unshare(CLONE_NEWNS) == 0 &&
              ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
              ::umount2("/proc", MNT_DETACH) == 0 && ::access("/proc/self", F_OK) != 0;
  }
  bool hidden() const { return hidden_; }

 private:
  bool hidden_ = false;
};

TEST(Environments, WithoutProcTheToolWorksFromTheDescriptorsItHolds) {
  const std::string original = read_file(example("robot_arm.xml"));
  const std::string converted = run({"convert", example("robot_arm.xml")}).out;
  ASSERT_FALSE(converted.empty());
  scratch_folder scratch;
  const std::string file = scratch / "model.xml";
  write_file(file, original);
  const without_proc sandbox;
  if (!sandbox.hidden()) GTEST_SKIP() << "/proc cannot be unmounted in a namespace here";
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

}  // namespace
}  // namespace tool_test

#endif
