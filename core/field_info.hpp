// The plain description of one field of a model class, as tools outside the module read it
// (lint, JSON, diff): no host or module types, only names and kinds. Every class's list of
// these comes from the same table its reading, writing and host properties walk.
#pragma once

#include <cstddef>

namespace tavex {

enum class field_kind {
  text,       // one text
  real,       // one real
  reals,      // a fixed number of reals: `count` of them
  object,     // one owned object of `class_name`, never absent
  list,       // an owned list of objects, normally of `class_name`
  reference,  // an object of `class_name` held elsewhere in the model, or none
};

struct field_info {
  const char* name;  // the element in the file and the host property
  field_kind kind;
  std::size_t count;       // the number of reals of a `reals` field, 0 for any other
  const char* class_name;  // the class of the objects held; null for leaves
  bool stored;             // false: kept for host users only, neither read nor written
};

}  // namespace tavex
