// What the module's reader told of a read, as the commands use it: those that write a
// document again say what the written file no longer has, and refuse to write sides the
// reader left unconnected; `check` reports the rest.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "frontend/read_findings.hpp"
#include "tools/front_end_layer.hpp"

namespace tavex::tool {

// A rewrite names the first few places of what it does not keep; check has its linter's own
// findings of them.
struct read_report {
  explicit read_report(std::size_t unread_kept, read_event_kinds kinds = model_findings)
      : found(unread_kept, kinds) {}
  read_findings found;
  std::vector<dropped_connection> dropped;
};
// How many places a rewrite's warning names.
inline constexpr std::size_t unread_places_named = 3;

// Where a finding is, for messages: an element by its name and the path of what holds it,
// a leaf by its path, an attribute by its line.
std::string finding_place(const read_finding& finding);

// Says on standard error, once, how much of what was read from `input` (its shown name)
// the written file does not have, naming the first few places.
void report_unread(const read_report& report, const std::string& input, const std::string& written);

}  // namespace tavex::tool
