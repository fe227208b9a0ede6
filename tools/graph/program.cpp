/*
 * Starts a program directly, without a shell, joins three pipes to its standard input, output and
 * errors, and moves data through all of them at once until both outputs end. Only then does it
 * wait for the process, since a program blocked on a full pipe would never exit. The Windows
 * branch uses two helper threads beside the calling one; the other branch uses a single poll loop.
 * In both, the caller's copies of the program's pipe ends are closed right after the start,
 * because an output ends only when its last writing descriptor is closed.
 */
#include "tools/graph/program.hpp"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

#include "tools/command_line_word.hpp"
#include "tools/failure.hpp"

#ifdef _WIN32
#include <io.h>
#include <process.h>

#include <thread>
#else
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace tavex::tool {

#ifdef _WIN32

// argv must hold at least the program's name. Descriptors 0 to 2 belong to the whole process and
// are swapped during the start, so no other thread may use the standard streams meanwhile.
program_result run_program(const std::vector<std::string>& argv, std::string_view input) {
  int to_program[2], from_program[2], errors_of_program[2];
  if (::_pipe(to_program, 1 << 16, _O_BINARY | _O_NOINHERIT) != 0) {
    throw failure("cannot run " + argv[0] + ": " + system_error_text(errno));
  }
  if (::_pipe(from_program, 1 << 16, _O_BINARY | _O_NOINHERIT) != 0) {
    // Saved first, because the closes below may change errno.
    const int error = errno;
    ::_close(to_program[0]);
    ::_close(to_program[1]);
    throw failure("cannot run " + argv[0] + ": " + system_error_text(error));
  }
  if (::_pipe(errors_of_program, 1 << 16, _O_BINARY | _O_NOINHERIT) != 0) {
    const int error = errno;
    for (int fd : {to_program[0], to_program[1], from_program[0], from_program[1]}) ::_close(fd);
    throw failure("cannot run " + argv[0] + ": " + system_error_text(error));
  }
  // The program inherits the tool's standard streams, which are the pipes while it starts.
  const int saved_input = ::_dup(0);
  const int saved_output = ::_dup(1);
  const int saved_errors = ::_dup(2);
  ::_dup2(to_program[0], 0);
  ::_dup2(from_program[1], 1);
  ::_dup2(errors_of_program[1], 2);
  std::vector<std::string> words;
  // The spawn functions join the arguments with spaces into one command line, so each is first
  // turned into a single word of it. The list is completed before pointers into it are taken, as
  // growing it could move the strings.
  for (const std::string& arg : argv) words.push_back(command_line_word(arg));
  std::vector<const char*> args;
  for (const std::string& word : words) args.push_back(word.c_str());
  args.push_back(nullptr);
  const intptr_t process = ::_spawnvp(_P_NOWAIT, argv[0].c_str(), args.data());
  // Kept before the streams are restored, since those calls may overwrite errno.
  const int error = errno;
  for (const auto& [saved, stream] :
       {std::pair{saved_input, 0}, std::pair{saved_output, 1}, std::pair{saved_errors, 2}}) {
    // A negative copy means the stream could not be duplicated, as when it was closed from the
    // start; it is closed again so that no pipe end stays behind on it.
    if (saved >= 0) {
      ::_dup2(saved, stream);
      ::_close(saved);
    } else {
      ::_close(stream);
    }
  }
  ::_close(to_program[0]);
  ::_close(from_program[1]);
  ::_close(errors_of_program[1]);
  program_result result;
  if (process == -1) {
    ::_close(to_program[1]);
    ::_close(from_program[0]);
    ::_close(errors_of_program[0]);
    // A program that does not exist is a result with found still false, not a failure.
    if (error == ENOENT) return result;
    throw failure("cannot run " + argv[0] + ": " + system_error_text(error));
  }
  result.found = true;
  // Input and output both go on until each is done: a program may start writing before it
  // has read everything.
  std::thread feeding([&input, fd = to_program[1]] {
    while (!input.empty()) {
      // _write returns an int, so a part is capped at 1 << 30 bytes to keep the count
      // representable; 3 GiB of input takes at least three writes.
      const unsigned part = input.size() > (1u << 30) ? (1u << 30) : unsigned(input.size());
      const int written = ::_write(fd, input.data(), part);
      if (written <= 0) break;  // the program stopped reading; its exit status tells why
      input.remove_prefix(static_cast<std::size_t>(written));
    }
    ::_close(fd);
  });
  // Errors get a thread of their own, so that a program filling that pipe cannot stall while its
  // output is being read. This thread touches only result.errors and the caller's only
  // result.output, so no lock is needed before the join.
  std::thread reading_errors([&result, fd = errors_of_program[0]] {
    char part[1 << 12];
    int got;
    while ((got = ::_read(fd, part, sizeof part)) > 0) {
      result.errors.append(part, static_cast<std::size_t>(got));
    }
    ::_close(fd);
  });
  char buffer[1 << 16];
  int got;
  while ((got = ::_read(from_program[0], buffer, sizeof buffer)) > 0) {
    result.output.append(buffer, static_cast<std::size_t>(got));
  }
  // Taken before the close and the joins, which may change errno.
  const int read_error = got < 0 ? errno : 0;
  ::_close(from_program[0]);
  // Both threads refer to locals of this function, so they are joined before anything below can
  // throw or return.
  feeding.join();
  reading_errors.join();
  int status = 0;
  if (::_cwait(&status, process, _WAIT_CHILD) == -1) {
    throw failure("cannot wait for " + argv[0] + ": " + system_error_text(errno));
  }
  // Reported only after the wait, so that the process has been collected by then.
  if (read_error != 0) {
    throw failure("cannot read what " + argv[0] + " wrote: " + system_error_text(read_error));
  }
  result.status = status;
  return result;
}

#else

namespace {

// While the program reads its input, a program that stops reading must not end the tool.
class ignored_sigpipe {
 public:
  // With the signal ignored, writing to a pipe nobody reads returns EPIPE instead of ending the
  // process. The setting is process-wide, so the previous one is kept for the destructor.
  ignored_sigpipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &saved_);
  }
  ~ignored_sigpipe() { ::sigaction(SIGPIPE, &saved_, nullptr); }
  ignored_sigpipe(const ignored_sigpipe&) = delete;
  ignored_sigpipe& operator=(const ignored_sigpipe&) = delete;

 private:
  struct sigaction saved_ {};
};

}  // namespace

