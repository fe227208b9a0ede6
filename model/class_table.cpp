// The sixteen model classes with their host properties, in host registration order, and
// their element factories in the module's load order.
#include "model/class_table.hpp"

#include <cstring>

#include "core/accessors.hpp"
#include "core/kinovar_xml_file.hpp"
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

template <class T>
constexpr class_description describe(const char* name, const char* superclass,
                                     std::span<const property_row> properties) {
  return {name, superclass, &make_default<T>, &read_element<T>, properties};
}

constexpr property_row kv_object_rows[] = {
    text_property<&KVObject::name>("name"),
    real_property<&KVObject::tag>("tag"),
};

constexpr property_row handle_rows[] = {
    real_property<&Handle::h>("h"),
};

constexpr property_row connectable_rows[] = {
    owned_object_property<&Connectable::port>("port", "PortHandle"),
};

constexpr property_row frame_rows[] = {
    matrix_property<&Frame::position>("position"),
    text_property<&Frame::positionOrigin>("positionOrigin"),
    text_property<&Frame::positionReferenceFrame>("positionReferenceFrame"),
    text_property<&Frame::positionUnits>("positionUnits"),
    matrix_property<&Frame::orientation>("orientation"),
    text_property<&Frame::orientationType>("orientationType"),
    text_property<&Frame::orientationUnits>("orientationUnits"),
    text_property<&Frame::orientationReferenceFrame>("orientationReferenceFrame"),
    text_property<&Frame::show>("show"),
};

constexpr property_row joint_side_rows[] = {
    shared_object_property<&JointSide::connection, &JointSide::would_cycle>("connection",
                                                                            "Connectable"),
};

constexpr property_row primitive_rows[] = {
    text_property<&Primitive::referenceFrame>("referenceFrame"),
    matrix_property<&Primitive::axis>("axis"),
};

constexpr property_row block_rows[] = {
    owned_object_property<&Block::handle>("handle", "Handle"),
    text_property<&Block::status>("status"),
};

constexpr property_row body_rows[] = {
    real_property<&Body::mass>("mass"),
    text_property<&Body::massUnits>("massUnits"),
    matrix_property<&Body::inertia>("inertia"),
    text_property<&Body::inertiaUnits>("inertiaUnits"),
    real_property<&Body::volume>("volume"),
    text_property<&Body::volumeUnits>("volumeUnits"),
    real_property<&Body::surfaceArea>("surfaceArea"),
    text_property<&Body::surfaceAreaUnits>("surfaceAreaUnits"),
    list_property<&Body::frames, &make_default<Frame>>("frames", "Frame"),
    text_property<&Body::geometryFileName>("geometryFileName"),
};

constexpr property_row joint_rows[] = {
    owned_object_property<&Joint::base>("base", "JointSide"),
    owned_object_property<&Joint::follower>("follower", "JointSide"),
    list_property<&Joint::primitives, &make_default<Primitive>>("primitives", "Primitive"),
};

constexpr property_row ground_rows[] = {
    owned_object_property<&Ground::frame>("frame", "Frame"),
};

constexpr property_row subsystem_rows[] = {
    list_property<&Subsystem::bodies, &make_default<Body>>("bodies", "Body"),
    list_property<&Subsystem::joints, &make_default<Joint>>("joints", "Joint"),
    list_property<&Subsystem::grounds, &make_default<Ground>>("grounds", "Ground"),
    list_property<&Subsystem::subsystems, &make_default<Subsystem>>("subsystems", "Subsystem"),
    list_property<&Subsystem::connectionPorts, &make_default<Port>>("connectionPorts", "Port"),
    real_property<&Subsystem::id>("id"),
};

constexpr property_row port_rows[] = {
    owned_object_property<&Port::outside>("outside", "Connectable"),
    owned_object_property<&Port::inside>("inside", "Connectable"),
};

constexpr property_row root_rows[] = {
    text_property<&KinovarXMLFile::formatVersion>("formatVersion"),
    text_property<&KinovarXMLFile::createdUsing>("createdUsing"),
    text_property<&KinovarXMLFile::createdFrom>("createdFrom"),
    text_property<&KinovarXMLFile::createdOn>("createdOn"),
    text_property<&KinovarXMLFile::createdBy>("createdBy"),
    text_property<&KinovarXMLFile::modelName>("modelName"),
    owned_object_property<&KinovarXMLFile::subsystem>("subsystem", "Subsystem"),
};

constexpr class_description classes[] = {
    describe<KVObject>("KVObject", "tavex_base", kv_object_rows),
    describe<Handle>("Handle", "KVObject", handle_rows),
    describe<PortHandle>("PortHandle", "Handle", {}),
    describe<Connectable>("Connectable", "KVObject", connectable_rows),
    describe<Frame>("Frame", "Connectable", frame_rows),
    describe<JointSide>("JointSide", "Connectable", joint_side_rows),
    describe<Primitive>("Primitive", "KVObject", primitive_rows),
    describe<Block>("Block", "KVObject", block_rows),
    describe<Body>("Body", "Block", body_rows),
    describe<Joint>("Joint", "Block", joint_rows),
    describe<SimpleJoint>("SimpleJoint", "Joint", {}),
    describe<MasslessConnector>("MasslessConnector", "Joint", {}),
    describe<Ground>("Ground", "Block", ground_rows),
    describe<Subsystem>("Subsystem", "Block", subsystem_rows),
    describe<Port>("Port", "Block", port_rows),
    describe<KinovarXMLFile>("KinovarXMLFile", "tavex_base", root_rows),
};

// The order in which the module registers the element factories while it loads.
constexpr const char* factory_order[] = {
    "Block",      "Body",      "Connectable",       "Frame",     "Ground",         "Handle",
    "Joint",      "JointSide", "MasslessConnector", "KVObject",  "KinovarXMLFile", "Port",
    "PortHandle", "Primitive", "SimpleJoint",       "Subsystem",
};

}  // namespace

std::span<const class_description> model_classes() {
  return classes;
}

const class_description* find_model_class(const char* name) {
  if (name == nullptr) return nullptr;
  for (const class_description& cls : classes) {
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
