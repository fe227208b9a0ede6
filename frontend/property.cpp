// Host properties as the front ends see them, and the few reads every front end makes.
#include "property.hpp"

#include <mutex>
#include <unordered_map>

#include "class_fields.hpp"
#include "runtime/quoted.hpp"

namespace tavex::frontend {

// Without a class there is no field description to consult: the property then counts as stored,
// and an interface as an owned object.
property_info describe(const KDClass* cls, const KDPropInfo* property) {
  property_info info;
  info.name = property->getName();
  const field_info* field = cls == nullptr ? nullptr : find_field(cls->getName(), info.name);
  if (field != nullptr) info.stored = field->stored;
  const KDDataType* type = property->getDataType();
  // A property without a data type keeps its name and stored flag but has no kind, so callers that
  // select by kind pass over it.
  if (type == nullptr) return info;
  switch (type->kind()) {
    case KDTypeKind::string:
      info.kind = field_kind::text;
      break;
    case KDTypeKind::real:
      info.kind = field_kind::real;
      break;
    case KDTypeKind::interface:
      // The host type is the same for an owned object and one referred to; the field description
      // alone tells them apart.
      info.kind = field != nullptr && field->kind == field_kind::reference ? field_kind::reference
                                                                           : field_kind::object;
      info.object_class = type->interfaceClass();
      break;
    case KDTypeKind::interface_vector:
      info.kind = field_kind::list;
      info.object_class = type->interfaceClass();
      break;
    case KDTypeKind::custom:
      // A module's matrix type: a value is a plain block of reals.
      if (type->getConversion() != nullptr && type->getValueSize() >= sizeof(double)) {
        info.kind = field_kind::reals;
        // With 8-byte doubles, a value of 72 bytes gives a count of 9.
        info.count = type->getValueSize() / sizeof(double);
      }
      break;
  }
  return info;
}

// The lock covers both lookup and filling, so two threads asking for the same new class cannot
// both fill its list.
const std::vector<property_info>& properties_of(const KDClass* cls) {
  static std::mutex guard;
  static std::unordered_map<const KDClass*, std::vector<property_info>> known;
  const std::lock_guard<std::mutex> lock(guard);
  // The entry is made before it is filled, so a class without properties is remembered too and not
  // listed again.
  auto [found, fresh] = known.try_emplace(cls);
  if (fresh) {
    for (const KDPropInfo* property : vornel::all_properties(cls)) {
      found->second.push_back(describe(cls, property));
    }
  }
  // The reference stays good after the lock is released: an unordered_map does not move its
  // elements when it grows, and a filled list is not changed again.
  return found->second;
}

const KDPropInfo* find_property(const KDClass* cls, const std::string& name) {
  return cls == nullptr ? nullptr : cls->findProperty(name.c_str());
}

// Both handles must be non-empty; otherwise a root, with nothing above it, would count as owned by
// an empty owner.
bool owned_by(const vornel::Ref& object, const vornel::Ref& owner) {
  return object && owner && vornel::above(object) == owner;
}

std::vector<held_reference> references_of(const vornel::Ref& object) {
  std::vector<held_reference> found;
  if (!object) return found;
  for (const property_info& property : properties_of(object.class_of())) {
    if (property.kind != field_kind::reference) continue;
    const vornel::Value value = vornel::get(object, property.name);
    if (value.kind() == vornel::ValueKind::handle && value.as_handle()) {
      found.push_back({property.name, value.as_handle()});
    }
  }
  return found;
}

// With several references, the order of properties_of decides which is first, so superclass
// properties come before the class's own.
vornel::Ref connection_of(const vornel::Ref& side) {
  std::vector<held_reference> references = references_of(side);
  return references.empty() ? vornel::Ref() : std::move(references.front().target);
}

// The property is looked up before it is read, so vornel::get is not asked for a name the class
// lacks. A property holding something other than a list also gives an empty result.
std::vector<vornel::Ref> list_of(const vornel::Ref& object, const char* property) {
  if (!object || find_property(object.class_of(), property) == nullptr) return {};
  const vornel::Value value = vornel::get(object, property);
  return value.kind() == vornel::ValueKind::handles ? value.as_handles()
                                                    : std::vector<vornel::Ref>{};
}

// A list property gives an empty handle here, not its first element.
vornel::Ref object_of(const vornel::Ref& object, const char* property) {
  if (!object || find_property(object.class_of(), property) == nullptr) return {};
  const vornel::Value value = vornel::get(object, property);
  return value.kind() == vornel::ValueKind::handle ? value.as_handle() : vornel::Ref();
}

std::optional<std::string> object_name(const vornel::Ref& object) {
  if (!object) return std::nullopt;
  const KDPropInfo* property = find_property(object.class_of(), "name");
  // The declared kind is checked before reading, so a "name" property that holds an object or a
  // number does not pass for a name.
  if (property == nullptr || kind_of(property) != field_kind::text) return std::nullopt;
  try {
    vornel::Value value = vornel::get(object, "name");
    if (value.kind() == vornel::ValueKind::text) return value.as_text();
  } catch (const vornel::Error&) {
    // An object whose name cannot be read is still known by its class.
  }
  return std::nullopt;
}

// An object named with the empty text and one without a name look alike here; object_name tells
// them apart.
std::string name_of(const vornel::Ref& object) {
  return object_name(object).value_or(std::string());
}

std::string object_text(const vornel::Ref& object) {
  // A name as a message shows it: its start, its line ends and tabs visible.
  constexpr vornel::quoting shown_name{'"', false, vornel::quoting::controls::readable, 60};
  std::string out = vornel::class_name(object.class_of());
  // An empty name is still appended in its quoted form; the class stands alone just when
  // object_name gives nothing.
  if (const auto name = object_name(object)) out += " " + vornel::quoted(*name, shown_name);
  return out;
}

// The null class leaves out the field description, so a reference is reported as an object. The
// property itself must not be null, as describe reads it at once.
std::optional<field_kind> kind_of(const KDPropInfo* property) {
  return describe(nullptr, property).kind;
}

}  // namespace tavex::frontend
