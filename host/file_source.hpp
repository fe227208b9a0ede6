// The bytes of a file the module reads, named as the host names it, as a stream buffer.
//
// A name of a descriptor this process holds (/dev/stdin, /dev/fd/N, /proc/self/fd/N) is
// read through that descriptor rather than opened again: a sandbox or chroot without /proc
// has those names lead nowhere, and the descriptor is the file they mean anyway. A regular
// file is read from its start, as opening the name would read it, and the descriptor's
// offset is left where it was; anything else (a pipe) is read from where it stands. Every
// other name is opened.
#pragma once

#include <cstddef>
#include <memory>
#include <streambuf>

namespace tavex {

class file_source final : public std::streambuf {
 public:
  // Reads in blocks of at most `block` bytes; a regular file smaller than that in one block
  // of its own size and a byte more (which finds its end, or that it grew).
  // A file that cannot be opened gives no bytes.
  file_source(const char* path, std::size_t block);
  ~file_source() override;
  file_source(const file_source&) = delete;
  file_source& operator=(const file_source&) = delete;

 protected:
  int_type underflow() override;

 private:
  int file_ = -1;
  bool owned_ = false;       // whether file_ is ours to close
  bool positioned_ = false;  // a regular file, read at offset_ without moving its offset
  long long offset_ = 0;
  long long known_size_ = -1;  // of a regular file read in one block, as it was opened
  bool at_end_ = false;        // that block came back short at that size: nothing follows
  std::size_t size_ = 0;
  std::unique_ptr<char[]> buffer_;
};

}  // namespace tavex
