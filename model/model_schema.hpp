// What every model class holds, as plain data for tools that inspect documents without
// driving the module: each class's element name (also its host class name), its superclass
// and its own fields in file order. The fields a class inherits are its superclass's, which
// come first in the file.
#pragma once

#include <span>
#include <string_view>

#include "core/field_info.hpp"

namespace tavex {

struct class_schema {
  const char* name;
  const char* superclass;  // null for the two roots, KVObject and KinovarXMLFile
  std::span<const field_info> fields;
};

// Every model class in host registration order.
std::span<const class_schema> model_schema();

// The host class every model class derives from, which no class describes ("tavex_base").
const char* model_base_class();

// One class by its element name, or null.
const class_schema* find_class_schema(std::string_view name);

}  // namespace tavex
