// Owned children found through the model's own property tables.
#include "host/model_tree.hpp"

#include <utility>

#include "model/class_table.hpp"

namespace tavex {

// Turns the model's property tables into a generic walk, so the checks need no knowledge of a
// class's fields. owned_children reads an object's rows from its own class up through its
// superclasses, and owned_depth calls it with an explicit stack, so a deep tree costs heap memory
// rather than call stack. is_self_or_ancestor goes the other way, along the parent links.
void owned_children(tavex_base* owner, std::vector<tavex_base*>& children) {
  children.clear();
  for (const class_description* cls = find_model_class(owner->element_name()); cls != nullptr;
       cls = find_model_class(cls->superclass)) {
    for (const property_row& row : cls->properties) {
      if (row.kind == property_kind::object && row.object != nullptr) {
        tavex_base* child = row.object(owner, access_mode::get, nullptr);
        if (child != nullptr && child->parent == owner) children.push_back(child);
      } else if (row.kind == property_kind::list && row.list != nullptr) {
        auto end = row.list(owner, list_end, nullptr);
        for (auto it = row.list(owner, list_begin, nullptr); it != end; ++it) {
          if (*it != nullptr && (*it)->parent == owner) children.push_back(*it);
        }
      }
    }
  }
}

std::size_t owned_depth(tavex_base* root, std::size_t limit) {
  if (root == nullptr) return 0;
  std::size_t deepest = 0;
  std::vector<std::pair<tavex_base*, std::size_t>> pending{{root, 1}};
  std::vector<tavex_base*> children;
  while (!pending.empty()) {
    auto [object, depth] = pending.back();
    pending.pop_back();
    if (depth > deepest) deepest = depth;
    // Children lie one level below the object just popped, so deepest grows by at most one per
    // step and ends at limit + 1 at the most: with limit 2, a chain of five objects gives 3.
    if (deepest > limit) break;
    owned_children(object, children);
    for (tavex_base* child : children) pending.emplace_back(child, depth + 1);
  }
  return deepest;
}

bool is_self_or_ancestor(const tavex_base* candidate, const tavex_base* object) {
  for (const tavex_base* o = object; o != nullptr; o = o->parent) {
    if (o == candidate) return true;
  }
  return false;
}

}  // namespace tavex
