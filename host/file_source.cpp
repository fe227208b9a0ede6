#include "host/file_source.hpp"

#ifndef _WIN32

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "files/file_system.hpp"

namespace tavex {

file_source::file_source(const char* path, std::size_t block) {
  file_ = named_descriptor(path);
  if (file_ < 0) {
    file_ = ::open(path, O_RDONLY | O_CLOEXEC);
    owned_ = file_ >= 0;
  }
  if (file_ < 0) return;
  size_ = block;
  struct stat info {};
  if (::fstat(file_, &info) == 0 && S_ISREG(info.st_mode)) {
    positioned_ = true;
    if (info.st_size >= 0 && static_cast<unsigned long long>(info.st_size) < block) {
      size_ = static_cast<std::size_t>(info.st_size) + 1;
      known_size_ = info.st_size;
    }
  }
  buffer_ = std::make_unique_for_overwrite<char[]>(size_);
}

file_source::~file_source() {
  if (owned_) ::close(file_);
}

file_source::int_type file_source::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (file_ < 0 || at_end_) return traits_type::eof();
  ssize_t got;
  do {
    got = positioned_ ? ::pread(file_, buffer_.get(), size_, static_cast<off_t>(offset_))
                      : ::read(file_, buffer_.get(), size_);
  } while (got < 0 && errno == EINTR);
  // A failure to read ends the bytes: the document is then incomplete, and the parse says so.
  if (got <= 0) return traits_type::eof();
  offset_ += got;
  // A block asked for a byte more than the file held and given exactly what it held has
  // found the end: no call is needed to learn it again.
  at_end_ = static_cast<std::size_t>(got) < size_ && offset_ == known_size_;
  setg(buffer_.get(), buffer_.get(), buffer_.get() + got);
  return traits_type::to_int_type(*gptr());
}

}  // namespace tavex

#endif
