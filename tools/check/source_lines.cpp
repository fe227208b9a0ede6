/*
 * Finds lines by walking forward from the last one asked for, whose bounds it remembers; an
 * earlier number starts the walk again from the top.
 */
#include "tools/check/source_lines.hpp"

namespace tavex::tool {

std::size_t line_finder::line_end() {
  if (end_ == unknown) {
    const std::size_t feed = text_.find('\n', start_);
    end_ = feed == std::string_view::npos ? text_.size() : feed;
    scanned_ += end_ - start_ + (end_ < text_.size() ? 1 : 0);
  }
  return end_;
}

std::string_view line_finder::line(std::uint32_t number) {
  if (number == 0) return {};
  if (number < line_) {
    line_ = 1;
    start_ = 0;
    end_ = unknown;
  }
  while (line_ < number) {
    const std::size_t end = line_end();
    if (end == text_.size()) return {};
    start_ = end + 1;
    end_ = unknown;
    ++line_;
  }
  std::size_t end = line_end();
  if (end > start_ && text_[end - 1] == '\r') --end;
  return text_.substr(start_, end - start_);
}

}  // namespace tavex::tool
