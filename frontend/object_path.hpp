// Paths to the parts of a document, from its root object: property names joined by ".",
// list elements chosen by index (from 0, or counted back from the end: -1 is the last) or
// by name, e.g.
//   subsystem.bodies[2].mass
//   subsystem.bodies["link1"].frames[0].position
//   subsystem.joints[-1].base.connection
// A path may pass through a reference (a joint side's connection) to the object it names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "property.hpp"
#include "runtime/runtime.hpp"

namespace tavex::frontend {

struct path_selector {
  bool by_name = false;
  std::size_t index = 0;
  std::string name;
  bool from_end = false;  // index counts back from the list's end: [-1] has index 1
};

// The position in a list of `count` elements that a selector by index chooses, or nothing
// when the list has no such element.
std::optional<std::size_t> index_position(const path_selector& selector, std::size_t count);

struct path_step {
  std::string property;
  std::vector<path_selector> selectors;
};

// The steps of a path; usage_error when the text is not a path.
std::vector<path_step> parse_path(std::string_view text);

// What a path names in a document.
struct path_target {
  vornel::Ref owner;       // the object whose property the last step names
  property_info property;  // that property
  bool element = false;    // the path ends by choosing an element of a list
  vornel::Value value;     // the property's value, or the chosen element (a handle)
  // The path up to the first property on the way that the host keeps alone (never written
  // to a file), or empty when every one is stored.
  std::string host_only;
};

// Follows a path from root; failure, saying which step fails and why, when it names
// nothing in the document.
path_target resolve_path(const vornel::Ref& root, std::string_view text);

// The element of a list that a name chooses, as a path chooses it: the one element of that
// name. Where no element or more than one has the name, why says so as the front ends report
// it, naming the list as `where` and each element of the name by its position counted from
// `first` (0 as paths and Python count, 1 as Octave does).
struct named_element {
  enum class outcome { one, none, several };
  outcome found = outcome::none;
  std::size_t position = 0;  // of the one element
  std::string why;           // for none and several
};
named_element element_named(const std::vector<vornel::Ref>& elements, std::string_view name,
                            std::string_view where, std::size_t first = 0);

// A list element's selector as written in a path: [2], [-1] or ["link1"].
std::string selector_text(const path_selector& selector);

// PATH=VALUE, split at the first '=' outside a quoted name of the path; nothing when the
// operand has no such '='.
struct path_assignment {
  std::string path;
  std::string value;
};
std::optional<path_assignment> split_assignment(std::string_view operand);

}  // namespace tavex::frontend
