// The lines of a file that was read once already, found again by reading only a little of
// it: from the nearest of the places where the parse marked a line's start, forward to the
// line, in small blocks. Showing the lines of a few findings costs those lines, not another
// pass over the file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/check/source_lines.hpp"
#include "xml/packed_document.hpp"

namespace tavex::tool {

class file_lines final : public line_source {
 public:
  // Reads up to `size` bytes at `offset` into `into`; the number read, 0 at the end.
  using read_function =
      std::function<std::size_t(std::uint64_t offset, char* into, std::size_t size)>;
  file_lines(read_function read, std::vector<packed_document::line_mark> marks)
      : read_(std::move(read)), marks_(std::move(marks)) {}
  std::string_view line(std::uint32_t number) override;

 private:
  static constexpr std::size_t block = 4096;
  // The offset of the first line feed at or after `offset`, or of the end of the file.
  std::uint64_t line_end(std::uint64_t offset);
  // Reads the block after what is held; false at the end of the file.
  bool read_more();

  read_function read_;
  std::vector<packed_document::line_mark> marks_;
  // Bytes of the file from held_from_ on, as far as they have been read.
  std::string held_;
  std::uint64_t held_from_ = 0;
  bool at_end_ = false;
  // A line whose start is known: line_ starts at start_.
  std::uint32_t line_ = 1;
  std::uint64_t start_ = 0;
  std::uint64_t end_ = 0;  // where it ends, once known
  bool end_known_ = false;
};

}  // namespace tavex::tool
