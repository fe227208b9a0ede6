// The description of a model class that the host binding registers: its name, superclass,
// construction and reading functions and its host properties in registration order.
// The model classes fill one table each; the host binding walks them, so no class has
// binding code of its own.
#pragma once

#include <cstddef>
#include <span>

#include "base/tavex_base.hpp"
#include "core/field_info.hpp"
#include "xml/reader.hpp"

namespace tavex {

// A host property is registered by the kind of its field: a text as "string", a real as
// "double", three reals as "three_vector" and nine as "three_by_three", an owned object or a
// reference as an interface of `class_name` (the accessor stores a clone or shares), a list
// as a vector of interfaces of `class_name`, followed by its "add_" method.
struct property_row {
  const char* name;
  field_kind kind;
  std::size_t count = 0;             // the number of reals of a `reals` property
  const char* class_name = nullptr;  // host class of the objects an object or list holds
  text_accessor text = nullptr;
  real_accessor real = nullptr;
  matrix_accessor matrix = nullptr;  // reals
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
