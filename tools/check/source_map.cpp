/*
 * Runs the scanner over the whole text once and records where elements start and end, with notes
 * on what the element tree would lose. A small state machine follows the tags, while a stack of
 * open elements tells which element a note belongs to. Notes are gathered in scan order and sorted
 * by element at the end. The file also holds the digit count that spares most numbers a
 * conversion, and the search for lines by number.
 */
#include "tools/check/source_map.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "tools/value_text.hpp"
#include "xml/scanner.hpp"

namespace tavex::tool {

namespace {

// Positions out of range are held at 0 or the largest 32-bit value instead of wrapping round.
std::uint32_t clamped(std::int64_t n) {
  constexpr std::int64_t most = std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(n, 0, most));
}

// The offset of each line's first byte, found as the scan moves forward.
class line_tracker {
 public:
  explicit line_tracker(std::string_view text) : text_(text) {}
  // The offset of a position at or after the last one asked for; npos when beyond the text.
  std::size_t offset(std::int64_t line, std::int64_t column) {
    // The walk only goes forward, so a call for an earlier line would measure from the wrong
    // start. In return, all calls together search the text for feeds just once.
    while (line_ < line) {
      const void* feed = std::memchr(text_.data() + start_, '\n', text_.size() - start_);
      if (feed == nullptr) return std::string_view::npos;
      start_ = static_cast<std::size_t>(static_cast<const char*>(feed) - text_.data()) + 1;
      ++line_;
    }
    const std::size_t at = start_ + static_cast<std::size_t>(column - 1);
    return at < text_.size() ? at : std::string_view::npos;
  }

 private:
  std::string_view text_;
  std::int64_t line_ = 1;
  std::size_t start_ = 0;
};

}  // namespace

// True when the number as written has at most six significant digits, so that the file's
// six-digit form of what it reads as is the same number: the common case, decided without
// converting.
bool six_digits_or_fewer(std::string_view number) {
  int digits = 0;
  int zeros = 0;  // zeros seen after the first significant digit, not yet followed by another
  bool significant = false;
  for (char c : number) {
    // Exponent digits say nothing about precision, so counting stops here.
    if (c == 'e' || c == 'E') break;
    if (c < '0' || c > '9') continue;
    if (c == '0') {
      if (significant) ++zeros;
      continue;
    }
    significant = true;
    // Zeros count only once a nonzero digit follows them: 1002 gives 1 + 3 = 4 digits, while 1200
    // gives 2 and 0.0012 also 2.
    digits += zeros + 1;
    zeros = 0;
  }
  return digits <= 6;
}

