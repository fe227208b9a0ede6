#include "model_walk.hpp"

#include <unordered_set>
#include <utility>
#include <vector>

#include "property.hpp"

namespace tavex::frontend {

std::string path_with_property(const std::string& path, const std::string& property) {
  return path.empty() ? property : path + "." + property;
}

std::string path_with_index(const std::string& path, std::size_t index) {
  return path + "[" + std::to_string(index) + "]";
}

namespace {

// One object on the way down: where in its properties the walk is, and in the list it is
// walking.
struct Level {
  vornel::Ref object;
  vornel::Ref twin;  // empty when the twin has no object of the same class here
  std::string path;
  const std::vector<property_info>* properties;
  std::size_t next = 0;  // the property to visit next
  std::string list_path;
  std::vector<vornel::Ref> list, twins;
  std::size_t element = 0;  // the element of the list to visit next
};

// The value of an object or list property; empty when it cannot be read.
vornel::Value read(const vornel::Ref& object, const std::string& name) {
  try {
    return vornel::get(object, name);
  } catch (const vornel::Error&) {
    return vornel::Value();
  }
}

vornel::Ref handle_of(const vornel::Value& value) {
  return value.kind() == vornel::ValueKind::handle ? value.as_handle() : vornel::Ref();
}

std::vector<vornel::Ref> handles_of(const vornel::Value& value) {
  return value.kind() == vornel::ValueKind::handles ? value.as_handles()
                                                    : std::vector<vornel::Ref>();
}

}  // namespace

void walk_values(const vornel::Ref& start, const vornel::Ref& twin, const value_visit& value) {
  // The model objects met (a handle's getObject()): handles made on the walk go again, and a
  // later one may take the address of one gone, but the objects stay.
  std::unordered_set<const void*> owned;
  // An explicit stack: models may nest deeper than the call stack would allow.
  std::vector<Level> levels;
  const auto enter = [&](vornel::Ref object, vornel::Ref twin_object, std::string path) {
    if (!object || !owned.insert(object.get()->getObject()).second) return;
    if (twin_object && twin_object.class_of() != object.class_of()) twin_object = vornel::Ref();
    const std::vector<property_info>* properties = &properties_of(object.class_of());
    levels.push_back(Level{
        std::move(object), std::move(twin_object), std::move(path), properties, 0, "", {}, {}, 0});
  };
  enter(start, twin, "");
  while (!levels.empty()) {
    Level& at = levels.back();
    if (at.element < at.list.size()) {
      const std::size_t i = at.element++;
      std::string path = path_with_index(at.list_path, i);
      if (owned_by(at.list[i], at.object)) {
        enter(at.list[i], i < at.twins.size() ? at.twins[i] : vornel::Ref(), std::move(path));
      }
      continue;
    }
    if (at.next == at.properties->size()) {
      levels.pop_back();
      continue;
    }
    const property_info& property = (*at.properties)[at.next++];
    const std::string& name = property.name;
    // A property of a kind the front ends do not know is passed on as a value too.
    switch (property.kind.value_or(field_kind::text)) {
      default:
        if (value) value(at.path, name, at.object, at.twin);
        break;
      case field_kind::object:
      case field_kind::reference: {
        vornel::Ref child = handle_of(read(at.object, name));
        if (!child) break;
        if (!owned_by(child, at.object)) break;
        std::string path = path_with_property(at.path, name);
        vornel::Ref twin_child = at.twin ? handle_of(read(at.twin, name)) : vornel::Ref();
        enter(std::move(child), std::move(twin_child), std::move(path));
        break;
      }
      case field_kind::list:
        at.list = handles_of(read(at.object, name));
        at.twins = at.twin ? handles_of(read(at.twin, name)) : std::vector<vornel::Ref>();
        at.list_path = path_with_property(at.path, name);
        at.element = 0;
        break;
    }
  }
}

}  // namespace tavex::frontend
