// What the module's reader told of a read, as the commands use it: those that write a
// document again say what the written file no longer has, and refuse to write sides the
// reader left unconnected; `check` reports the rest.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "front_end_layer.hpp"
#include "frontend/read_findings.hpp"

namespace tavex::tool {

struct read_report {
  std::vector<read_finding> findings;
  std::vector<dropped_connection> dropped;
  // The findings of content the written file will not have: elements, attributes and
  // values the model does not read.
  std::size_t unread_count() const;
};

// Where a finding is, for messages: an element by its name and the path of what holds it,
// a leaf by its path, an attribute by its line.
std::string finding_place(const read_finding& finding);

// Says on standard error, once, how much of what was read from `input` (its shown name)
// the written file does not have, naming the first few places.
void report_unread(const read_report& report, const std::string& input, const std::string& written);

}  // namespace tavex::tool
