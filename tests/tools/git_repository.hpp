// A git repository in a scratch folder, with git run as a user runs it there (no system or
// user settings), for the tests of the tool as git's diff and merge driver.
#pragma once

#include <cstdlib>

#include "tool_runner.hpp"

namespace tool_test {

class GitRepositoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "the test drives git through a POSIX shell";
#endif
    if (std::system("git --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "git is not installed";
    ASSERT_EQ(git("init -q -b main .").status, 0);
  }
  // git with these arguments, run in the repository; its output and exit status.
  result git(const std::string& arguments) {
    const std::string command = "cd '" + repo_.path() +
                                "' && env -u GIT_DIR -u GIT_WORK_TREE GIT_CONFIG_NOSYSTEM=1 "
                                "GIT_PAGER=cat HOME='" +
                                repo_.path() +
                                "' git -c user.name=t -c user.email=t@example.org -c "
                                "core.autocrlf=false " +
                                arguments + " >out.txt 2>err.txt; echo $? >status.txt";
    result r;
    if (std::system(command.c_str()) != 0) return r;
    r.status = std::stoi(read_file(repo_ / "status.txt"));
    r.out = read_file(repo_ / "out.txt");
    r.err = read_file(repo_ / "err.txt");
    return r;
  }
  void commit(const std::string& message) {
    ASSERT_EQ(git("add -A").status, 0);
    ASSERT_EQ(git("commit -q -m '" + message + "'").status, 0);
  }
  std::string path(const std::string& name) const {
    return repo_ / name;
  }

  scratch_folder repo_;
};

}  // namespace tool_test
