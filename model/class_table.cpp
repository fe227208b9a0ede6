// The sixteen model classes with their host properties, in host registration order, and
// their element factories in the module's load order.
#include "model/class_table.hpp"

#include <cstring>

#include "core/kv_object.hpp"
#include "core/owned_fields.hpp"
#include "model/block.hpp"
#include "model/body.hpp"
#include "model/connectable.hpp"
#include "model/frame.hpp"
#include "model/ground.hpp"
#include "model/handle.hpp"
#include "model/joint.hpp"
#include "model/joint_side.hpp"
#include "model/kinovar_xml_file.hpp"
#include "model/massless_connector.hpp"
#include "model/port.hpp"
#include "model/port_handle.hpp"
#include "model/primitive.hpp"
#include "model/simple_joint.hpp"
#include "model/subsystem.hpp"

namespace tavex {

namespace {

// A new object of class T read from the reader's current element.
template <class T>
tavex_base* read_element(tavex_base* parent, xml_reader& reader) {
  return new T(parent, reader);
}

// A class with fields of its own: their host properties and their plain description.
template <class T>
class_description describe(const char* name, const char* superclass) {
  return {
      name, superclass, &make_default<T>, &read_element<T>, T::host_properties(), T::field_infos()};
}

// A class that adds only an element name of its own to its superclass.
template <class T>
class_description describe_kind(const char* name, const char* superclass) {
  return {name, superclass, &make_default<T>, &read_element<T>, {}, {}};
}

}  // namespace

std::span<const class_description> model_classes() {
  static const class_description classes[] = {
      describe<KVObject>("KVObject", "tavex_base"),
      describe<Handle>("Handle", "KVObject"),
      describe_kind<PortHandle>("PortHandle", "Handle"),
      describe<Connectable>("Connectable", "KVObject"),
      describe<Frame>("Frame", "Connectable"),
      describe<JointSide>("JointSide", "Connectable"),
      describe<Primitive>("Primitive", "KVObject"),
      describe<Block>("Block", "KVObject"),
      describe<Body>("Body", "Block"),
      describe<Joint>("Joint", "Block"),
      describe_kind<SimpleJoint>("SimpleJoint", "Joint"),
      describe_kind<MasslessConnector>("MasslessConnector", "Joint"),
      describe<Ground>("Ground", "Block"),
      describe<Subsystem>("Subsystem", "Block"),
      describe<Port>("Port", "Block"),
      describe<KinovarXMLFile>("KinovarXMLFile", "tavex_base"),
  };
  return classes;
}

namespace {

// The order in which the module registers the element factories while it loads.
constexpr const char* factory_order[] = {
    "Block",      "Body",      "Connectable",       "Frame",     "Ground",         "Handle",
    "Joint",      "JointSide", "MasslessConnector", "KVObject",  "KinovarXMLFile", "Port",
    "PortHandle", "Primitive", "SimpleJoint",       "Subsystem",
};

}  // namespace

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
