// Writing a whole file safely, over the system's file calls.
#include "host/file_system.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace tavex {

namespace {

#ifdef _WIN32

class system_file_system final : public file_system {
 public:
  target_info inspect(const std::string& path) override {
    struct _stat64 info;
    if (_stat64(path.c_str(), &info) != 0) return {target_kind::missing, path, 0};
    if ((info.st_mode & _S_IFMT) == _S_IFREG) {
      return {target_kind::regular, path, static_cast<unsigned>(info.st_mode & 0777)};
    }
    return {target_kind::other, path, 0};
  }
  int create(const std::string& path, int /*mode*/) override {
    // Text mode, as the host's own files are written on this system.
    return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_TEXT, _S_IREAD | _S_IWRITE);
  }
  int open_existing(const std::string& path) override {
    return _open(path.c_str(), _O_WRONLY | _O_TEXT);
  }
  long long write(int file, const char* data, std::size_t size) override {
    const unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
    return _write(file, data, chunk);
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
  int remove(const std::string& path) override { return _unlink(path.c_str()); }
};

int process_id() {
  return _getpid();
}

#else

// Follows symbolic links one at a time, so that a link whose target does not exist yet
// still names the file to create.
std::string resolve_links(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::vector<char> target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return path;
    std::string next(target.data(), static_cast<std::size_t>(length));
    if (next.empty() || next.front() != '/') {
      const std::size_t slash = path.rfind('/');
      if (slash != std::string::npos) next = path.substr(0, slash + 1) + next;
    }
    path = std::move(next);
  }
  return path;
}

class system_file_system final : public file_system {
 public:
  target_info inspect(const std::string& path) override {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
      // Missing, or a link to a file not made yet: the file is made where the link points.
      return {target_kind::missing, resolve_links(path), 0};
    }
    // Terminals, pipes and devices are written through the name given, whatever it is.
    if (!S_ISREG(info.st_mode)) return {target_kind::other, path, 0};
    return {target_kind::regular, resolve_links(path), static_cast<unsigned>(info.st_mode & 07777)};
  }
  int create(const std::string& path, int mode) override {
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file >= 0 && mode >= 0) {
      // Best effort: the replacement keeps the permissions of the file it replaces.
      (void)::fchmod(file, static_cast<mode_t>(mode));
    }
    return file;
  }
  int open_existing(const std::string& path) override {
    return ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  }
  long long write(int file, const char* data, std::size_t size) override {
    ssize_t written;
    do {
      written = ::write(file, data, size);
    } while (written < 0 && errno == EINTR);
    return written;
  }
  int flush(int file) override { return ::fsync(file); }
  int close(int file) override { return ::close(file); }
  int rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str());
  }
  int remove(const std::string& path) override { return ::unlink(path.c_str()); }
};

int process_id() {
  return static_cast<int>(::getpid());
}

#endif

// The errno of the call that just failed; a failure without one is an input/output error.
int failure() {
  return errno != 0 ? errno : EIO;
}

// Writes everything, chunk by chunk as the system takes it; 0 or the errno.
int write_all(file_system& files, int file, std::string_view text) {
  while (!text.empty()) {
    const long long written = files.write(file, text.data(), text.size());
    if (written < 0) return failure();
    if (written == 0) return ENOSPC;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// Writes what the source gives, a large part at a time.
int write_all(file_system& files, int file, const text_source& text) {
  std::vector<char> buffer(std::size_t{1} << 20);
  for (;;) {
    const std::size_t size = text(buffer.data(), buffer.size());
    if (size == 0) return 0;
    if (const int error = write_all(files, file, std::string_view(buffer.data(), size))) {
      return error;
    }
  }
}

// Writes what the producer hands out, as it comes.
int write_all(file_system& files, int file, const text_producer& text) {
  return text([&files, file](std::string_view part) { return write_all(files, file, part); });
}

// write_all, with the file closed (and `temporary`, when given, removed) should the text's
// source throw.
template <class Text>
int write_or_clean_up(file_system& files, int file, const Text& text,
                      const std::string* temporary) {
  try {
    return write_all(files, file, text);
  } catch (...) {
    files.close(file);
    if (temporary != nullptr) files.remove(*temporary);
    throw;
  }
}

// A name beside the target that no other writer uses: hidden, with the process id and a
// counter of this process.
std::string temporary_name(const std::string& target, unsigned attempt) {
  static unsigned counter = 0;
  const std::size_t slash = target.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".%d.%u.%u.tmp", process_id(), ++counter, attempt);
  return folder + "." + base + suffix;
}

template <class Text>
int write_directly(const target_info& target, const Text& text, file_system& files) {
  const int file = files.open_existing(target.path);
  if (file < 0) return failure();
  int error = write_or_clean_up(files, file, text, nullptr);
  if (files.close(file) != 0 && error == 0) error = failure();
  return error;
}

}  // namespace

file_system& system_files() {
  static system_file_system files;
  return files;
}

namespace {

template <class Text>
int replace_with(const std::string& path, const Text& text, file_system& files) {
  errno = 0;
  const target_info target = files.inspect(path);
  if (target.kind == target_kind::other) return write_directly(target, text, files);

  const int mode = target.kind == target_kind::regular ? static_cast<int>(target.mode) : -1;
  std::string temporary;
  int file = -1;
  for (unsigned attempt = 0; attempt < 100 && file < 0; ++attempt) {
    temporary = temporary_name(target.path, attempt);
    file = files.create(temporary, mode);
    if (file < 0 && errno != EEXIST) break;
  }
  if (file < 0) return failure();

  int error = write_or_clean_up(files, file, text, &temporary);
  if (error == 0 && files.flush(file) != 0) error = failure();
  if (files.close(file) != 0 && error == 0) error = failure();
  if (error == 0 && files.rename(temporary, target.path) != 0) error = failure();
  if (error != 0) {
    files.remove(temporary);
    return error;
  }
  return 0;
}

}  // namespace

int replace_file(const std::string& path, std::string_view text, file_system& files) {
  return replace_with(path, text, files);
}

int replace_file(const std::string& path, const text_source& text, file_system& files) {
  return replace_with(path, text, files);
}

int replace_file(const std::string& path, const text_producer& text, file_system& files) {
  return replace_with(path, text, files);
}

}  // namespace tavex
