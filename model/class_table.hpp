// Every model class, as the host binding registers it, and the element factories as the
// module registers them at load.
#pragma once

#include <span>

#include "core/property_table.hpp"
#include "xml/reader.hpp"

namespace tavex {

// The sixteen model classes in host registration order: "KVObject", "Handle",
// "PortHandle", "Connectable", "Frame", "JointSide", "Primitive", "Block", "Body", "Joint",
// "SimpleJoint", "MasslessConnector", "Ground", "Subsystem", "Port", "KinovarXMLFile".
std::span<const class_description> model_classes();

// The description of one class by name, or null.
const class_description* find_model_class(const char* name);

// Registers the sixteen element factories in the module's load order ("Block", "Body",
// "Connectable", "Frame", "Ground", "Handle", "Joint", "JointSide", "MasslessConnector",
// "KVObject", "KinovarXMLFile", "Port", "PortHandle", "Primitive", "SimpleJoint",
// "Subsystem"); returns how many names were new.
int register_model_factories(element_factory_registry& registry);

}  // namespace tavex
