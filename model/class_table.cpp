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

// A class with the host properties of its own fields; a class that adds none to its
// superclass's has none.
template <class T>
class_description describe(const char* name, const char* superclass,
                           std::span<const property_row> properties) {
  return {name, superclass, &make_default<T>, &read_element<T>, properties};
}

}  // namespace

std::span<const class_description> model_classes() {
  static const class_description classes[] = {
      describe<KVObject>("KVObject", "tavex_base", KVObject::host_properties()),
      describe<Handle>("Handle", "KVObject", Handle::host_properties()),
      describe<PortHandle>("PortHandle", "Handle", {}),
      describe<Connectable>("Connectable", "KVObject", Connectable::host_properties()),
      describe<Frame>("Frame", "Connectable", Frame::host_properties()),
      describe<JointSide>("JointSide", "Connectable", JointSide::host_properties()),
      describe<Primitive>("Primitive", "KVObject", Primitive::host_properties()),
      describe<Block>("Block", "KVObject", Block::host_properties()),
      describe<Body>("Body", "Block", Body::host_properties()),
      describe<Joint>("Joint", "Block", Joint::host_properties()),
      describe<SimpleJoint>("SimpleJoint", "Joint", {}),
      describe<MasslessConnector>("MasslessConnector", "Joint", {}),
      describe<Ground>("Ground", "Block", Ground::host_properties()),
      describe<Subsystem>("Subsystem", "Block", Subsystem::host_properties()),
      describe<Port>("Port", "Block", Port::host_properties()),
      describe<KinovarXMLFile>("KinovarXMLFile", "tavex_base", KinovarXMLFile::host_properties()),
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
