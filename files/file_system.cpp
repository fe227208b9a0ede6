// The system's own file calls behind the writing seam.
#include "files/file_system.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

namespace tavex {

namespace {

#ifdef _WIN32

class system_file_system final : public file_system {
 public:
  target_info inspect(const std::string& path) override {
    target_info target;
    target.path = path;
    struct _stat64 info;
    if (_stat64(path.c_str(), &info) != 0) return target;
    if ((info.st_mode & _S_IFMT) != _S_IFREG) {
      target.kind = target_kind::other;
      return target;
    }
    target.kind = target_kind::regular;
    target.mode = static_cast<unsigned>(info.st_mode & 0777);
    target.links = static_cast<unsigned long>(info.st_nlink);
    target.writable = (info.st_mode & _S_IWRITE) != 0;
    return target;
  }
  int create_unnamed(const std::string& /*folder*/, unsigned /*mode*/) override {
    errno = ENOSYS;
    return -1;
  }
  int create(const std::string& path, unsigned /*mode*/) override {
    // Binary mode: the writer gives the text the line ends it is to have.
    return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  }
  int link(int /*file*/, const std::string& /*path*/) override {
    errno = ENOSYS;
    return -1;
  }
  int open_existing(const std::string& path) override {
    return _open(path.c_str(), _O_WRONLY | _O_APPEND | _O_BINARY);
  }
  int keep_attributes(int /*file*/, const target_info& /*target*/) override {
    // A new file here has the attributes the replaced one had but for its read-only mark,
    // which a file being replaced does not carry (it is refused, or written with --force).
    return 0;
  }
  long long write(int file, const char* data, std::size_t size) override {
    const unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
    return _write(file, data, chunk);
  }
  int rewind(int file) override { return _lseeki64(file, 0, SEEK_SET) == 0 ? 0 : -1; }
  int cut(int file) override {
    const long long at = _telli64(file);
    return at < 0 ? -1 : (_chsize_s(file, at) == 0 ? 0 : -1);
  }
  int flush(int file) override { return _commit(file); }
  int close(int file) override { return _close(file); }
  int rename(const std::string& from, const std::string& to) override {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return 0;
    }
    errno = EACCES;
    return -1;
  }
  void flush_entry(const std::string& /*path*/) override {
    // MoveFileEx was asked to write through; a new file's entry goes with its data.
  }
  int remove(const std::string& path) override { return _unlink(path.c_str()); }
};

#else

// The number a text of digits only stands for, or -1.
long long digits_value(std::string_view text) {
  long long value = -1;
  if (text.empty() || text.front() < '0' || text.front() > '9') return -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : -1;
}

// Whether `path` is a descriptor's name under /proc (/proc/PID/fd/N, /proc/PID/task/TID/fd/N)
// of any process: opening it reaches that descriptor's file, whatever that is.
bool names_process_descriptor(std::string_view path) {
  if (path.substr(0, 6) != "/proc/") return false;
  const std::size_t last = path.rfind('/');
  return last >= 3 && path.substr(last - 3, 4) == "/fd/" &&
         digits_value(path.substr(last + 1)) >= 0;
}

// The target of the symbolic link `path`, taken relative to the link's folder, or "".
std::string link_target(const std::string& path, const struct stat& link) {
  std::vector<char> target(static_cast<std::size_t>(link.st_size > 0 ? link.st_size : 255) + 1);
  const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return {};
  std::string next(target.data(), static_cast<std::size_t>(length));
  if (next.front() != '/') {
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos) next = path.substr(0, slash + 1) + next;
  }
  return next;
}

// Whether /proc names this process's descriptors, asked once: a mount of /proc does not
// come and go under a running writer, and a link that fails all the same fails the write
// cleanly, the old file kept.
#ifdef O_TMPFILE
bool process_descriptors_named() {
  static const bool named = ::access("/proc/self/fd", X_OK) == 0;
  return named;
}
#endif

