#include "host/line_end_buffer.hpp"

#include <cstring>

namespace tavex {

line_end_buffer::line_end_buffer(std::streambuf& source, std::size_t block)
    : source_(source),
      block_(block < 2 ? 2 : block),
      buffer_(std::make_unique_for_overwrite<char[]>(block_)) {}

line_end_buffer::int_type line_end_buffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  char* const begin = buffer_.get();
  for (;;) {
    std::size_t size = 0;
    if (pending_cr_) {
      begin[size++] = '\r';
      pending_cr_ = false;
    }
    const std::streamsize got =
        source_.sgetn(begin + size, static_cast<std::streamsize>(block_ - size));
    const bool more = got > 0;
    size += more ? static_cast<std::size_t>(got) : 0;
    if (size == 0) return traits_type::eof();
    // A CR at the end of the block waits for the next byte, unless the source has ended.
    if (more && begin[size - 1] == '\r') {
      pending_cr_ = true;
      --size;
    }
    if (!first_crlf_) {
      // A CR the last block ended with stands at its start.
      if (const void* lf = std::memchr(begin, '\n', size)) {
        const char* at = static_cast<const char*>(lf);
        first_crlf_ = at != begin && at[-1] == '\r';
      }
    }
    // Moves the bytes between the CR LF pairs together, a run at a time.
    char* kept = begin;
    const char* read = begin;
    const char* const end = begin + size;
    while (read < end) {
      const char* cr = static_cast<const char*>(std::memchr(read, '\r', end - read));
      const char* stop = cr == nullptr ? end : cr;
      if (kept != read) std::memmove(kept, read, stop - read);
      kept += stop - read;
      if (cr == nullptr) break;
      if (cr + 1 == end || cr[1] != '\n') *kept++ = '\r';
      read = cr + 1;
    }
    if (kept != begin) {
      setg(begin, begin, kept);
      return traits_type::to_int_type(*begin);
    }
  }
}

}  // namespace tavex
