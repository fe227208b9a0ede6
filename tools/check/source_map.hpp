// Where each element of a document stands in its text, and what of the text the element
// tree does not keep: the end tags' names, attributes other than one "ref", numbers whose
// written form misleads (a leading zero makes octal; more digits than the file keeps),
// start tags written self-closing. Made by one scan of the text with the module's scanner,
// so that its elements are the parser's, in the same order.
#pragma once

#include <cstdint>
#include <istream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace tavex::tool {

// A text held in memory, read as a stream without a copy.
class text_stream : private std::streambuf, public std::istream {
 public:
  explicit text_stream(std::string_view text) : std::istream(this) {
    char* first = const_cast<char*>(text.data());
    setg(first, first, first + text.size());
  }
};

// A place in the text: 1-based line and byte column; 0, 0 when unknown.
struct text_position {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
};

// An element, numbered in document order (the order of its start tag).
struct source_element {
  text_position start;  // its "<"
  std::uint32_t after;  // the number of the first element that is not inside this one
};

enum class source_note_kind {
  end_tag_differs,  // text: the end tag's name; start: the start tag's
  attribute,        // text: the attribute's name; an attribute other than "ref"
  second_ref,       // text: the second "ref"'s value
  octal,            // text: the number as written; value: what it reads as
  rounded,          // text: the number as written; value: what it reads as
  self_closing,     // text: the element's name
};

struct source_note {
  std::uint32_t element;  // the element it is about
  text_position at;
  source_note_kind kind;
  std::string text;
  double value = 0;
  std::string start;
};

class source_map {
 public:
  // Scans the text as the parser's scanner does. A text the parser does not accept gives the
  // elements and notes up to where the scan stops making sense.
  explicit source_map(std::string_view text);

  const std::vector<source_element>& elements() const { return elements_; }
  // By element, in document order.
  const std::vector<source_note>& notes() const { return notes_; }
  // The position of an element, or an unknown one for a number beyond the map.
  text_position position_of(std::size_t element) const {
    return element < elements_.size() ? elements_[element].start : text_position{};
  }

 private:
  std::vector<source_element> elements_;
  std::vector<source_note> notes_;
};

// True when a number as written has at most six significant digits, so that the file's
// six-digit form of what it reads as is the same number: the common case, told without
// converting.
bool six_digits_or_fewer(std::string_view number);

// The lines of a text, counted as the scanner counts them, by their line feeds. Finding lines
// in rising order costs one pass over the text, however often each line is asked for (a
// minified document holds all its findings on one line).
class line_finder {
 public:
  explicit line_finder(std::string_view text) : text_(text) {}
  // The text of a line without its line end; empty when the text has no such line.
  std::string_view line(std::uint32_t number);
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
