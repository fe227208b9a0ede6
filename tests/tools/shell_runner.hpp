// Runs the tool and shell scripts with the POSIX process interface: for what only a shell
// or a terminal sets up (pipes into and out of the tool, process substitution, FIFOs, a
// pseudo-terminal). Not part of Windows.
#pragma once

#include "tool_runner.hpp"

namespace tool_test {

// The process's environment with the changes made, as NAME=VALUE strings.
inline std::vector<std::string> environment_with(const environment& changes) {
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (changes.count(name) == 0) env_strings.push_back(entry);
  }
  for (const auto& [name, value] : changes) {
    if (value != nullptr) env_strings.push_back(name + "=" + value);
  }
  return env_strings;
}

// The null-terminated array of pointers exec and spawn take, into strings that outlive it.
inline std::vector<char*> pointers_to(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The tool's command line: its path, then args.
inline std::vector<std::string> tool_command(const std::vector<std::string>& args) {
  std::vector<std::string> command{tool};
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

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
