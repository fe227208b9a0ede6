// The classes a list of the model can hold.
#pragma once

#include <vector>

#include "front_end_layer.hpp"
#include "frontend/property.hpp"

namespace tavex::tool {

// The list's element class and every class of the package derived from it, in the
// package's order.
std::vector<KDClass*> classes_held(const property_info& list);

}  // namespace tavex::tool
