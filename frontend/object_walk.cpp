#include "object_walk.hpp"

#include <vector>

#include "property.hpp"

namespace tavex::frontend {

using vornel::Ref;
using vornel::Value;
using vornel::ValueKind;

void walk_owned(const Ref& root, const std::function<void(const Ref&)>& visit) {
  // A stack of its own: models nest deeper than a thread's stack would take.
  std::vector<Ref> pending{root};
  while (!pending.empty()) {
    const Ref object = std::move(pending.back());
    pending.pop_back();
    visit(object);
    std::vector<Ref> parts;
    for (const property_info& property : properties_of(object.class_of())) {
      if (property.kind != field_kind::object && property.kind != field_kind::list) continue;
      if (!property.stored) continue;
      const Value value = vornel::get(object, property.name);
      if (value.kind() == ValueKind::handle) {
        if (owned_by(value.as_handle(), object)) parts.push_back(value.as_handle());
      } else if (value.kind() == ValueKind::handles) {
        for (const Ref& element : value.as_handles()) {
          if (owned_by(element, object)) parts.push_back(element);
        }
      }
    }
    // In document order: the first part is taken next.
    pending.insert(pending.end(), parts.rbegin(), parts.rend());
  }
}

}  // namespace tavex::frontend
