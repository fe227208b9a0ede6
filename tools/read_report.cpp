/*
 * Words the findings of a read for messages and sums up the unread ones in a single warning.
 * report_unread takes the total from the report and walks the findings only to name a few of them
 * through finding_place.
 */
#include "tools/read_report.hpp"

#include "tools/failure.hpp"

namespace tavex::tool {

std::string finding_place(const read_finding& f) {
  if (f.kind == read_event_kind::unread_attribute) {
    return "the attribute " + f.name + " of <" + f.detail + "> on line " + std::to_string(f.line);
  }
  if (f.kind == read_event_kind::unread_element) {
    return "<" + f.name + "> in " + (f.path.empty() ? std::string("the root object") : f.path);
  }
  // A leaf "mass" under path "subsystem.bodies[0]" becomes "subsystem.bodies[0].mass".
  return f.path.empty() ? f.name : f.path + "." + f.name;
}

void report_unread(const read_report& report, const std::string& input,
                   const std::string& written) {
  const std::size_t count = report.found.unread;
  if (count == 0) return;
  std::string named;
  std::size_t shown = 0;
  for (const read_finding& f : report.found.findings) {
    if (!is_unread(f.kind) || shown == unread_places_named) continue;
    named += (shown++ == 0 ? "" : ", ") + finding_place(f);
    if (f.kind == read_event_kind::unread_values) {
      named += " (" + f.detail + (f.detail == "1" ? " more value)" : " more values)");
    }
  }
  // The total can exceed the places named: with five unread parts and three named, the list ends
  // in ", ...".
  if (count > shown) named += ", ...";
  print_warning(written + " no longer has " + count_text(count, "part", "parts") + " of " + input +
                " that the model does not read (elements, attributes, values): " + named +
                "; 'tavex check' names each");
}

}  // namespace tavex::tool
