// Runs the tool and shell scripts with the POSIX process interface: for what only a shell
// or a terminal sets up (pipes into and out of the tool, process substitution, FIFOs, a
// pseudo-terminal). Not part of Windows.
#pragma once

#include "tool_runner.hpp"

namespace tool_test {

// Runs a bash script as a user would type it, with $TAVEX naming the built tool and
// $EXAMPLES the examples folder.
inline result run_shell(const std::string& script, environment env = {}) {
  env["TAVEX"] = tool.c_str();
  const std::string examples = source_dir + "/examples";
  env["EXAMPLES"] = examples.c_str();
  std::vector<std::string> env_strings = environment_with(env);
  const std::vector<char*> envp = pointers_to(env_strings);
  std::vector<std::string> argv_strings{"bash", "-c", script};
  const std::vector<char*> argv = pointers_to(argv_strings);

  scratch_folder io;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, (io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, "bash", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  result r;
  if (error != 0) {
    r.err = "cannot start bash";
    return r;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = read_file(io / "out");
  r.err = read_file(io / "err");
  return r;
}

}  // namespace tool_test
