/*
 * Creates a uniquely named file, fills it through a descriptor and deletes it when its owner is
 * destroyed. A temp_file owns both the path and the descriptor: writing needs the descriptor open,
 * while close() gives up only the descriptor and leaves the file in place under its path until the
 * destructor runs. Failed system calls become failure exceptions, with errno saved first because
 * building the message may change it. On Windows, further helpers copy a file's bytes to standard
 * output.
 */
#include "tools/temp_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "runtime/quoted.hpp"
#include "tools/failure.hpp"
#include "tools/output.hpp"

namespace tavex::tool {

namespace {

// "x" gives ".", "/x" gives "/" and "/tmp/x" gives "/tmp".
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

#ifdef _WIN32
// Windows has no mkostemp: the six X's that end the pattern become letters and digits until
// a file of that name can be made anew. Binary, so that bytes pass unchanged.
int make_unique_file(std::string& pattern) {
  static unsigned long long state = GetTickCount64() ^ (GetCurrentProcessId() * 0x9E3779B9ull);
  const std::size_t x = pattern.size() - 6;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    unsigned long long bits = state = state * 6364136223846793005ull + 1442695040888963407ull;
    for (std::size_t i = x; i < pattern.size(); ++i, bits >>= 6) {
      pattern[i] = "abcdefghijklmnopqrstuvwxyz0123456789"[(bits >> 20) % 36];
    }
    const int fd = ::_open(pattern.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                           _S_IREAD | _S_IWRITE);
    // Only a name already taken is worth another attempt; any other error returns at once, with
    // errno left for the caller.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}
// Standard output in binary mode while a file's bytes, line ends included, are copied to it.
class binary_output {
 public:
  // The flush comes before the mode change, so text already buffered still goes out in the old
  // mode. _setmode returns that old mode, or -1 on failure, when there is nothing to restore.
  binary_output() : mode_((std::fflush(stdout), _setmode(_fileno(stdout), _O_BINARY))) {}
  ~binary_output() {
    std::fflush(stdout);
    if (mode_ != -1) _setmode(_fileno(stdout), mode_);
  }
  binary_output(const binary_output&) = delete;
  binary_output& operator=(const binary_output&) = delete;

 private:
  int mode_;
};
#else
int make_unique_file(std::string& pattern) {
  // mkostemp replaces the X's in the string's own buffer, so the caller's pattern becomes the real
  // file name.
  return ::mkostemp(pattern.data(), O_CLOEXEC);
}
#endif

}  // namespace

temp_file::temp_file(const std::string& pattern) : path_(pattern) {
  fd_ = make_unique_file(path_);
  if (fd_ < 0) {
    const int error = errno;
    throw failure("cannot create a temporary file in " + vornel::quoted(folder_of(pattern)) + ": " +
                  system_error_text(error));
  }
}

temp_file temp_file::in_temp_folder() {
#ifdef _WIN32
  char system_folder[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof system_folder, system_folder);
  // GetTempPathA returns 0 on failure and the size it needs when the buffer is too small; both
  // cases fall back to the current folder.
  std::string base = length > 0 && length < sizeof system_folder ? system_folder : ".";
  for (char& c : base) c = c == '\\' ? '/' : c;
#else
  const char* folder = std::getenv("TMPDIR");
  std::string base = folder != nullptr && *folder != '\0' ? folder : "/tmp";
#endif
  if (base.back() != '/') base += '/';
  return temp_file(base + "tavex-XXXXXX");
}

// The source is left without path or descriptor, so its destructor neither closes nor deletes what
// this object now owns. A moved-from string has an unspecified value, hence the explicit clear.
temp_file::temp_file(temp_file&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) {
  other.path_.clear();
  other.fd_ = -1;
}

temp_file::~temp_file() {
  // Closing comes first because Windows does not delete a file that is still open this way. Errors
  // go unreported here; close() is the call that reports them.
  if (fd_ >= 0) ::close(fd_);
  if (!path_.empty()) ::unlink(path_.c_str());
}

void temp_file::write(std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take fewer bytes than offered; the loop drops those taken and offers the rest.
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      throw failure("cannot write " + vornel::quoted(path_) + ": " + system_error_text(error));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void temp_file::fill_from(int fd, const std::string& what) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got == 0) return;
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      throw failure("cannot read " + what + ": " + system_error_text(error));
    }
    write(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
  }
}

void temp_file::close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  // Cleared before the call so that the destructor does not close the descriptor again, even when
  // this throws.
  fd_ = -1;
  if (::close(fd) != 0) {
    const int error = errno;
    throw failure("cannot write " + vornel::quoted(path_) + ": " + system_error_text(error));
  }
}

#ifdef _WIN32

void copy_file(const std::string& path, const std::function<void(std::string_view)>& take) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    throw failure("cannot read " + vornel::quoted(path) + ": " + system_error_text(error));
  }
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      throw failure("cannot read " + vornel::quoted(path) + ": " + system_error_text(error));
    }
    // take may throw, and the bare descriptor has no owner that would close it.
    try {
      take(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    } catch (...) {
      ::close(fd);
      throw;
    }
  }
  ::close(fd);
}

void copy_to_output(const std::string& path) {
  // The file has the line ends it was written with; text mode would add a CR before each.
  binary_output unchanged;
  copy_file(path, [](std::string_view bytes) { write_output(bytes); });
}

#endif

}  // namespace tavex::tool
