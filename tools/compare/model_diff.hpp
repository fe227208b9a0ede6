// Two models compared as object trees: the differences `tavex diff` shows, and the matching
// of list elements that both the comparison and the merge of models rest on.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frontend/path_finder.hpp"
#include "runtime/runtime.hpp"

namespace tavex::tool {

struct difference {
  std::string path;
  const char* change;  // "changed", "added", "removed"
  std::optional<std::string> before, after;
};

// A value as the file writes it: reals with six significant digits, so that two reals are
// the same when the file cannot tell them apart. Nothing for a value that is not a text or
// numbers.
std::optional<std::string> written_value(const vornel::Value& value);

// A path and one more property step.
std::string joined_path(const std::string& path, const std::string& step);

// How the elements of two lists correspond: by name where the name is unique in both lists,
// the unnamed and the twice named in the order they come.
struct element_match {
  std::vector<std::pair<std::size_t, std::size_t>> pairs;  // (in a, in b), in a's order
  std::vector<std::size_t> only_a, only_b;                 // removed, added
  std::vector<std::string> names_a, names_b;
  std::vector<bool> unique_a, unique_b;  // chosen by their names
};
element_match match_elements(const std::vector<vornel::Ref>& a, const std::vector<vornel::Ref>& b);

// An element's step in a path, after the list's name: ["name"] where the match chooses it
// by name, [index] otherwise.
std::string element_step(const std::vector<std::string>& names, const std::vector<bool>& unique,
                         std::size_t index);

// The differences between object a in the document below root_a and object b in the one
// below root_b, in the order of a walk of a: paths from a and b, and the objects a joint
// side refers to by their paths in their documents.
std::vector<difference> model_differences(const vornel::Ref& root_a, const vornel::Ref& a,
                                          const vornel::Ref& root_b, const vornel::Ref& b);

}  // namespace tavex::tool
