// What the front ends know of each model class's fields beyond what the host shows: whether a
// field is stored in the file or kept for host users only, and whether an object field owns
// its object or refers to one elsewhere. The data is the classes' own field tables, taken as
// constants at compile time, so no front end lists a field of its own and none links the
// model.
#pragma once

#include <string_view>

#include "model/model_schema.hpp"

namespace tavex::frontend {

// The field of that name of the class or of one of its superclasses; null when the class
// is not a model class or has no such field.
const field_info* find_field(std::string_view class_name, std::string_view field);

// True when the class or a superclass has a field that refers to an object elsewhere.
bool has_reference(std::string_view class_name);

// The class every model class derives from. Its name is the element that stands where a
// reference refers to no object.
std::string_view model_base_class_name();

}  // namespace tavex::frontend