class system_file_system final : public file_system {
 public:
  target_info inspect(const std::string& path) override {
    target_info target;
    // Symbolic links are followed one at a time: a link whose target does not exist yet
    // still names the file to make, and a link to /dev/stdout still names a descriptor.
    std::string hop = path;
    // The last lstat, when it found no link: the file itself, so no second stat is needed.
    struct stat info;
    bool found = false;
    for (int hops = 0; hops < 40; ++hops) {
      target.path = hop;
      if ((target.descriptor = named_descriptor(hop)) >= 0) {
        target.kind = target_kind::descriptor;
        const int flags = ::fcntl(target.descriptor, F_GETFL);
        target.whole_file = flags >= 0 && (flags & O_ACCMODE) == O_RDWR &&
                            (flags & O_APPEND) == 0 && ::fstat(target.descriptor, &info) == 0 &&
                            S_ISREG(info.st_mode);
        return target;
      }
      if (names_process_descriptor(hop)) {
        target.kind = target_kind::other;
        return target;
      }
      if (::lstat(hop.c_str(), &info) != 0) return target;  // missing: made where it points
      if (!S_ISLNK(info.st_mode)) {
        found = true;
        break;
      }
      std::string next = link_target(hop, info);
      if (next.empty()) break;
      hop = std::move(next);
    }
    if (!found && ::stat(hop.c_str(), &info) != 0) return target;
    if (!S_ISREG(info.st_mode)) {
      // Terminals, pipes and devices are written through the name given, whatever it is.
      target.kind = target_kind::other;
      target.path = path;
      return target;
    }
    target.kind = target_kind::regular;
    target.mode = static_cast<unsigned>(info.st_mode & 07777);
    target.owner = info.st_uid;
    target.group = info.st_gid;
    target.links = static_cast<unsigned long>(info.st_nlink);
    target.writable =
        (info.st_mode & 0222) != 0 && ::faccessat(AT_FDCWD, hop.c_str(), W_OK, AT_EACCESS) == 0;
    return target;
  }
  int create_unnamed(const std::string& folder, unsigned mode) override {
#ifdef O_TMPFILE
    // Such a file gets its name through /proc once complete; without /proc it could get none.
    if (!process_descriptors_named()) {
      errno = EOPNOTSUPP;
      return -1;
    }
    return ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                  static_cast<mode_t>(mode));
#else
    (void)folder;
    (void)mode;
    errno = EOPNOTSUPP;
    return -1;
#endif
  }
  int create(const std::string& path, unsigned mode) override {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
  }
  int link(int file, const std::string& path) override {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", file);
    return ::linkat(AT_FDCWD, self, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
  }
  int open_existing(const std::string& path) override {
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
  }
  int keep_attributes(int file, const target_info& target) override {
    struct stat now;
    if (::fstat(file, &now) != 0) return -1;
    const auto owner = static_cast<uid_t>(target.owner);
    const auto group = static_cast<gid_t>(target.group);
    bool owner_kept = true;
    if ((now.st_uid != owner || now.st_gid != group) && ::fchown(file, owner, group) != 0) {
      if (errno != EPERM || now.st_uid == owner) return -1;
      // Another user's file, which this user may write: written as the user's own, in the
      // group it had, as an editor saving it would.
      owner_kept = false;
      if (now.st_gid != group && ::fchown(file, static_cast<uid_t>(-1), group) != 0) return -1;
    }
    if (copy_extended_attributes(target.path, file) != 0) return -1;
    // Last: a change of owner clears the set-user-id and set-group-id bits.
    if (::fchmod(file, static_cast<mode_t>(target.mode)) != 0) return -1;
    return owner_kept ? 0 : 1;
  }
  long long write(int file, const char* data, std::size_t size) override {
    ssize_t written;
    do {
      written = ::write(file, data, size);
    } while (written < 0 && errno == EINTR);
    return written;
  }
  int rewind(int file) override {
    return ::lseek(file, 0, SEEK_SET) == 0 ? 0 : -1;
  }
  int cut(int file) override {
    const off_t at = ::lseek(file, 0, SEEK_CUR);
    return at < 0 ? -1 : ::ftruncate(file, at);
  }
  int flush(int file) override {
    return ::fsync(file);
  }
  int close(int file) override {
    return ::close(file);
  }
  int rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str());
  }
  void flush_entry(const std::string& path) override {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int entries = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (entries >= 0) {
      ::fsync(entries);
      ::close(entries);
    }
  }
  int remove(const std::string& path) override {
    return ::unlink(path.c_str());
  }

 private:
  // Every extended attribute of `from` (access lists included) onto `to`.
  static int copy_extended_attributes(const std::string& from, int to) {
    const ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? 0 : -1;
    if (size == 0) return 0;
    std::vector<char> names(static_cast<std::size_t>(size));
    const ssize_t listed = ::listxattr(from.c_str(), names.data(), names.size());
    if (listed < 0) return -1;
    std::vector<char> value, present;
    for (std::size_t at = 0; at < static_cast<std::size_t>(listed);) {
      const char* name = names.data() + at;
      at += std::strlen(name) + 1;
      const ssize_t length = ::getxattr(from.c_str(), name, nullptr, 0);
      if (length < 0) return -1;
      value.resize(static_cast<std::size_t>(length));
      if (::getxattr(from.c_str(), name, value.data(), value.size()) != length) return -1;
      // One the system gave the new file already (a security label) is left as it is.
      present.resize(value.size() + 1);
      if (::fgetxattr(to, name, present.data(), present.size()) == length &&
          std::memcmp(present.data(), value.data(), value.size()) == 0) {
        continue;
      }
      if (::fsetxattr(to, name, value.data(), value.size(), 0) != 0) return -1;
    }
    return 0;
  }
};

#endif

}  // namespace

file_system& system_files() {
  static system_file_system files;
  return files;
}

std::string error_text(int error) {
  std::string text = std::strerror(error);
#ifndef _WIN32
  struct rlimit limit {};
  if (error == EFBIG && ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    text += " (files may grow to " + std::to_string(limit.rlim_cur) +
            " bytes here: the limit on file sizes, ulimit -f)";
  }
#endif
  return text;
}

int named_descriptor(const std::string& path) {
#ifdef _WIN32
  (void)path;  // the system has no names of descriptors
  return -1;
#else
  static const struct {
    std::string_view name;
    int descriptor;
  } standard[] = {{"/dev/stdin", 0}, {"/dev/stdout", 1}, {"/dev/stderr", 2}};
  for (const auto& s : standard) {
    if (path == s.name) return s.descriptor;
  }
  // This process's own /proc folder is asked for only for a name under /proc.
  const std::string own =
      path.compare(0, 6, "/proc/") == 0 ? "/proc/" + std::to_string(::getpid()) + "/fd/" : "";
  for (std::string_view folder :
       {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
        std::string_view("/proc/thread-self/fd/"), std::string_view(own)}) {
    if (folder.empty()) continue;
    if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0) {
      const long long number = digits_value(std::string_view(path).substr(folder.size()));
      if (number >= 0 && number <= 1 << 30) return static_cast<int>(number);
    }
  }
  return -1;
#endif
}

}  // namespace tavex
