#include "temp_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "failure.hpp"
#include "output.hpp"

namespace tavex::tool {

namespace {

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string file_name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

temp_file::temp_file(const std::string& pattern) : path_(pattern) {
  fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    const int error = errno;
    throw failure("cannot create a temporary file in '" + folder_of(pattern) +
                  "': " + system_error_text(error));
  }
}

temp_file temp_file::in_temp_folder() {
  const char* folder = std::getenv("TMPDIR");
  std::string base = folder != nullptr && *folder != '\0' ? folder : "/tmp";
  if (base.back() != '/') base += '/';
  return temp_file(base + "tavex-XXXXXX");
}

temp_file temp_file::next_to(const std::string& target) {
  std::string folder = folder_of(target);
  if (folder.back() != '/') folder += '/';
  return temp_file(folder + "." + file_name_of(target) + ".XXXXXX");
}

temp_file::temp_file(temp_file&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) {
  other.path_.clear();
  other.fd_ = -1;
}

temp_file::~temp_file() {
  if (fd_ >= 0) ::close(fd_);
  if (!path_.empty()) ::unlink(path_.c_str());
}

void temp_file::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      throw failure("cannot write '" + path_ + "': " + system_error_text(error));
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
  fd_ = -1;
  if (::close(fd) != 0) {
    const int error = errno;
    throw failure("cannot write '" + path_ + "': " + system_error_text(error));
  }
}

void temp_file::commit(const std::string& target) {
  close();
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(path_.c_str(), 0666 & ~mask);
  if (::rename(path_.c_str(), target.c_str()) != 0) {
    const int error = errno;
    throw failure("cannot write '" + target + "': " + system_error_text(error));
  }
  path_.clear();
}

void copy_to_output(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    throw failure("cannot read '" + path + "': " + system_error_text(error));
  }
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      throw failure("cannot read '" + path + "': " + system_error_text(error));
    }
    try {
      write_output(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    } catch (...) {
      ::close(fd);
      throw;
    }
  }
  ::close(fd);
}

}  // namespace tavex::tool
