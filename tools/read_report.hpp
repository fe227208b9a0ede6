// What the module's reader told of a read (read_observer.hpp): content it passed over,
// literals their numbers do not hold, connections it undid. Commands that write a document
// again say what the written file no longer has; `check` reports the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/runtime.hpp"
#include "xml/read_observer.hpp"

namespace tavex::tool {

struct read_finding {
  read_event_kind kind = read_event_kind::unread_element;
  std::int64_t line = 0, column = 0;
  std::string path, name, detail;
};

// A side whose connection the reader undid, with its target's path when read.
struct dropped_connection {
  vornel::Ref side;
  std::string path;    // the side's path when read
  std::string target;  // the path of what it was connected to
};

struct read_report {
  std::vector<read_finding> findings;
  std::vector<dropped_connection> dropped;
  // The findings of content the written file will not have: elements, attributes and
  // values the model does not read.
  std::size_t unread_count() const;
};

// While alive, the reads of this thread tell `into` what they find.
class read_listening {
 public:
  explicit read_listening(read_report& into);
  read_listening(const read_listening&) = delete;
  read_listening& operator=(const read_listening&) = delete;
  ~read_listening();
};

// Finds the sides of `report`'s dropped connections below root (the root of the document
// the report is about, just read).
void find_dropped_sides(const vornel::Ref& root, read_report& report);

// Where a finding is, for messages: an element by its name and the path of what holds it,
// a leaf by its path, an attribute by its line.
std::string finding_place(const read_finding& finding);

// Says on standard error, once, how much of what was read from `input` (its shown name)
// the written file does not have, naming the first few places.
void report_unread(const read_report& report, const std::string& input, const std::string& written);

}  // namespace tavex::tool
