/*
 * Sorts the host's property types into the few kinds the tool handles, and reads names, lists and
 * objects through them. describe does the sorting for one property and properties_of for a whole
 * class. The readers list_of, object_of and name_of check that the class has the property before
 * asking the host for it, and answer with an empty result when the object, the property or the
 * expected kind of value is absent.
 */
#include "property.hpp"

namespace tavex::tool {

// A property without a type, or of a type not matched below, keeps the kind property_info starts
// with.
property_info describe(const KDPropInfo* property) {
  property_info info;
  info.name = property->getName();
  const KDDataType* type = property->getDataType();
  if (type == nullptr) return info;
  switch (type->kind()) {
    case KDTypeKind::string:
      info.kind = property_kind::text;
      break;
    case KDTypeKind::real:
      info.kind = property_kind::real;
      break;
    case KDTypeKind::interface:
      info.kind = property_kind::object;
      info.object_class = type->interfaceClass();
      break;
    case KDTypeKind::interface_vector:
      info.kind = property_kind::list;
      info.object_class = type->interfaceClass();
      break;
    case KDTypeKind::custom:
      // A module's matrix type: a value is a plain block of reals.
      if (type->getConversion() != nullptr && type->getValueSize() >= sizeof(double)) {
        info.kind = property_kind::numbers;
        // A value of 72 bytes, with 8-byte reals, gives a count of 9, as a 3 x 3 matrix needs.
        info.count = type->getValueSize() / sizeof(double);
      }
      break;
  }
  return info;
}

std::vector<property_info> properties_of(const KDClass* cls) {
  std::vector<property_info> result;
  for (const KDPropInfo* property : vornel::all_properties(cls)) {
    result.push_back(describe(property));
  }
  return result;
}

const KDPropInfo* find_property(const KDClass* cls, const std::string& name) {
  return cls == nullptr ? nullptr : cls->findProperty(name.c_str());
}

bool kept_in_file(std::string_view property) {
  return property != "tag" && property != "handle" && property != "port" && property != "show";
}

// Only the object directly above counts, not one further up. Empty references are ruled out first,
// so that two empty ones do not pass as a match.
bool owned_by(const vornel::Ref& object, const vornel::Ref& owner) {
  return object && owner && vornel::above(object) == owner;
}

std::vector<vornel::Ref> list_of(const vornel::Ref& object, const char* property) {
  if (!object || find_property(object.class_of(), property) == nullptr) return {};
  const vornel::Value value = vornel::get(object, property);
  return value.kind() == vornel::ValueKind::handles ? value.as_handles()
                                                    : std::vector<vornel::Ref>{};
}

vornel::Ref object_of(const vornel::Ref& object, const char* property) {
  if (!object || find_property(object.class_of(), property) == nullptr) return {};
  const vornel::Value value = vornel::get(object, property);
  return value.kind() == vornel::ValueKind::handle ? value.as_handle() : vornel::Ref();
}

std::string name_of(const vornel::Ref& object) {
  if (!object) return {};
  const KDPropInfo* property = find_property(object.class_of(), "name");
  // The class's declared kind is tested before the value is fetched, so a "name" that is not a
  // text yields an empty string.
  if (property == nullptr || describe(property).kind != property_kind::text) return {};
  vornel::Value value = vornel::get(object, "name");
  return value.kind() == vornel::ValueKind::text ? value.as_text() : std::string();
}

}  // namespace tavex::tool
