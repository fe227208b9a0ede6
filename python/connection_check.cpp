// Finding references to objects outside the document.
#include "connection_check.hpp"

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
  // The document's objects, in the order met, each with the step that reached it; their
  // paths are spelt out only for what is reported. The Refs keep every handle (and so its
  // address) alive until the walk is over.
  struct Node {
    vornel::Ref handle;
    std::size_t above;               // the node that owns it (itself for the root)
    const ObjectProperty* property;  // through which it was reached (null for the root)
    std::size_t index;               // its place in a list property
  };
  std::vector<Node> nodes{{root, 0, nullptr, 0}};
  std::unordered_map<const KDInterface*, std::size_t> owned{{root.get(), 0}};
  struct Reference {
    std::size_t holder;
    const ObjectProperty* property;
    vornel::Ref target;
  };
  std::vector<Reference> references;

  auto path_of = [&](std::size_t node) {
    std::vector<std::size_t> chain;
    for (; node != 0; node = nodes[node].above) chain.push_back(node);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const Node& n = nodes[*it];
      path = joined(path, n.property->name);
      if (n.property->list) path += "[" + std::to_string(n.index) + "]";
    }
    return path;
  };
  auto meet = [&](std::size_t holder, const ObjectProperty* property, std::size_t index,
                  const vornel::Ref& value) {
    if (!value) return;
    if (vornel::above(value) == nodes[holder].handle) {
      if (owned.emplace(value.get(), nodes.size()).second) {
        nodes.push_back({value, holder, property, index});
      }
    } else {
      references.push_back({holder, property, value});
    }
  };

  const KDClass* last_class = nullptr;
  const std::vector<ObjectProperty>* properties = nullptr;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const vornel::Ref object = nodes[i].handle;  // nodes may grow below
    if (object.class_of() != last_class) {
      last_class = object.class_of();
      properties = &object_properties(last_class);
    }
    for (const ObjectProperty& property : *properties) {
      vornel::Value value;
      try {
        value = vornel::get(object, property.name);
      } catch (const vornel::Error&) {
        continue;  // a property that cannot be read writes nothing to check either
      }
      if (value.kind() == vornel::ValueKind::handle) {
        meet(i, &property, 0, value.as_handle());
      } else if (value.kind() == vornel::ValueKind::handles) {
        const auto& handles = value.as_handles();
        for (std::size_t k = 0; k < handles.size(); ++k) meet(i, &property, k, handles[k]);
      }
    }
  }

  std::vector<LostReference> lost;
  for (const Reference& r : references) {
    if (owned.count(r.target.get()) != 0) continue;
    std::string path = joined(path_of(r.holder), r.property->name);
    std::string text = describe(r.target);
    // Where the target was: its handle still sits below the one of the object that owned
    // it, unless it has never been placed anywhere.
    const vornel::Ref owner = vornel::above(r.target);
    auto at = owner ? owned.find(owner.get()) : owned.end();
    if (at != owned.end()) {
      // The owner's one property that takes objects of the target's class names the place;
      // when it has several, the owner alone does.
      const std::string owner_path = path_of(at->second);
      std::string place;
      int fitting = 0;
      for (const ObjectProperty& property : object_properties(owner.class_of())) {
        if (!property.list && property.holds != nullptr && vornel::is_a(r.target, property.holds)) {
          place = joined(owner_path, property.name);
          ++fitting;
        }
      }
      text += fitting == 1 ? " (once at " + place + ")"
                           : " (once below " +
                                 (owner_path.empty() ? std::string("the root") : owner_path) + ")";
    }
    lost.push_back({std::move(path), std::move(text)});
  }
  return lost;
}

}  // namespace tavex_python
