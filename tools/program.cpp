/*
 * Runs another program with given bytes as its standard input and waits for it to end. Both
 * versions of run_program keep one order: make a pipe, start the program on its read end, close
 * that end here, write the input, close the write end, then wait. Closing before waiting matters,
 * since a program that reads to the end of its input would otherwise never finish. A program that
 * does not exist is reported by `found` staying unset; other trouble throws failure.
 */
#include "program.hpp"

#include <fcntl.h>

#include <cerrno>

#include "command_line_word.hpp"
#include "failure.hpp"

#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace tavex::tool {

#ifdef _WIN32

program_result run_program(const std::vector<std::string>& argv, std::string_view input) {
  int pipe_fds[2];
  if (::_pipe(pipe_fds, 1 << 16, _O_BINARY | _O_NOINHERIT) != 0) {
    throw failure("cannot run " + argv[0] + ": " + system_error_text(errno));
  }
  // The program inherits the tool's standard input, which is the pipe while it starts.
  const int saved_input = ::_dup(0);
  ::_dup2(pipe_fds[0], 0);
  std::vector<std::string> words;
  // The spawn call joins the arguments into one command line, so each is first made into a word of
  // it. `words` must outlive `args`, which points into it.
  for (const std::string& arg : argv) words.push_back(command_line_word(arg));
  std::vector<const char*> args;
  for (const std::string& word : words) args.push_back(word.c_str());
  args.push_back(nullptr);
  const intptr_t process = ::_spawnvp(_P_NOWAIT, argv[0].c_str(), args.data());
  // Kept now, because the calls that restore standard input may overwrite errno.
  const int error = errno;
  if (saved_input >= 0) {
    ::_dup2(saved_input, 0);
    ::_close(saved_input);
  } else {
    ::_close(0);
  }
  ::_close(pipe_fds[0]);
  program_result result;
  if (process == -1) {
    ::_close(pipe_fds[1]);
    if (error == ENOENT) return result;
    throw failure("cannot run " + argv[0] + ": " + system_error_text(error));
  }
  result.found = true;
  while (!input.empty()) {
    // _write returns an int, so a part is capped at 1 GiB: 2.5 GiB of input is offered as parts of
    // at most 1, 1 and 0.5 GiB.
    const unsigned part = input.size() > (1u << 30) ? (1u << 30) : unsigned(input.size());
    const int written = ::_write(pipe_fds[1], input.data(), part);
    if (written <= 0) break;  // the program stopped reading; its exit status tells why
    input.remove_prefix(static_cast<std::size_t>(written));
  }
  ::_close(pipe_fds[1]);
  int status = 0;
  if (::_cwait(&status, process, _WAIT_CHILD) == -1) {
    throw failure("cannot wait for " + argv[0] + ": " + system_error_text(errno));
  }
  result.status = status;
  return result;
}

#else

namespace {

// While the program reads its input, a program that stops reading must not end the tool.
class ignored_sigpipe {
 public:
  ignored_sigpipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &saved_);
  }
  // Puts back the handling the constructor saved, also when the scope is left by an exception.
  ~ignored_sigpipe() { ::sigaction(SIGPIPE, &saved_, nullptr); }
  ignored_sigpipe(const ignored_sigpipe&) = delete;
  ignored_sigpipe& operator=(const ignored_sigpipe&) = delete;

 private:
  struct sigaction saved_ {};
};

}  // namespace

program_result run_program(const std::vector<std::string>& argv, std::string_view input) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    throw failure("cannot run " + argv[0] + ": " + system_error_text(errno));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy made by dup2 lacks the close-on-exec flag that both pipe ends carry. The program thus
  // keeps its standard input but not the write end, which would hide the end of input from it.
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp returns the error number itself, so errno is not consulted here.
  const int error = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[0]);
  program_result result;
  if (error != 0) {
    ::close(pipe_fds[1]);
    if (error == ENOENT) return result;
    throw failure("cannot run " + argv[0] + ": " + system_error_text(error));
  }
  result.found = true;
  {
    // Set up only after the start, because an ignored signal stays ignored in a started program.
    ignored_sigpipe guard;
    while (!input.empty()) {
      const ssize_t written = ::write(pipe_fds[1], input.data(), input.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        break;  // the program stopped reading; its exit status tells why
      }
      input.remove_prefix(static_cast<std::size_t>(written));
    }
    ::close(pipe_fds[1]);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      throw failure("cannot wait for " + argv[0] + ": " + system_error_text(errno));
  }
  // An exit with code 3 gives 3; a program ended by a signal gives -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

#endif

}  // namespace tavex::tool
