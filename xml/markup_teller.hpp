// What the markup a scan skips holds, told to a read observer as the scanner passes over
// it: comments, processing instructions, the DOCTYPE line, and how the text's lines end. A
// document read and written again keeps none of it but the DOCTYPE line, which the writer
// writes again in its own form.
#pragma once

#include <cstdint>
#include <string_view>

#include "xml/read_observer.hpp"
#include "xml/scanner.hpp"

namespace tavex {

class markup_teller final : public skipped_markup_listener {
 public:
  markup_teller(read_observer& observer, read_event_kinds kinds)
      : observer_(observer), kinds_(kinds) {}

  // Whether an observer of these kinds is told anything by a teller.
  static bool tells_any(read_event_kinds kinds) {
    return (kinds &
            (kind_bit(read_event_kind::comment) | kind_bit(read_event_kind::instruction) |
             kind_bit(read_event_kind::doctype_line) | kind_bit(read_event_kind::line_ends))) != 0;
  }
  // The root element's start tag has been read: an XML declaration or DOCTYPE line from
  // here on is no longer the document's.
  void root_reached() { before_root_ = false; }

  void skipped_markup(std::string_view text, std::int64_t line, std::int64_t column) override;
  void first_line_end(bool crlf) override;

 private:
  // One piece of markup at the start of `text`; the bytes it takes.
  std::size_t piece(std::string_view text, std::int64_t line, std::int64_t column);
  bool wants(read_event_kind kind) const { return (kinds_ & kind_bit(kind)) != 0; }

  read_observer& observer_;
  read_event_kinds kinds_;
  bool before_root_ = true;
  bool doctype_seen_ = false;
};

}  // namespace tavex
