#include "edit_lock.hpp"

#ifdef _WIN32

namespace tavex::tool {

// Windows locks a file against other openers, not other lockers: edits there are not
// serialised.
edit_lock::edit_lock(const std::string& /*input*/, const std::string& /*output*/) {}
edit_lock::~edit_lock() {}

}  // namespace tavex::tool

#else

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tavex::tool {

namespace {

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

edit_lock::edit_lock(const std::string& path, const std::string& output) {
  if (path == "-" || output != path) return;
  for (;;) {
    struct stat named;
    if (::stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    int locked;
    do {
      locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    struct stat held, now;
    if (locked != 0 || ::fstat(fd, &held) != 0) {
      ::close(fd);  // no locks on this file system: edits go unserialised, as before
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
