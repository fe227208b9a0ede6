/*
 * Builds the dotted path of an object by climbing from it to the root and asking at each parent
 * which step leads down to the child. A parent's steps are worked out once, in both path styles,
 * and kept for later calls. The finder holds on to the handles it has seen, because its maps are
 * keyed by their addresses.
 */
#include "path_finder.hpp"

#include "object_path.hpp"
#include "property.hpp"

namespace tavex::frontend {

using vornel::Ref;
using vornel::Value;
using vornel::ValueKind;

const path_finder::parts& path_finder::parts_of(const Ref& parent) {
  auto known = known_.find(parent.get());
  if (known != known_.end()) return known->second;
  parts found;
  // The parent is kept as well, since its address is the key in known_ and must not pass to
  // another handle.
  found.kept.push_back(parent);
  for (const property_info& property : properties_of(parent.class_of())) {
    if (!holds_one_object(property) && property.kind != field_kind::list) {
      continue;
    }
    const Value value = vornel::get(parent, property.name);
    if (value.kind() == ValueKind::handle && value.as_handle()) {
      found.steps.emplace(value.as_handle().get(), step{property.name, property.name});
      found.kept.push_back(value.as_handle());
      continue;
    }
    if (value.kind() != ValueKind::handles) continue;
    const std::vector<Ref>& elements = value.as_handles();
    // Names are counted over the whole list before a selector is chosen. For elements named a, b,
    // b, the first is selected by name and the others by indices 1 and 2; an unnamed element also
    // goes by index.
    std::map<std::string, int> name_count;
    std::vector<std::string> names;
    for (const Ref& element : elements) {
      names.push_back(name_of(element));
      ++name_count[names.back()];
    }
    for (std::size_t i = 0; i < elements.size(); ++i) {
      path_selector selector;
      selector.index = i;
      const std::string by_index = property.name + selector_text(selector);
      if (!names[i].empty() && name_count[names[i]] == 1) {
        selector.by_name = true;
        selector.name = names[i];
      }
      // An object held twice by one parent keeps its first place.
      found.steps.emplace(elements[i].get(),
                          step{property.name + selector_text(selector), by_index});
      found.kept.push_back(elements[i]);
    }
  }
  // Map entries stay where they are when others are added, so path_of can hold pointers into one
  // parent's steps while it looks at the next.
  return known_.emplace(parent.get(), std::move(found)).first->second;
}

std::optional<std::string> path_finder::path_of(const Ref& object, path_style style) {
  std::vector<const std::string*> steps;
  Ref current = object;
  while (current && !(current == root_)) {
    Ref parent = vornel::above(current);
    if (!parent) return std::nullopt;
    const parts& found = parts_of(parent);
    auto it = found.steps.find(current.get());
    if (it == found.steps.end()) return std::nullopt;
    steps.push_back(style == path_style::names ? &it->second.by_name : &it->second.by_index);
    current = parent;
  }
  // Reached with an empty handle just when the caller passed one; a climb that runs out of parents
  // has returned above.
  if (!current) return std::nullopt;
  std::string path;
  // The steps were gathered from the object upwards, so they are joined backwards: c, then b,
  // gives b.c.
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    if (!path.empty()) path += '.';
    path += **it;
  }
  return path;
}

}  // namespace tavex::frontend
