// Finding references to objects outside the document.
#include "connection_check.hpp"

#include <map>
#include <optional>
#include <unordered_set>
#include <utility>

#include "object_type.hpp"

namespace tavex_python {

namespace {

struct ObjectProperty {
  std::string name;
  bool list;
  const KDClass* holds;  // the class of the objects it takes
};

// A class's object-valued properties, superclasses' included, found once per class.
const std::vector<ObjectProperty>& object_properties(const KDClass* cls) {
  static auto* known = new std::map<const KDClass*, std::vector<ObjectProperty>>;
  auto it = known->find(cls);
  if (it != known->end()) return it->second;
  std::vector<ObjectProperty> found;
  for (const KDPropInfo* info : vornel::all_properties(cls)) {
    const KDDataType* type = info->getDataType();
    if (type == nullptr) continue;
    if (type->kind() == KDTypeKind::interface || type->kind() == KDTypeKind::interface_vector) {
      found.push_back(
          {info->getName(), type->kind() == KDTypeKind::interface_vector, type->interfaceClass()});
    }
  }
  return known->emplace(cls, std::move(found)).first->second;
}

std::string joined(const std::string& path, const std::string& name) {
  return path.empty() ? name : path + "." + name;
}

std::string describe(const vornel::Ref& object) {
  std::string text = vornel::class_name(object.class_of());
  if (const auto name = name_of(object)) text += " \"" + *name + "\"";
  return text;
}

// The path from the root to an object the root owns, found by climbing the handle tree and
// looking in each handle's object for the child; nothing when some step does not hold the
// one below it any more (a replaced object whose handle still sits where it was).
std::optional<std::string> path_in(const vornel::Ref& root, vornel::Ref object) {
  std::vector<std::string> steps;
  while (object != root) {
    const vornel::Ref holder = vornel::above(object);
    if (!holder) return std::nullopt;
    std::string step;
    for (const ObjectProperty& property : object_properties(holder.class_of())) {
      vornel::Value value;
      try {
        value = vornel::get(holder, property.name);
      } catch (const vornel::Error&) {
        continue;
      }
      if (value.kind() == vornel::ValueKind::handle && value.as_handle() == object) {
        step = property.name;
      } else if (value.kind() == vornel::ValueKind::handles) {
        const auto& handles = value.as_handles();
        for (std::size_t i = 0; i < handles.size() && step.empty(); ++i) {
          if (handles[i] == object) step = property.name + "[" + std::to_string(i) + "]";
        }
      }
      if (!step.empty()) break;
    }
    if (step.empty()) return std::nullopt;
    steps.push_back(std::move(step));
    object = holder;
  }
  std::string path;
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) path = joined(path, *it);
  return path;
}

// Where a target that left the document was: its handle still sits below the one of the
// object that owned it, unless it has never been placed anywhere.
std::string former_place(const vornel::Ref& root, const vornel::Ref& target) {
  const vornel::Ref owner = vornel::above(target);
  const std::optional<std::string> owner_path = owner ? path_in(root, owner) : std::nullopt;
  if (!owner_path) return "";
  // The owner's one property that takes objects of the target's class names the place;
  // when it has several, the owner alone does.
  std::string place;
  int fitting = 0;
  for (const ObjectProperty& property : object_properties(owner.class_of())) {
    if (!property.list && property.holds != nullptr && vornel::is_a(target, property.holds)) {
      place = joined(*owner_path, property.name);
      ++fitting;
    }
  }
  if (fitting == 1) return " (once at " + place + ")";
  return " (once below " + (owner_path->empty() ? std::string("the root") : *owner_path) + ")";
}

}  // namespace

std::vector<LostReference> lost_references(const vornel::Ref& root) {
  // Depth first, each object's handle let go once its properties are read, so that the
  // walk holds handles only for the objects still to visit. The document's objects are
  // known by their model objects, which stay where they are while their handles come and go.
  std::unordered_set<const void*> owned{root.get()->getObject()};
  std::vector<std::pair<vornel::Ref, std::string>> pending{{root, ""}};
  std::vector<std::pair<std::string, vornel::Ref>> references;
  const KDClass* last_class = nullptr;
  const std::vector<ObjectProperty>* properties = nullptr;
  std::vector<std::pair<vornel::Ref, std::string>> children;
  while (!pending.empty()) {
    // Named members rather than a structured binding: the lambda below captures them.
    const std::pair<vornel::Ref, std::string> entry = std::move(pending.back());
    pending.pop_back();
    const vornel::Ref& object = entry.first;
    const std::string& path = entry.second;
    if (object.class_of() != last_class) {
      last_class = object.class_of();
      properties = &object_properties(last_class);
    }
    children.clear();
    auto meet = [&](const vornel::Ref& value, std::string at) {
      if (!value) return;
      if (vornel::above(value) == object) {
        if (owned.insert(value.get()->getObject()).second)
          children.emplace_back(value, std::move(at));
      } else {
        references.emplace_back(std::move(at), value);
      }
    };
    for (const ObjectProperty& property : *properties) {
      vornel::Value value;
      try {
        value = vornel::get(object, property.name);
      } catch (const vornel::Error&) {
        continue;  // a property that cannot be read writes nothing to check either
      }
      const std::string at = joined(path, property.name);
      if (value.kind() == vornel::ValueKind::handle) {
        meet(value.as_handle(), at);
      } else if (value.kind() == vornel::ValueKind::handles) {
        const auto& handles = value.as_handles();
        for (std::size_t i = 0; i < handles.size(); ++i) {
          meet(handles[i], at + "[" + std::to_string(i) + "]");
        }
      }
    }
    // The first child on top, so that the walk keeps the host's order.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      pending.push_back(std::move(*it));
  }

  std::vector<LostReference> lost;
  for (const auto& [path, target] : references) {
    if (owned.count(target.get()->getObject()) != 0) continue;
    lost.push_back({path, describe(target) + former_place(root, target)});
  }
  return lost;
}

}  // namespace tavex_python
