// How many bytes a run of the tool reads from a file, counted under strace: what every read
// call on a descriptor of the file returns (read, pread64, readv, preadv), and the length of
// every mapping of it. A command that reads its input in one pass reads each byte once.
#pragma once

#ifndef _WIN32
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tool_runner.hpp"

namespace tool_test {

struct traced_reads {
  std::uint64_t bytes = 0;  // read from the file
  int status = -1;          // the tool's exit status
  std::string err;          // its standard error
};

#ifndef _WIN32

namespace trace_detail {

// Runs `command` with its output in `out` and `err`; its exit status, -1 when it did not run.
inline int run_program(const std::vector<std::string>& command, const std::string& out,
                       const std::string& err) {
  std::vector<std::string> strings = command;
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), ::environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The first argument of a call as a number, -1 when it is not one.
inline long first_number(const std::string& arguments) {
  char* end = nullptr;
  const long n = std::strtol(arguments.c_str(), &end, 10);
  return end != arguments.c_str() ? n : -1;
}

// Adds up the reads of one strace -f log on the descriptors of `file`.
class read_counter {
 public:
  explicit read_counter(std::string file) : file_(std::move(file)) {}

  void line(std::string text) {
    // "PID call(arguments) = result"; a call another thread interrupts comes in two lines,
    // "PID call(arguments <unfinished ...>" and "PID <... call resumed>rest) = result".
    const std::size_t space = text.find(' ');
    if (space == std::string::npos) return;
    const std::string pid = text.substr(0, space);
    // strace pads short process ids to one width.
    text.erase(0, text.find_first_not_of(' ', space));
    if (const std::size_t cut = text.find(" <unfinished ...>"); cut != std::string::npos) {
      started_[pid] = text.substr(0, cut);
      return;
    }
    if (text.starts_with("<... ")) {
      const std::size_t resumed = text.find(" resumed>");
      if (resumed == std::string::npos) return;
      text = started_[pid] + text.substr(resumed + 9);
      started_.erase(pid);
    }
    // The result stands after " = ", the arguments' closing parenthesis before it (with
    // the spaces that align results).
    const std::size_t open = text.find('(');
    const std::size_t equals = text.rfind(" = ");
    if (open == std::string::npos || equals == std::string::npos || equals < open) return;
    const std::size_t close = text.find_last_of(')', equals);
    if (close == std::string::npos || close < open) return;
    const std::string call = text.substr(0, open);
    const std::string arguments = text.substr(open + 1, close - open - 1);
    const long result = std::strtol(text.c_str() + equals + 3, nullptr, 0);
    if (result < 0) return;
    if (call == "open" || call == "openat") {
      if (opens(arguments)) fds_.insert(result);
    } else if (call == "close") {
      fds_.erase(first_number(arguments));
    } else if (call == "dup" || call == "dup2" || call == "dup3" || call == "fcntl") {
      if (fds_.count(first_number(arguments)) != 0 &&
          (call != "fcntl" || arguments.find("F_DUPFD") != std::string::npos)) {
        fds_.insert(result);
      }
    } else if (call == "read" || call == "pread64" || call == "readv" || call == "preadv") {
      if (fds_.count(first_number(arguments)) != 0) bytes_ += static_cast<std::uint64_t>(result);
    } else if (call == "mmap") {
      // mmap(address, length, protection, flags, fd, offset)
      std::vector<std::string> parts;
      std::istringstream in(arguments);
      for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
      if (parts.size() == 6 && fds_.count(first_number(parts[4])) != 0) {
        bytes_ += static_cast<std::uint64_t>(std::strtoull(parts[1].c_str(), nullptr, 10));
      }
    }
  }
  std::uint64_t bytes() const { return bytes_; }

 private:
  // Whether an open's arguments name the file, or a descriptor of it (/proc/self/fd/N).
  bool opens(const std::string& arguments) const {
    const std::size_t quote = arguments.find('"');
    if (quote == std::string::npos) return false;
    const std::string name =
        arguments.substr(quote + 1, arguments.find('"', quote + 1) - quote - 1);
    if (name == file_) return true;
    for (const char* prefix : {"/proc/self/fd/", "/dev/fd/"}) {
      const std::string p = prefix;
      if (name.starts_with(p) && fds_.count(std::atol(name.c_str() + p.size())) != 0) return true;
    }
    return false;
  }

  std::string file_;
  std::set<long> fds_;
  std::map<std::string, std::string> started_;
  std::uint64_t bytes_ = 0;
};

}  // namespace trace_detail

// The bytes a program, run as `command` says, reads from `file` (named in the command as it
// is given here), or nothing where strace is missing or may not trace (ptrace not allowed),
// with why in `why_not`.
inline std::optional<traced_reads> bytes_read_by(const std::string& file,
                                                 const std::vector<std::string>& command,
                                                 std::string& why_not) {
  scratch_folder io;
  const std::string log = io / "trace";
  const std::vector<std::string> strace = {
      "strace", "-f", "-qq",
      "-s",     "0",  "-o",
      log,      "-e", "trace=open,openat,read,pread64,readv,preadv,mmap,close,dup,dup2,dup3,fcntl"};
  std::vector<std::string> probe = strace;
  probe.push_back("true");
  if (trace_detail::run_program(probe, io / "out", io / "err") != 0) {
    why_not = "strace cannot trace here: " + read_file(io / "err");
    return std::nullopt;
  }
  std::vector<std::string> traced_command = strace;
  // The leak checker cannot work under ptrace and fails the run at its end: a sanitized
  // program is traced without it.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  traced_command.push_back("-E");
  traced_command.push_back(
      "ASAN_OPTIONS=" + (sanitizer != nullptr ? std::string(sanitizer) + ":" : "") +
      "detect_leaks=0");
  traced_command.insert(traced_command.end(), command.begin(), command.end());
  traced_reads traced;
  traced.status = trace_detail::run_program(traced_command, io / "out", io / "err");
  traced.err = read_file(io / "err");
  trace_detail::read_counter counter(file);
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) counter.line(line);
  traced.bytes = counter.bytes();
  return traced;
}

// The same for the tool run with args.
inline std::optional<traced_reads> bytes_read_from(const std::string& file,
                                                   const std::vector<std::string>& args,
                                                   std::string& why_not) {
  std::vector<std::string> command{tool};
  command.insert(command.end(), args.begin(), args.end());
  return bytes_read_by(file, command, why_not);
}

#endif

}  // namespace tool_test
