// Paths to the parts of a document, from its root object: property names joined by ".",
// list elements chosen by index (from 0, or counted back from the end: -1 is the last) or
// by name, e.g.
//   subsystem.bodies[2].mass
//   subsystem.bodies["link1"].frames[0].position
//   subsystem.joints[-1].base.connection
// [*] chooses every element of a list, and a step ** stands for the object it starts from
// and every subsystem nested in it at any depth, so that one path names many places:
//   subsystem.bodies[*].mass
//   subsystem.**.bodies[*].mass
// A path may pass through a reference (a joint side's connection) to the object it names.
#pragma once

#include <map>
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
  bool every = false;     // [*]: every element of the list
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

// One place a path names, with the path that names it alone: a path with [*] names each
// element by its name where that is unique in its list, else by its index.
struct path_match {
  std::string path;
  path_target target;
};

// Follows paths from one root. The lists on the way, and each list's index of names, are
// looked up once and kept, so that a thousand paths into one list of thousands cost a
// thousand steps, not a thousand walks of the list. An edit that may add, remove or replace
// objects, or rename one, makes what is kept stale: call forget() after it. Values are never
// kept: each path reads the value it ends on afresh.
class path_resolver {
 public:
  explicit path_resolver(vornel::Ref root) : root_(std::move(root)) {}

  // What one path names; failure, saying which step fails and why, when it names nothing
  // in the document, and when it holds [*].
  path_target resolve(std::string_view text);
  // Every place a path names, in document order; failure as resolve's, and when [*]
  // finds no element anywhere on the way.
  std::vector<path_match> resolve_all(std::string_view text);

  void forget() { lists_.clear(); }

 private:
  struct list_entry {
    vornel::Ref owner;  // kept, and with it the identity of the key
    std::vector<vornel::Ref> elements;
    bool named = false;  // names is built, at the first choice by name
    std::map<std::string, std::vector<std::size_t>, std::less<>> names;
  };
  struct walk;
  struct partial;
  list_entry& list_of(const vornel::Ref& owner, const std::string& property);
  const std::vector<std::size_t>& positions_named(list_entry& list, const std::string& name);
  // Where ** leads from `from`: there, and to every subsystem nested in it at any depth.
  void nested(partial from, std::vector<partial>& next);
  // Takes step s from where `from` stands, adding each place it leads to to `next`.
  void advance(walk& w, std::size_t s, partial from, std::vector<partial>& next);

  vornel::Ref root_;
  std::map<std::pair<const KDInterface*, std::string>, list_entry> lists_;
};

// Follows a path from root, as a path_resolver of its own does.
path_target resolve_path(const vornel::Ref& root, std::string_view text);

// Whether a path holds [*] or ** and so may name many places.
bool has_wildcard(const std::vector<path_step>& steps);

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

// A list element's selector as written in a path: [2], [-1], ["link1"] or [*].
std::string selector_text(const path_selector& selector);

// PATH=VALUE, split at the first '=' outside a quoted name of the path; nothing when the
// operand has no such '='.
struct path_assignment {
  std::string path;
  std::string value;
};
std::optional<path_assignment> split_assignment(std::string_view operand);

}  // namespace tavex::frontend
