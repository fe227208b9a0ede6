#include "list_removal.hpp"

#include <unordered_map>

#include "failure.hpp"
#include "object_path.hpp"
#include "object_walk.hpp"
#include "path_finder.hpp"
#include "property.hpp"

namespace tavex::frontend {

using vornel::Ref;
using vornel::Value;
using vornel::ValueKind;

namespace {

// The element of the list an object is in, or nothing: the object, or the one above it,
// that sits right below the list's owner, when it is one of the list's elements.
std::optional<std::size_t> element_holding(
    Ref object, const Ref& owner,
    const std::unordered_map<const KDInterface*, std::size_t>& elements) {
  while (object) {
    Ref above = vornel::above(object);
    if (above == owner) {
      auto it = elements.find(object.get());
      if (it == elements.end()) return std::nullopt;
      return it->second;
    }
    object = std::move(above);
  }
  return std::nullopt;
}

}  // namespace

// The host takes no empty connection, so the side is replaced by a new one with the same
// texts and numbers and no connection.
void disconnect(const Ref& side) {
  const Ref owner = vornel::above(side);
  for (const property_info& property : properties_of(owner.class_of())) {
    if (!holds_one_object(property)) continue;
    const Value held = vornel::get(owner, property.name);
    if (held.kind() != ValueKind::handle || !(held.as_handle() == side)) continue;
    const Ref fresh = vornel::create(side.class_of());
    for (const property_info& part : properties_of(side.class_of())) {
      if (part.kind == field_kind::text || part.kind == field_kind::real ||
          part.kind == field_kind::reals) {
        vornel::set(fresh, part.name, vornel::get(side, part.name));
      }
    }
    vornel::set(owner, property.name, Value::from_handle(fresh));
    return;
  }
  throw failure("a joint side is held by no property of its owner");
}

list_removal::list_removal(const Ref& root, const Ref& owner, std::string list,
                           std::vector<std::size_t> removed)
    : owner_(owner), list_(std::move(list)) {
  elements_ = vornel::get(owner_, list_).as_handles();
  removed_.assign(elements_.size(), false);
  for (std::size_t i : removed) {
    if (i >= elements_.size()) throw failure("the list has no element " + std::to_string(i));
    removed_[i] = true;
  }

  // Every joint side in or into the list is noted by its place relative to the list, to be
  // found again among the copies.
  path_finder paths(root);
  std::unordered_map<const KDInterface*, std::size_t> element_index;
  for (std::size_t i = 0; i < elements_.size(); ++i) element_index.emplace(elements_[i].get(), i);
  auto place_of = [&](const Ref& object) {
    place at;
    at.element = element_holding(object, owner_, element_index);
    if (!at.element) {
      at.outside = object;
      return at;
    }
    const std::string element_path = *paths.path_of(elements_[*at.element], path_style::indices);
    const std::string full = *paths.path_of(object, path_style::indices);
    at.inside = full.size() > element_path.size() ? full.substr(element_path.size() + 1) : "";
    return at;
  };
  walk_owned(root, [&](const Ref& object) {
    for (held_reference& reference : references_of(object)) {
      place side = place_of(object);
      if (is_removed(side.element)) return;  // goes with the element
      place to = place_of(reference.target);
      if (!side.element && !to.element) continue;  // neither copied nor pointing into the list
      const bool into_removed = is_removed(to.element);
      if (into_removed) cut_.push_back(*paths.path_of(object, path_style::names));
      noted_.push_back(
          {std::move(side), std::move(reference.property), std::move(to), into_removed});
    }
  });
}

bool list_removal::is_removed(const std::optional<std::size_t>& element) const {
  return element && removed_[*element];
}

// The place once the elements removed are gone: the elements after them move up.
list_removal::place list_removal::moved(place at) const {
  if (!at.element) return at;
  std::size_t before = 0;
  for (std::size_t i = 0; i < *at.element; ++i) before += removed_[i] ? 1 : 0;
  *at.element -= before;
  return at;
}

void list_removal::apply(const std::function<void(const Ref& element)>& before_setting,
                         const std::vector<Ref>& appended) {
  std::vector<Ref> kept;
  for (std::size_t i = 0; i < elements_.size(); ++i) {
    if (before_setting) before_setting(elements_[i]);
    if (!removed_[i]) kept.push_back(elements_[i]);
  }
  kept.insert(kept.end(), appended.begin(), appended.end());
  try {
    vornel::set(owner_, list_, Value::from_handles(kept));
  } catch (const vornel::Error& e) {
    throw failure(e.what());
  }
  const std::vector<Ref> copies = vornel::get(owner_, list_).as_handles();
  auto find = [&](const place& at) -> Ref {
    if (!at.element) return at.outside;
    const Ref& element = copies[*at.element];
    if (at.inside.empty()) return element;
    const path_target target = resolve_path(element, at.inside);
    return target.value.kind() == ValueKind::handle ? target.value.as_handle() : Ref();
  };
  for (const noted_side& n : noted_) {
    const Ref side = find(moved(n.side));
    if (!side) throw failure("a joint side was not found again after the removal");
    try {
      if (n.cut) {
        disconnect(side);
      } else {
        vornel::set(side, n.property, Value::from_handle(find(moved(n.connection))));
      }
    } catch (const vornel::Error& e) {
      throw failure(e.what());
    }
  }
}

}  // namespace tavex::frontend
