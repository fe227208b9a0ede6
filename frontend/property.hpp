// What a front end needs to know of a host property to show, read or set it: the kind of its
// values, found from the property's host data type, so that it follows whatever
// classes the module registers; and what the host does not show, whether the file stores
// the property and whether it refers to an object elsewhere, from the classes' field
// descriptions.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/field_info.hpp"
#include "runtime/runtime.hpp"

namespace tavex::frontend {

struct property_info {
  std::string name;
  // The kind of the property's field, from its host data type: "string" a text, "double" a
  // real, a matrix type of the module a fixed count of reals (3-vector, 3 x 3), an interface
  // an owned object or, when the field description says so, a reference to one elsewhere,
  // a vector of interfaces a list. None for a data type a front end does not know how to
  // show.
  std::optional<field_kind> kind;
  std::size_t count = 0;            // reals: how many a value holds
  KDClass* object_class = nullptr;  // object, reference, list: the class of the objects
  // False for a property kept for host users only, which no element of a file stands for.
  bool stored = true;
};

// True for a property that holds one object, owned or referred to.
inline bool holds_one_object(const property_info& property) {
  return property.kind == field_kind::object || property.kind == field_kind::reference;
}

// A property of a class; whether it is stored and whether it refers come from the class's
// field description, and a property it does not describe is taken as stored and owned.
property_info describe(const KDClass* cls, const KDPropInfo* property);
// The properties of a class, its superclasses' first, as the host lists them. A class's
// properties never change once registered: they are found once per class.
const std::vector<property_info>& properties_of(const KDClass* cls);
// The property of that name, or null when the class has none.
const KDPropInfo* find_property(const KDClass* cls, const std::string& name);

// True when the object is a part of owner (a field or list element it owns), false when it
// is held elsewhere and only referred to: a model object's handle sits below its parent's.
bool owned_by(const vornel::Ref& object, const vornel::Ref& owner);

// An object one of an object's properties refers to (a joint side's connection).
struct held_reference {
  std::string property;
  vornel::Ref target;
};
// The objects the object refers to, each by the property that holds it; empty ones are left
// out.
std::vector<held_reference> references_of(const vornel::Ref& object);

// The object a joint side is connected to: the first object it refers to, or an empty handle
// (also for no side at all).
vornel::Ref connection_of(const vornel::Ref& side);

// The objects a list property holds, or none when the object has no such property.
std::vector<vornel::Ref> list_of(const vornel::Ref& object, const char* property);
// The object an object property holds, or an empty handle when there is none or the object
// has no such property.
vornel::Ref object_of(const vornel::Ref& object, const char* property);

// The text property "name" of an object; nothing when its class has none or it cannot be
// read.
std::optional<std::string> object_name(const vornel::Ref& object);
// The same, empty when there is none.
std::string name_of(const vornel::Ref& object);
// An object as its class and, when it has one, its name (its first 60 characters, control
// characters shown readable), for messages and summaries: Body "link1".
std::string object_text(const vornel::Ref& object);

// The kind of a property's values, from its host data type alone (an object property's is
// object); none for a data type a front end does not know.
std::optional<field_kind> kind_of(const KDPropInfo* property);

}  // namespace tavex::frontend
