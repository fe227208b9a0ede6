// Finding references to objects outside the document.
#include "connection_check.hpp"

#include <deque>
#include <map>
#include <unordered_map>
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

}  // namespace

std::vector<LostReference> lost_references(const vornel::Ref& root) {
  // Handles of the document's objects with their paths; the Refs keep every handle (and so
  // its address) alive until the walk is over.
  std::unordered_map<const KDInterface*, std::string> owned;
  std::vector<vornel::Ref> kept;
  std::vector<std::pair<std::string, vornel::Ref>> references;
  std::deque<vornel::Ref> pending;
  owned.emplace(root.get(), "");
  kept.push_back(root);
  pending.push_back(root);

  auto meet = [&](const vornel::Ref& holder, const std::string& path, const vornel::Ref& value) {
    if (!value) return;
    if (vornel::above(value) == holder) {
      if (owned.emplace(value.get(), path).second) {
        kept.push_back(value);
        pending.push_back(value);
      }
    } else {
      references.emplace_back(path, value);
    }
  };
  while (!pending.empty()) {
    const vornel::Ref object = std::move(pending.front());
    pending.pop_front();
    const std::string path = owned.at(object.get());
    for (const ObjectProperty& property : object_properties(object.class_of())) {
      vornel::Value value;
      try {
        value = vornel::get(object, property.name);
      } catch (const vornel::Error&) {
        continue;  // a property that cannot be read writes nothing to check either
      }
      const std::string at = joined(path, property.name);
      if (value.kind() == vornel::ValueKind::handle) {
        meet(object, at, value.as_handle());
      } else if (value.kind() == vornel::ValueKind::handles) {
        const auto& handles = value.as_handles();
        for (std::size_t i = 0; i < handles.size(); ++i) {
          meet(object, at + "[" + std::to_string(i) + "]", handles[i]);
        }
      }
    }
  }

  std::vector<LostReference> lost;
  for (const auto& [path, target] : references) {
    if (owned.count(target.get()) != 0) continue;
    std::string text = describe(target);
    // Where the target was: its handle still sits below the one of the object that owned
    // it, unless it has never been placed anywhere.
    const vornel::Ref owner = vornel::above(target);
    auto at = owner ? owned.find(owner.get()) : owned.end();
    if (at != owned.end()) {
      // The owner's one property that takes objects of the target's class names the place;
      // when it has several, the owner alone does.
      std::string place;
      int fitting = 0;
      for (const ObjectProperty& property : object_properties(owner.class_of())) {
        if (!property.list && property.holds != nullptr && vornel::is_a(target, property.holds)) {
          place = joined(at->second, property.name);
          ++fitting;
        }
      }
      text += fitting == 1 ? " (once at " + place + ")"
                           : " (once below " +
                                 (at->second.empty() ? std::string("the root") : at->second) + ")";
    }
    lost.push_back({path, std::move(text)});
  }
  return lost;
}

}  // namespace tavex_python
