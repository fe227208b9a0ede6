#include "tools/check/file_lines.hpp"

#include <algorithm>
#include <cstring>

namespace tavex::tool {

bool file_lines::read_more() {
  if (at_end_) return false;
  const std::size_t had = held_.size();
  held_.resize(had + block);
  const std::size_t got = read_(held_from_ + had, held_.data() + had, block);
  held_.resize(had + got);
  if (got == 0) at_end_ = true;
  return got != 0;
}

std::uint64_t file_lines::line_end(std::uint64_t offset) {
  for (;;) {
    const std::uint64_t held_to = held_from_ + held_.size();
    if (offset < held_to) {
      const char* from = held_.data() + (offset - held_from_);
      const void* feed = std::memchr(from, '\n', held_to - offset);
      if (feed != nullptr) {
        return held_from_ +
               static_cast<std::uint64_t>(static_cast<const char*>(feed) - held_.data());
      }
      offset = held_to;
    }
    if (!read_more()) return held_from_ + held_.size();
  }
}

std::string_view file_lines::line(std::uint32_t number) {
  if (number == 0) return {};
  // From the last mark at or before the line, unless the line known is nearer.
  auto mark = std::upper_bound(
      marks_.begin(), marks_.end(), number,
      [](std::uint32_t n, const packed_document::line_mark& m) { return n < m.line; });
  std::uint32_t from_line = 1;
  std::uint64_t from = 0;
  if (mark != marks_.begin()) {
    from_line = std::prev(mark)->line;
    from = std::prev(mark)->offset;
  }
  // A mark is gone to only where it lies beyond what is held: the bytes held are not read
  // again.
  if (line_ > number || (line_ < from_line && from > held_from_ + held_.size())) {
    line_ = from_line;
    start_ = from;
    end_known_ = false;
  }
  // What lies before the line known is not needed again.
  if (start_ < held_from_ || start_ > held_from_ + held_.size()) {
    held_.clear();
    held_from_ = start_;
    at_end_ = false;
  } else {
    held_.erase(0, start_ - held_from_);
    held_from_ = start_;
  }
  while (line_ < number) {
    const std::uint64_t end = end_known_ ? end_ : line_end(start_);
    if (end >= held_from_ + held_.size()) return {};  // the file has fewer lines
    start_ = end + 1;
    ++line_;
    end_known_ = false;
  }
  // A line asked for again (a minified document has all its findings on one) is not
  // searched again.
  if (!end_known_) {
    end_ = line_end(start_);
    end_known_ = true;
  }
  std::uint64_t end = end_;
  if (end > start_ && held_[end - 1 - held_from_] == '\r') --end;
  return std::string_view(held_).substr(start_ - held_from_, end - start_);
}

}  // namespace tavex::tool
