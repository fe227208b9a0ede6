// Walking a model through the host runtime.
#include "model_walk.hpp"

#include <unordered_map>
#include <utility>

namespace tavex_octave {

PropertyKind kind_of(const KDPropInfo* property) {
  const KDDataType* type = property->getDataType();
  if (type != nullptr && type->kind() == KDTypeKind::interface) return PropertyKind::object;
  if (type != nullptr && type->kind() == KDTypeKind::interface_vector) return PropertyKind::list;
  return PropertyKind::value;
}

bool owns(const vornel::Ref& object, const vornel::Ref& child) {
  return child && child.get()->above() == object.get();
}

std::string path_step(const std::string& path, const std::string& property) {
  return path.empty() ? property : path + "." + property;
}

std::string path_index(const std::string& path, std::size_t index) {
  return path + "[" + std::to_string(index) + "]";
}

namespace {

struct Pending {
  vornel::Ref object;
  vornel::Ref twin;
  std::string path;
};

vornel::Ref handle_of(const vornel::Value& value) {
  return value.kind() == vornel::ValueKind::handle ? value.as_handle() : vornel::Ref();
}

std::vector<vornel::Ref> handles_of(const vornel::Value& value) {
  return value.kind() == vornel::ValueKind::handles ? value.as_handles()
                                                    : std::vector<vornel::Ref>();
}

struct Property {
  std::string name;
  PropertyKind kind;
};

// A class's properties with their kinds, found once per class: a walk meets each class
// many times.
const std::vector<Property>& properties_of(const KDClass* cls) {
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

WalkResult walk(const vornel::Ref& start, const vornel::Ref& twin, const ValueVisit& value) {
  WalkResult result;
  // An explicit stack: models may nest deeper than the call stack would allow.
  std::vector<Pending> pending;
  pending.push_back(Pending{start, twin, ""});
  std::vector<Pending> children;
  while (!pending.empty()) {
    Pending at = std::move(pending.back());
    pending.pop_back();
    if (!at.object || !result.owned.insert(at.object.get()->getObject()).second) continue;
    const bool twin_fits = at.twin && at.twin.class_of() == at.object.class_of();
    const vornel::Ref twin_here = twin_fits ? at.twin : vornel::Ref();
    children.clear();
    for (const Property& property : properties_of(at.object.class_of())) {
      const std::string& name = property.name;
      if (property.kind == PropertyKind::value) {
        if (value) value(at.path, name, at.object, twin_here);
        continue;
      }
      const std::string path = path_step(at.path, name);
      switch (property.kind) {
        case PropertyKind::value:
          break;
        case PropertyKind::object: {
          vornel::Ref child = handle_of(vornel::get(at.object, name));
          if (!child) break;
          if (!owns(at.object, child)) {
            result.references.push_back(Reference{path, std::move(child)});
            break;
          }
          vornel::Ref twin_child =
              twin_here ? handle_of(vornel::get(twin_here, name)) : vornel::Ref();
          children.push_back(Pending{std::move(child), std::move(twin_child), path});
          break;
        }
        case PropertyKind::list: {
          std::vector<vornel::Ref> list = handles_of(vornel::get(at.object, name));
          std::vector<vornel::Ref> twins =
              twin_here ? handles_of(vornel::get(twin_here, name)) : std::vector<vornel::Ref>();
          for (std::size_t i = 0; i < list.size(); ++i) {
            if (!owns(at.object, list[i])) {
              result.references.push_back(Reference{path_index(path, i), list[i]});
              continue;
            }
            children.push_back(
                Pending{list[i], i < twins.size() ? twins[i] : vornel::Ref(), path_index(path, i)});
          }
          break;
        }
      }
    }
    // Pushed in reverse, so that they are visited in the host's order.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      pending.push_back(std::move(*it));
  }
  return result;
}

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
