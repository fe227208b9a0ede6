// The sixteen model classes with their host properties, in host registration order, and
// their element factories in the module's load order.
#include "model/class_table.hpp"

#include <array>
#include <cstring>

#include "core/owned_fields.hpp"
#include "model/class_list.hpp"

namespace tavex {

namespace {

// A new object of class T read from the reader's current element.
template <class T>
tavex_base* read_element(tavex_base* parent, xml_reader& reader) {
  return new T(parent, reader);
}

template <class... Classes>
std::array<class_description, sizeof...(Classes)> describe(class_list<Classes...>) {
  return {class_description{Classes::element, Classes::superclass(), &make_default<Classes>,
                            &read_element<Classes>, Classes::host_properties(),
                            Classes::field_infos()}...};
}

// The order in which the module registers the element factories while it loads.
constexpr const char* factory_order[] = {
    "Block",      "Body",      "Connectable",       "Frame",     "Ground",         "Handle",
    "Joint",      "JointSide", "MasslessConnector", "KVObject",  "KinovarXMLFile", "Port",
    "PortHandle", "Primitive", "SimpleJoint",       "Subsystem",
};

}  // namespace

std::span<const class_description> model_classes() {
  static const auto classes = describe(model_class_list{});
  return classes;
}

const class_description* find_model_class(const char* name) {
  if (name == nullptr) return nullptr;
  for (const class_description& cls : model_classes()) {
    if (std::strcmp(cls.name, name) == 0) return &cls;
  }
  return nullptr;
}

int register_model_factories(element_factory_registry& registry) {
  int added = 0;
  for (const char* name : factory_order) {
    if (registry.register_factory(name, find_model_class(name)->factory)) ++added;
  }
  return added;
}

}  // namespace tavex