program_result run_program(const std::vector<std::string>& argv, std::string_view input) {
  int to_program[2], from_program[2], errors_of_program[2];
  // Close-on-exec keeps the original descriptors out of the program; the copies dup2 makes on 0 to
  // 2 lack the flag. If the program inherited the writing end of its own input, it would never see
  // that input end.
  if (::pipe2(to_program, O_CLOEXEC) != 0) {
    throw failure("cannot run " + argv[0] + ": " + system_error_text(errno));
  }
  if (::pipe2(from_program, O_CLOEXEC) != 0) {
    const int error = errno;
    ::close(to_program[0]);
    ::close(to_program[1]);
    throw failure("cannot run " + argv[0] + ": " + system_error_text(error));
  }
  if (::pipe2(errors_of_program, O_CLOEXEC) != 0) {
    const int error = errno;
    for (int fd : {to_program[0], to_program[1], from_program[0], from_program[1]}) ::close(fd);
    throw failure("cannot run " + argv[0] + ": " + system_error_text(error));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_program[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, from_program[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errors_of_program[1], STDERR_FILENO);
  std::vector<char*> args;
  // The cast only satisfies the char* const[] parameter; the strings stay owned by argv, which
  // outlives the call.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // The error number is the return value here, not errno.
  const int error = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(to_program[0]);
  ::close(from_program[1]);
  ::close(errors_of_program[1]);
  program_result result;
  if (error != 0) {
    ::close(to_program[1]);
    ::close(from_program[0]);
    ::close(errors_of_program[0]);
    if (error == ENOENT) return result;
    throw failure("cannot run " + argv[0] + ": " + system_error_text(error));
  }
  result.found = true;
  int read_error = 0;
  {
    // Input and output both go on until each is done: a program may start writing before it
    // has read everything.
    ignored_sigpipe guard;
    // The guard above is made after the start because an ignored signal stays ignored across exec,
    // and the program would inherit that.
    int writing = to_program[1];
    if (input.empty()) {
      ::close(writing);
      // A descriptor of -1 marks an end already closed, here and in readings. Closing at once lets
      // the program see the end of its empty input.
      writing = -1;
    }
    // The program's two outputs, each read until it ends.
    struct reading {
      int fd;
      std::string& into;
    } readings[2] = {{from_program[0], result.output}, {errors_of_program[0], result.errors}};
    char buffer[1 << 16];
    // The loop depends on the outputs alone: once both have ended, any input left over is dropped
    // and its pipe closed below.
    while (readings[0].fd >= 0 || readings[1].fd >= 0) {
      // poll skips entries with a negative descriptor and reports no events for them, so an ended
      // output can keep its place.
      pollfd ends[3] = {
          {readings[0].fd, POLLIN, 0}, {readings[1].fd, POLLIN, 0}, {writing, POLLOUT, 0}};
      if (::poll(ends, writing >= 0 ? 3 : 2, -1) < 0) {
        if (errno == EINTR) continue;
        read_error = errno;
        break;
      }
      if (writing >= 0 && (ends[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
        // The pipe is in blocking mode, so a write is limited to PIPE_BUF bytes, which fit once
        // POLLOUT is reported; a larger one could block while the program waits for its output to
        // be read. With a PIPE_BUF of 4096, 10000 bytes go as 4096, 4096 and 1808.
        const ssize_t written =
            ::write(writing, input.data(), std::min<std::size_t>(input.size(), PIPE_BUF));
        if (written > 0) input.remove_prefix(static_cast<std::size_t>(written));
        // The program stopped reading, or has it all; its exit status tells how it went.
        if ((written < 0 && errno != EINTR && errno != EAGAIN) || input.empty()) {
          ::close(writing);
          writing = -1;
        }
      }
      for (int k = 0; k < 2; ++k) {
        // A hang-up is also answered with a read, which collects bytes still in the pipe before it
        // returns 0.
        if (readings[k].fd < 0 || (ends[k].revents & (POLLIN | POLLERR | POLLHUP)) == 0) continue;
        const ssize_t got = ::read(readings[k].fd, buffer, sizeof buffer);
        if (got > 0) {
          readings[k].into.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
          // A failed read ends only this output; the other is still read to its end.
          if (got < 0) read_error = errno;
          ::close(readings[k].fd);
          readings[k].fd = -1;
        }
      }
    }
    if (writing >= 0) ::close(writing);
    for (const reading& r : readings) {
      if (r.fd >= 0) ::close(r.fd);
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      throw failure("cannot wait for " + argv[0] + ": " + system_error_text(errno));
  }
  if (read_error != 0) {
    throw failure("cannot read what " + argv[0] + " wrote: " + system_error_text(read_error));
  }
  // An exit code of 3 gives 3; death by a signal has no exit code and gives -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

#endif

}  // namespace tavex::tool
