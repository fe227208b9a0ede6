#include "tools/edit_lock.hpp"

#include <charconv>
#include <cmath>

#include "runtime/quoted.hpp"
#include "tools/failure.hpp"

namespace tavex::tool {

const option_info lock_wait_option = {
    "wait", 0, 1, "SECONDS", "wait up to SECONDS (default 30) for another run's lock on FILE"};

double lock_wait(const arguments& args) {
  if (!args.has("wait")) return default_lock_wait;
  const std::string text = args.value_or("wait", "");
  double seconds = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds) ||
      seconds < 0) {
    throw usage_error("--wait takes a number of seconds, 0 or more, not " + vornel::quoted(text));
  }
  return seconds;
}

}  // namespace tavex::tool

#ifdef _WIN32

namespace tavex::tool {

// Windows locks a file against other openers, not other lockers: edits there are not
// serialised.
edit_lock::edit_lock(const std::string& /*input*/, const std::string& /*output*/, double /*wait*/) {
}
edit_lock::~edit_lock() {}

}  // namespace tavex::tool

#else

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace tavex::tool {

namespace {

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The process holding a whole-file lock (flock) on the file, from the system's list of
// locks; 0 where the list is not there (no /proc) or names none.
long long lock_holder(const struct stat& file) {
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiter's line has "->" after
    // the number.
    std::istringstream fields(line);
    std::string number, kind, mode, access, device;
    long long process = 0;
    if (!(fields >> number >> kind >> mode >> access >> process >> device) || kind != "FLOCK") {
      continue;
    }
    unsigned major_number = 0, minor_number = 0;
    unsigned long long inode = 0;
    if (std::sscanf(device.c_str(), "%x:%x:%llu", &major_number, &minor_number, &inode) == 3 &&
        major_number == major(file.st_dev) && minor_number == minor(file.st_dev) &&
        inode == static_cast<unsigned long long>(file.st_ino) && process > 0) {
      return process;
    }
  }
  return 0;
}

// Who holds the lock, for messages: "process 1234 (tavex) of user 'ana'", as much of it as
// the system tells.
std::string holder_text(const struct stat& file) {
  const long long process = lock_holder(file);
  if (process <= 0) return "another process";
  const std::string folder = "/proc/" + std::to_string(process);
  std::string text = "process " + std::to_string(process);
  std::string name;
  if (std::getline(std::ifstream(folder + "/comm"), name) && !name.empty()) {
    text += " (" + name + ")";
  }
  struct stat owner {};
  if (::stat(folder.c_str(), &owner) == 0) {
    const passwd* user = ::getpwuid(owner.st_uid);
    text += " of user " +
            (user != nullptr ? vornel::quoted(user->pw_name) : std::to_string(owner.st_uid));
  }
  return text;
}

std::string seconds_text(double seconds) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, seconds).ptr;
  const std::string number(text, end);
  return number + (number == "1" ? " second" : " seconds");
}

}  // namespace

edit_lock::edit_lock(const std::string& path, const std::string& output, double wait) {
  if (path == "-" || output != path) return;
  using clock = std::chrono::steady_clock;
  const clock::time_point start = clock::now();
  const auto deadline = start + std::chrono::duration<double>(wait);
  bool said = false;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    struct stat named;
    if (::stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    struct stat held, now;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(fd);
      // No locks on this file system: edits go unserialised, as they would without them.
      if (error != EWOULDBLOCK && error != EINTR) return;
      const clock::time_point at = clock::now();
      if (at >= deadline) {
        throw failure(path + ": not changed: " + holder_text(named) + " still holds its lock" +
                      (wait > 0 ? " after " + seconds_text(wait) : std::string()) +
                      " (--wait SECONDS waits longer)");
      }
      if (!said && at - start >= std::chrono::seconds(1)) {
        said = true;
        print_message("waiting for " + path + ": " + holder_text(named) +
                      " holds its lock; giving up after " + seconds_text(wait) +
                      " (--wait SECONDS)");
      }
      // Tried again after a pause that grows to a fiftieth of a second, so that a short
      // edit is followed at once and a long one costs the processor nothing.
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, std::chrono::milliseconds(20));
      continue;
    }
    if (::fstat(fd, &held) != 0) {
      ::close(fd);
      return;
    }
    // The file locked must still be the one the name gives: a run that held the lock
    // before may have put a new file in its place.
    if (::stat(path.c_str(), &now) == 0 && same_file(held, now)) {
      fd_ = fd;
      return;
    }
    ::close(fd);
  }
}

edit_lock::~edit_lock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace tavex::tool

#endif
