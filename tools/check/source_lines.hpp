// Places in a document's text and its lines, for messages that show the line they are about.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavex::tool {

// A place in the text: 1-based line and byte column; 0, 0 when unknown.
struct text_position {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
};

// The lines of a document's text by number, counted as the scanner counts them, by their line
// feeds.
class line_source {
 public:
  // The text of a line without its line end, valid until the next call; empty when the text
  // has no such line.
  virtual std::string_view line(std::uint32_t number) = 0;
  virtual ~line_source() = default;
};

// The lines of a text held in memory. Finding lines in rising order costs one pass over the
// text, however often each line is asked for (a minified document holds all its findings
// on one line).
class line_finder final : public line_source {
 public:
  explicit line_finder(std::string_view text) : text_(text) {}
  std::string_view line(std::uint32_t number) override;
  // The bytes looked at so far to find lines.
  std::size_t scanned() const { return scanned_; }

 private:
  static constexpr std::size_t unknown = static_cast<std::size_t>(-1);
  // Where line_ ends: at its line feed, or at the end of the text.
  std::size_t line_end();

  std::string_view text_;
  std::uint32_t line_ = 1;
  std::size_t start_ = 0;      // where line_ starts
  std::size_t end_ = unknown;  // where line_ ends, once found
  std::size_t scanned_ = 0;
};

}  // namespace tavex::tool
