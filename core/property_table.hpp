// The description of a model class that the host binding registers: its name, superclass,
// construction and reading functions and its host properties in registration order.
// The model classes fill one table each; the host binding walks them, so no class has
// binding code of its own.
#pragma once

#include <span>

#include "base/tavex_base.hpp"
#include "core/field_info.hpp"
#include "xml/reader.hpp"

namespace tavex {

enum class property_kind {
  text,      // "string"
  real,      // "double"
  vector3,   // "three_vector": three reals
  matrix33,  // "three_by_three": nine reals
  object,    // interface of `class_name`; the accessor stores a clone or shares
  list,      // vector of interfaces of `class_name`; an "add_" method follows the property
};

struct property_row {
  const char* name;
  property_kind kind;
  const char* class_name = nullptr;  // host class of the objects an object or list holds
  text_accessor text = nullptr;
  real_accessor real = nullptr;
  matrix_accessor matrix = nullptr;  // vector3 and matrix33
  object_accessor object = nullptr;
  list_accessor list = nullptr;
};

using construction_function = tavex_base* (*)(tavex_base* parent);

struct class_description {
  const char* name;        // element name, host class name and factory key
  const char* superclass;  // host superclass name ("tavex_base" for the two roots)
  construction_function construct;
  element_factory factory;
  std::span<const property_row> properties;
  std::span<const field_info> fields;  // the same fields as plain data, in file order
};

}  // namespace tavex
