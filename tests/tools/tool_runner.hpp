// Runs the built tool as a user would: a process with arguments, standard input, an
// environment, and its standard output, standard error and exit status collected.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include "tools/command_line_word.hpp"
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_folder.hpp"

#ifndef _WIN32
extern char** environ;
#endif

namespace tool_test {

inline const std::string tool = TAVEX_TOOL;
inline const std::string module_file = TAVEX_MODULE_FILE;
inline const std::string source_dir = TAVEX_SOURCE_DIR;

inline std::string example(const std::string& name) {
  return source_dir + "/examples/" + name;
}
inline std::string fixture(const std::string& name) {
  return source_dir + "/tests/tools/fixtures/" + name;
}

#ifdef _WIN32
// What a program wrote in text mode, with its CRLF line ends read back as LF.
inline std::string text_mode(std::string bytes) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' || i + 1 == bytes.size() || bytes[i + 1] != '\n') bytes[kept++] = bytes[i];
  }
  bytes.resize(kept);
  return bytes;
}
#endif

// A file's bytes as they are, line ends included.
inline std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A file's text. On Windows, where text output and new files have CRLF line ends, with LF
// ones, as the tests compare them with the texts written elsewhere (the exact bytes are
// compared with those of the Linux build by scripts/compare-windows-output.sh).
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
#ifdef _WIN32
  return text_mode(text.str());
#else
  return text.str();
#endif
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

struct result {
  int status = -1;
  std::string out;
  std::string err;
};

// Environment changes for one run: a value, or nullptr to remove the variable.
using environment = std::map<std::string, const char*>;

// A folder of the test's own, removed with everything in it when the test ends.
using tavex_test::scratch_folder;

struct run_options {
  std::string input;        // standard input
  environment env;          // changes to the environment
  std::string output_path;  // where standard output goes; empty: collected in result.out
  int output_fd = -1;       // or a descriptor standard output is a copy of
  int error_fd = -1;        // a descriptor standard error is a copy of; -1: result.err
};

inline run_options stdin_text(std::string text) {
  run_options options;
  options.input = std::move(text);
  return options;
}
inline run_options with_env(environment changes) {
  run_options options;
  options.env = std::move(changes);
  return options;
}
inline run_options stdout_to(std::string path) {
  run_options options;
  options.output_path = std::move(path);
  return options;
}

#ifdef _WIN32
// A file the started program inherits as one of its standard streams.
inline HANDLE inherited_file(const std::string& path, bool write) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs the tool with args, as the options say.
inline result run(const std::vector<std::string>& args, const run_options& options = {}) {
  scratch_folder io;
  write_file(io / "in", options.input);
  const std::string out_path = options.output_path.empty() ? io / "out" : options.output_path;
  std::string environment_block;
  char* current = GetEnvironmentStringsA();
  for (const char* e = current; *e != '\0'; e += std::strlen(e) + 1) {
    const std::string entry = e;
    if (options.env.count(entry.substr(0, entry.find('=', 1))) == 0) {
      environment_block.append(entry).push_back('\0');
    }
  }
  FreeEnvironmentStringsA(current);
  for (const auto& [name, value] : options.env) {
    if (value != nullptr) environment_block.append(name + "=" + value).push_back('\0');
  }
  environment_block.push_back('\0');
  std::string command_line = tavex::tool::command_line_word(tool);
  for (const std::string& arg : args) command_line += " " + tavex::tool::command_line_word(arg);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inherited_file(io / "in", false);
  startup.hStdOutput = inherited_file(out_path, true);
  startup.hStdError = inherited_file(io / "err", true);
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0,
                                      environment_block.data(), nullptr, &startup, &process);
  for (HANDLE h : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) CloseHandle(h);
  result r;
  if (!started) {
    r.err = "cannot start " + tool;
    return r;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  r.status = static_cast<int>(code);
  if (options.output_path.empty()) r.out = read_file(io / "out");
  r.err = read_file(io / "err");
  return r;
}
#else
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

// Runs the tool with args, as the options say.
inline result run(const std::vector<std::string>& args, const run_options& options = {}) {
  scratch_folder io;
  write_file(io / "in", options.input);
  const std::string out_path = options.output_path.empty() ? io / "out" : options.output_path;
  std::vector<std::string> env_strings = environment_with(options.env);
  const std::vector<char*> envp = pointers_to(env_strings);
  std::vector<std::string> argv_strings = tool_command(args);
  const std::vector<char*> argv = pointers_to(argv_strings);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, (io / "in").c_str(), O_RDONLY, 0);
  if (options.output_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, options.output_fd, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  }
  if (options.error_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, options.error_fd, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, (io / "err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  pid_t pid = 0;
  const int error = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  result r;
  if (error != 0) {
    r.err = "cannot start " + tool;
    return r;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  // A signal shows as 128 + its number, as shells show it.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (options.output_path.empty() && options.output_fd < 0) r.out = read_file(io / "out");
  if (options.error_fd < 0) r.err = read_file(io / "err");
  return r;
}
#endif

// The names in a folder, sorted.
inline std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The lines of a text, without their line ends.
inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace tool_test
