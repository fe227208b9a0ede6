// Walking a model through the host runtime.
#include "model_walk.hpp"

#include <unordered_map>
#include <utility>

namespace tavex_octave {

// A property without a data type counts as a plain value.
PropertyKind kind_of(const KDPropInfo* property) {
  const KDDataType* type = property->getDataType();
  if (type != nullptr && type->kind() == KDTypeKind::interface) return PropertyKind::object;
  if (type != nullptr && type->kind() == KDTypeKind::interface_vector) return PropertyKind::list;
  return PropertyKind::value;
}

// Compares handle addresses; an empty child is never owned.
bool owns(const vornel::Ref& object, const vornel::Ref& child) {
  return child && child.get()->above() == object.get();
}

// The start object has the empty path, so its properties get no leading dot: "subsystem", then
// "subsystem.bodies".
std::string path_step(const std::string& path, const std::string& property) {
  return path.empty() ? property : path + "." + property;
}

std::string path_index(const std::string& path, std::size_t index) {
  return path + "[" + std::to_string(index) + "]";
}

namespace {

struct Property {
  std::string name;
  PropertyKind kind;
};

// One object on the way down: where in its properties the walk is, and in the list it is
// walking.
struct Level {
  vornel::Ref object;
  vornel::Ref twin;  // empty when the twin has no object of the same class here
  std::string path;
  // Points into the cache of properties_of, which never drops an entry.
  const std::vector<Property>* properties;
  std::size_t next = 0;  // the property to visit next
  std::string list_path;
  std::vector<vornel::Ref> list, twins;
  std::size_t element = 0;  // the element of the list to visit next
};

vornel::Ref handle_of(const vornel::Value& value) {
  return value.kind() == vornel::ValueKind::handle ? value.as_handle() : vornel::Ref();
}

std::vector<vornel::Ref> handles_of(const vornel::Value& value) {
  return value.kind() == vornel::ValueKind::handles ? value.as_handles()
                                                    : std::vector<vornel::Ref>();
}

// A class's properties with their kinds, found once per class: a walk meets each class
// many times.
const std::vector<Property>& properties_of(const KDClass* cls) {
  // References to the map's elements stay valid when it grows, so levels may keep pointers to
  // these lists while further classes are added.
  static auto* known = new std::unordered_map<const KDClass*, std::vector<Property>>;
  auto it = known->find(cls);
  if (it != known->end()) return it->second;
  std::vector<Property> list;
  for (const KDPropInfo* property : vornel::all_properties(cls)) {
    list.push_back(Property{property->getName(), kind_of(property)});
  }
  return known->emplace(cls, std::move(list)).first->second;
}

}  // namespace

// Each turn of the loop moves the top level one step: the next element of its current list, else
// its next property, else the level is popped. An owned child is pushed and walked to its end
// before its parent goes on, which gives the depth-first order.
WalkResult walk(const vornel::Ref& start, const vornel::Ref& twin, const ValueVisit& value) {
  WalkResult result;
  // An explicit stack: models may nest deeper than the call stack would allow.
  std::vector<Level> levels;
  const auto enter = [&](vornel::Ref object, vornel::Ref twin_object, std::string path) {
    // The insert is also the visited check: an object met a second time is not entered again, so
    // the walk ends even if objects lead back to each other.
    if (!object || !result.owned.insert(object.get()->getObject()).second) return;
    // A twin of another class has other properties, so it is dropped, and everything below is
    // walked without one.
    if (twin_object && twin_object.class_of() != object.class_of()) twin_object = vornel::Ref();
    const std::vector<Property>* properties = &properties_of(object.class_of());
    levels.push_back(Level{
        std::move(object), std::move(twin_object), std::move(path), properties, 0, "", {}, {}, 0});
  };
  enter(start, twin, "");
  while (!levels.empty()) {
    // This reference dies when enter pushes a level, as the vector may move its elements. The
    // counters are therefore advanced before enter is called, and the level is not used after it.
    Level& at = levels.back();
    if (at.element < at.list.size()) {
      const std::size_t i = at.element++;
      std::string path = path_index(at.list_path, i);
      if (!owns(at.object, at.list[i])) {
        result.references.push_back(Reference{std::move(path), at.list[i]});
      } else {
        // With three elements here and two in the twin, element 2 gets an empty twin.
        enter(at.list[i], i < at.twins.size() ? at.twins[i] : vornel::Ref(), std::move(path));
      }
      continue;
    }
    // Reached only when the current list is used up, so a list in the last property is still
    // walked whole.
    if (at.next == at.properties->size()) {
      levels.pop_back();
      continue;
    }
    const Property& property = (*at.properties)[at.next++];
    const std::string& name = property.name;
    switch (property.kind) {
      case PropertyKind::value:
        if (value) value(at.path, name, at.object, at.twin);
        break;
      case PropertyKind::object: {
        vornel::Ref child = handle_of(vornel::get(at.object, name));
        if (!child) break;
        std::string path = path_step(at.path, name);
        // A target that is not owned is recorded but not entered; its own owner leads to it, if
        // the walk gets there.
        if (!owns(at.object, child)) {
          result.references.push_back(Reference{std::move(path), std::move(child)});
          break;
        }
        vornel::Ref twin_child = at.twin ? handle_of(vornel::get(at.twin, name)) : vornel::Ref();
        enter(std::move(child), std::move(twin_child), std::move(path));
        break;
      }
      case PropertyKind::list:
        // Only loads the list; the following turns take its elements one by one before the next
        // property. An empty list is passed over at once.
        at.list = handles_of(vornel::get(at.object, name));
        at.twins = at.twin ? handles_of(vornel::get(at.twin, name)) : std::vector<vornel::Ref>();
        at.list_path = path_step(at.path, name);
        at.element = 0;
        break;
    }
  }
  return result;
}

// Needs a finished walk, since a reference may be met before its target: a joint side can point to
// a frame that is visited later. Targets are matched by model object, not by handle.
std::vector<Reference> outside_references(const WalkResult& walked) {
  std::vector<Reference> outside;
  for (const Reference& reference : walked.references) {
    if (walked.owned.count(reference.target.get()->getObject()) == 0) {
      outside.push_back(reference);
    }
  }
  return outside;
}

}  // namespace tavex_octave
