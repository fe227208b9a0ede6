#include "tools/input_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "runtime/quoted.hpp"

namespace tavex::tool {

namespace {

constexpr std::size_t block_size = std::size_t{1} << 20;

struct descriptor_closer {
  int fd;
  ~descriptor_closer() { ::close(fd); }
};

// Why a file of this kind is not read, or nothing when it is.
const char* kind_problem(mode_t mode) {
  if (S_ISDIR(mode)) return "cannot read: it is a folder";
  if (S_ISCHR(mode)) {
    return "cannot read: it is a character device, which may never end; the tool reads "
           "files, pipes and standard input";
  }
#ifdef S_ISBLK
  if (S_ISBLK(mode)) {
    return "cannot read: it is a block device; the tool reads files, pipes and standard "
           "input";
  }
#endif
  return nullptr;
}

#ifndef _WIN32
std::string descriptor_path(int fd) {
  static const bool proc = ::access("/proc/self/fd", X_OK) == 0;
  return std::string(proc ? "/proc/self/fd/" : "/dev/fd/") + std::to_string(fd);
}

#ifndef _WIN32
std::string temp_folder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}
#endif

// A new empty file that has no name in any folder: it goes away with its last descriptor,
// however the process ends. -1 with errno set when none can be made.
int unnamed_file() {
  const std::string folder = temp_folder();
  int fd = -1;
#if defined(O_TMPFILE)
  fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
#endif
#if defined(__linux__) && defined(MFD_CLOEXEC)
  fd = ::memfd_create("tavex-input", MFD_CLOEXEC);
  if (fd >= 0) return fd;
#endif
  // Elsewhere: a named file whose name is taken away at once.
  std::string pattern = folder + "/tavex-XXXXXX";
  const int named = ::mkstemp(pattern.data());
  if (named < 0) return -1;
  ::unlink(pattern.c_str());
  ::fcntl(named, F_SETFD, FD_CLOEXEC);
  return named;
}
#endif

#ifndef _WIN32
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}
#endif

}  // namespace

input_file::input_file(const std::string& name) : name_(name) {
  try {
    if (name == "-") {
      take_standard_input();
    } else {
      open_named();
    }
  } catch (...) {
    if (owned_) ::close(fd_);
    throw;
  }
}

input_file::input_file(const std::string& name, regular_only limit) : name_(name) {
  const auto fits = [&](const struct stat& info) {
    return S_ISREG(info.st_mode) && info.st_size >= 0 &&
           static_cast<unsigned long long>(info.st_size) <= limit.largest;
  };
  const std::string refused =
      "not read: only a regular file of at most " + std::to_string(limit.largest) + " bytes is";
  struct stat info {};
  if (::stat(name_.c_str(), &info) != 0) {
    throw input_problem(shown_name(), "cannot open: " + system_error_text(errno));
  }
  if (!fits(info)) throw input_problem(shown_name(), refused);
#ifdef _WIN32
  path_ = name_;
#else
  // Without waiting, and judged again once open: the name may have been given to another
  // file meanwhile.
  const int fd = ::open(name_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) throw input_problem(shown_name(), "cannot open: " + system_error_text(errno));
  if (::fstat(fd, &info) != 0 || !fits(info)) {
    ::close(fd);
    throw input_problem(shown_name(), refused);
  }
  fd_ = fd;
  owned_ = true;
  path_ = descriptor_path(fd_);
#endif
}

input_file::~input_file() {
  if (owned_ && fd_ >= 0) ::close(fd_);
}

