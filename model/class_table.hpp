// Every model class, as the host binding registers it, and the element factories as the
// module registers them at load.
#pragma once

#include <span>

#include "core/property_table.hpp"
#include "xml/reader.hpp"

namespace tavex {

// Every model class in host registration order, as model_class_list names them.
std::span<const class_description> model_classes();

// The description of one class by name, or null.
const class_description* find_model_class(const char* name);

// Registers the element factory of every model class, each under its element name; returns
// how many names were new.
int register_model_factories(element_factory_registry& registry);

}  // namespace tavex
