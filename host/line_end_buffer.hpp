// Reading a text file as the Windows C library's text mode reads it, CR LF pairs given as
// LF, but without its other rule: there, byte 0x1A ends the file, so a document holding
// one in a string or a comment would be cut short without a word.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <streambuf>

namespace tavex {

// Gives the bytes of another buffer (a file opened in binary mode) with each CR directly
// followed by LF left out; every other byte, a CR elsewhere and 0x1A included, passes as
// it is. Reads the source in blocks of `block` bytes.
class line_end_buffer final : public std::streambuf {
 public:
  explicit line_end_buffer(std::streambuf& source, std::size_t block = std::size_t{1} << 20);
  // How the source's first line ended, once it has been read: CR LF (true) or LF; nothing
  // before, or for a text without a line end. The bytes given cannot tell.
  std::optional<bool> first_line_end_crlf() const { return first_crlf_; }

 protected:
  int_type underflow() override;

 private:
  std::streambuf& source_;
  std::size_t block_;
  std::unique_ptr<char[]> buffer_;
  // A CR that ended the last block: whether it is given depends on the byte after it.
  bool pending_cr_ = false;
  std::optional<bool> first_crlf_;
};

}  // namespace tavex
