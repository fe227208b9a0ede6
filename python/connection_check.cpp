#include "connection_check.hpp"

#include <optional>

#include "frontend/connection_check.hpp"
#include "frontend/model_walk.hpp"
#include "frontend/path_finder.hpp"
#include "frontend/property.hpp"

namespace tavex_python {

namespace {

using tavex::frontend::path_finder;
using tavex::frontend::path_style;
using tavex::frontend::property_info;

// Where a target that left the document was: its handle still sits below the one of the
// object that owned it, unless it has never been placed anywhere.
std::string former_place(path_finder& paths, const vornel::Ref& target) {
  const vornel::Ref owner = vornel::above(target);
  const std::optional<std::string> owner_path =
      owner ? paths.path_of(owner, path_style::indices) : std::nullopt;
  if (!owner_path) return "";
  // The owner's one property that takes objects of the target's class names the place;
  // when it has several, the owner alone does.
  std::string place;
  int fitting = 0;
  for (const property_info& property : tavex::frontend::properties_of(owner.class_of())) {
    if (tavex::frontend::holds_one_object(property) && property.object_class != nullptr &&
        vornel::is_a(target, property.object_class)) {
      place = tavex::frontend::path_with_property(*owner_path, property.name);
      ++fitting;
    }
  }
  if (fitting == 1) return " (once at " + place + ")";
  return " (once below " + (owner_path->empty() ? std::string("the root") : *owner_path) + ")";
}

}  // namespace

std::vector<LostReference> lost_references(const vornel::Ref& root) {
  std::vector<LostReference> lost;
  path_finder paths(root);
  for (const tavex::frontend::outside_reference& r : tavex::frontend::references_outside(root)) {
    lost.push_back(
        {r.path, tavex::frontend::object_text(r.target) + former_place(paths, r.target)});
  }
  return lost;
}

}  // namespace tavex_python