source_map::source_map(std::string_view text) {
  text_stream in(text);
  scanner scan(&in);
  line_tracker lines(text);

  struct open_element {
    std::uint32_t number;
    std::string name;
  };
  // The innermost element is last. Its number indexes elements_, and its name is kept to compare
  // with the end tag.
  std::vector<open_element> open;
  enum class state { content, tag_name, start_tag, end_tag_name, end_tag };
  state now = state::content;
  int refs = 0;  // "ref" attributes of the start tag being read
  bool negative = false;
  std::vector<source_note> end_notes;  // end tags come after the notes of what they close

  auto here = [&] { return text_position{clamped(scan.line()), clamped(scan.column())}; };
  // A note goes to the innermost open element, or to element 0 when none is open, and takes the
  // position the scanner is at when it is made.
  auto note = [&](source_note_kind kind, std::string note_text, double value = 0) {
    const std::uint32_t element = open.empty() ? 0 : open.back().number;
    notes_.push_back({element, here(), kind, std::move(note_text), value, {}});
  };

  for (;;) {
    const int token = scan.scan_token();
    if (token == END_OF_INPUT || token == SCANNER_FAILED) break;
    // A minus applies only to the token right after it, so the flag is saved and renewed on each
    // token, whatever the state.
    const bool was_negative = negative;
    negative = token == '-';
    switch (now) {
      case state::tag_name:
        now = state::content;
        if (token == NAME) {
          open.back().name = std::string(scan.text());
          now = state::start_tag;
          refs = 0;
        }
        continue;
      case state::start_tag:
        if (token == NAME) {
          const std::string_view name = scan.text();
          if (name != "ref") {
            note(source_note_kind::attribute, std::string(name));
          } else if (++refs == 2) {
            // Testing for exactly 2 gives one note per start tag, even with a third "ref".
            note(source_note_kind::second_ref, std::string(name));
          }
        } else if (token == '>') {
          now = state::content;
          // The slash is looked for in the text itself, back from the ">" over spaces and tabs.
          // The note is placed at the element's start, not at the ">".
          const std::size_t close = lines.offset(scan.line(), scan.column());
          std::size_t before = close;
          while (before != std::string_view::npos && before > 0 &&
                 (text[before - 1] == ' ' || text[before - 1] == '\t')) {
            --before;
          }
          if (before != std::string_view::npos && before > 0 && text[before - 1] == '/') {
            notes_.push_back({open.back().number,
                              elements_[open.back().number].start,
                              source_note_kind::self_closing,
                              open.back().name,
                              0,
                              {}});
          }
        }
        continue;
      case state::end_tag_name:
        now = state::end_tag;
        if (token == NAME && !open.empty() && scan.text() != open.back().name) {
          // Made while the element is still on the stack, since both its number and its start
          // tag's name are needed.
          end_notes.push_back({open.back().number, here(), source_note_kind::end_tag_differs,
                               std::string(scan.text()), 0, open.back().name});
        }
        continue;
      case state::end_tag:
        if (token == '>') {
          now = state::content;
          if (!open.empty()) {
            // Every element numbered since this one began lies inside it, so the count so far is
            // the first number outside. If element 0 holds 1 and 2, closing 1 before 2 starts
            // gives it 2, and closing 0 gives 3.
            elements_[open.back().number].after = static_cast<std::uint32_t>(elements_.size());
            open.pop_back();
          }
        }
        continue;
      case state::content:
        break;
    }
    if (token == TAG_OPEN) {
      const auto number = static_cast<std::uint32_t>(elements_.size());
      // Until its end tag is seen, the element is taken to hold no others.
      elements_.push_back({here(), number + 1});
      open.push_back({number, {}});
      now = state::tag_name;
    } else if (token == END_TAG_OPEN) {
      now = state::end_tag_name;
    } else if (token == VALUE) {
      const std::string_view written = scan.text();
      const int base = scan.number_base();
      // Base 0 marks a real number; the other bases come with an integer value.
      double value = base == 0 ? scan.real_value() : static_cast<double>(scan.integer_value());
      // As the reader negates: an integer has no negative zero.
      if (was_negative) value = base != 0 && value == 0 ? 0.0 : -value;
      const std::string shown = (was_negative ? "-" : "") + std::string(written);
      if (base == 8) {
        // Octal only misleads where the digits read as decimal would give another number.
        double decimal = 0;
        const auto digits = written.substr(0, written.find_first_not_of("0123456789"));
        std::from_chars(digits.data(), digits.data() + digits.size(), decimal);
        // The written digits carry no sign, hence the absolute value. 010 reads as 8 but looks
        // like 10 and is noted; 07 is 7 either way and is not.
        if (decimal != std::fabs(value)) note(source_note_kind::octal, shown, value);
      }
      // Short decimal numbers skip the costlier test. Numbers in another base always take it, as
      // their written digits do not show how many decimal digits the value needs.
      if ((base != 10 && base != 0) || !six_digits_or_fewer(written)) {
        if (!file_keeps(value) && std::isfinite(value)) {
          note(source_note_kind::rounded, shown, value);
        }
      }
    }
  }
  // Elements still open when the scan stops reach to the last element found.
  for (const open_element& e : open) {
    elements_[e.number].after = static_cast<std::uint32_t>(elements_.size());
  }
  notes_.insert(notes_.end(), end_notes.begin(), end_notes.end());
  // The sort must be stable: notes of one element keep their scan order, with the end tag notes,
  // appended last, still behind them. It also brings a note made after an element's children back
  // in front of theirs.
  std::stable_sort(notes_.begin(), notes_.end(), [](const source_note& a, const source_note& b) {
    return a.element < b.element;
  });
}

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
  // The walk cannot go back, so an earlier line means starting over.
  if (number < line_) {
    line_ = 1;
    start_ = 0;
    end_ = unknown;
  }
  while (line_ < number) {
    const std::size_t end = line_end();
    // A line that ends at the text's end has no feed, so no line follows it.
    if (end == text_.size()) return {};
    start_ = end + 1;
    end_ = unknown;
    ++line_;
  }
  std::size_t end = line_end();
  // Drops the carriage return of a CRLF ending. The first test keeps an empty line from looking at
  // the byte before its start.
  if (end > start_ && text_[end - 1] == '\r') --end;
  return text_.substr(start_, end - start_);
}

}  // namespace tavex::tool
