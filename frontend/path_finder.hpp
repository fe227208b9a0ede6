// The path of an object in a document, found by climbing the handle tree from the object
// to the root: each handle sits below its parent's. What it learns of a parent (where each
// of its parts sits) is kept, so that paths to many objects cost one look at each parent.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runtime/runtime.hpp"

namespace tavex::frontend {

enum class path_style {
  names,    // a list element by its name when that is unique in its list, else by index
  indices,  // every list element by index
};

class path_finder {
 public:
  explicit path_finder(vornel::Ref root) : root_(std::move(root)) {}

  // The path from the root to object ("" for the root itself), or nothing when the object
  // does not belong to the root's tree.
  std::optional<std::string> path_of(const vornel::Ref& object, path_style style);

 private:
  struct step {
    std::string by_name;
    std::string by_index;
  };
  struct parts {
    std::map<const KDInterface*, step> steps;
    std::vector<vornel::Ref> kept;  // the parts' handles stay, and with them their identity
  };
  const parts& parts_of(const vornel::Ref& parent);

  vornel::Ref root_;
  std::map<const KDInterface*, parts> known_;
};

}  // namespace tavex::frontend