void input_file::open_named() {
  struct stat info {};
#ifndef _WIN32
  // A device is judged before it is opened: opening one may already do something (a tape
  // rewinds, a serial line waits for its carrier).
  if (::stat(name_.c_str(), &info) != 0) {
    throw input_problem(shown_name(), "cannot open: " + system_error_text(errno));
  }
  if (const char* problem = kind_problem(info.st_mode)) throw input_problem(shown_name(), problem);
#endif
  const int fd = ::open(name_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
#ifdef _WIN32
    // Windows refuses to open a folder as a file.
    if (error == EACCES && ::stat(name_.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      throw input_problem(shown_name(), kind_problem(info.st_mode));
    }
#endif
    throw input_problem(shown_name(), "cannot open: " + system_error_text(error));
  }
  if (::fstat(fd, &info) != 0 || kind_problem(info.st_mode) != nullptr) {
    const char* problem = kind_problem(info.st_mode);
    ::close(fd);
    throw input_problem(shown_name(),
                        problem ? problem : "cannot read: " + system_error_text(errno));
  }
  if (S_ISREG(info.st_mode)) {
#ifdef _WIN32
    ::close(fd);
    path_ = name_;
#else
    fd_ = fd;
    owned_ = true;
    path_ = descriptor_path(fd_);
#endif
    return;
  }
  // A FIFO or a socket: read once, now.
  const descriptor_closer source{fd};
  copy_from(source.fd);
}

void input_file::take_standard_input() {
#ifdef _WIN32
  // In text mode Windows would drop CRs and end the input at the first byte 0x1A.
  _setmode(STDIN_FILENO, _O_BINARY);
#endif
  struct stat info {};
  if (::fstat(STDIN_FILENO, &info) != 0) {
    throw input_problem(shown_name(), "cannot read: " + system_error_text(errno));
  }
  const bool terminal = ::isatty(STDIN_FILENO) == 1;
  if (!terminal) {
    if (const char* problem = kind_problem(info.st_mode)) {
      throw input_problem(shown_name(), problem);
    }
  }
#ifndef _WIN32
  // A regular file from its start is read where it is, as a named one is.
  if (S_ISREG(info.st_mode) && ::lseek(STDIN_FILENO, 0, SEEK_CUR) == 0) {
    fd_ = STDIN_FILENO;
    path_ = descriptor_path(fd_);
    return;
  }
#endif
  copy_from(STDIN_FILENO);
}

void input_file::copy_from(int source) {
#ifdef _WIN32
  try {
    spool_.emplace(temp_file::in_temp_folder());
    spool_->fill_from(source, shown_name());
    spool_->close();
  } catch (const failure& e) {
    throw input_problem(shown_name(), e.what());
  }
  path_ = spool_->path();
#else
  fd_ = unnamed_file();
  if (fd_ < 0) {
    throw input_problem(shown_name(), "cannot make a temporary copy in " +
                                          vornel::quoted(temp_folder()) + ": " +
                                          system_error_text(errno));
  }
  owned_ = true;
  path_ = descriptor_path(fd_);
  std::vector<char> buffer(block_size);
  for (;;) {
    const ssize_t got = ::read(source, buffer.data(), buffer.size());
    if (got == 0) return;
    if (got < 0) {
      if (errno == EINTR) continue;
      throw input_problem(shown_name(), "cannot read: " + system_error_text(errno));
    }
    if (!write_all(fd_, std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
      throw input_problem(shown_name(), "cannot keep a copy of it in " +
                                            vornel::quoted(temp_folder()) + ": " +
                                            system_error_text(errno));
    }
  }
#endif
}

void input_file::read_all(const std::function<void(std::string_view)>& take) const {
#ifdef _WIN32
  std::vector<char> buffer(block_size);
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw input_problem(shown_name(), "cannot open: " + system_error_text(errno));
  const descriptor_closer file{fd};
  for (;;) {
    const int got = ::read(fd, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (got == 0) return;
    if (got < 0) throw input_problem(shown_name(), "cannot read: " + system_error_text(errno));
    take(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
  }
#else
  // A small file is read in one block of its own size (and one byte more, which finds its
  // end or that it grew); the block is not cleared first, so only the bytes read are touched.
  std::size_t size = block_size;
  struct stat info {};
  if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
      static_cast<unsigned long long>(info.st_size) < block_size) {
    size = static_cast<std::size_t>(info.st_size) + 1;
  }
  const std::unique_ptr<char[]> buffer(new char[size]);
  off_t offset = 0;
  for (;;) {
    const ssize_t got = ::pread(fd_, buffer.get(), size, offset);
    if (got == 0) return;
    if (got < 0) {
      if (errno == EINTR) continue;
      throw input_problem(shown_name(), "cannot read: " + system_error_text(errno));
    }
    take(std::string_view(buffer.get(), static_cast<std::size_t>(got)));
    offset += got;
  }
#endif
}

std::string input_file::text() const {
  std::string all;
  read_all([&](std::string_view bytes) { all.append(bytes); });
  return all;
}

std::size_t input_file::read_at(std::uint64_t offset, char* into, std::size_t size) const {
#ifdef _WIN32
  const int fd = ::open(path_.c_str(), O_RDONLY | O_BINARY);
  if (fd < 0) return 0;
  const descriptor_closer file{fd};
  if (::_lseeki64(fd, static_cast<__int64>(offset), SEEK_SET) < 0) return 0;
  const int got = ::read(fd, into, static_cast<unsigned>(size));
#else
  ssize_t got = -1;
  do {
    got = ::pread(fd_, into, size, static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
#endif
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

}  // namespace tavex::tool
