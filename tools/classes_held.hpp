// The classes a list of the model can hold.
#pragma once

#include <vector>

#include "frontend/property.hpp"
#include "tools/front_end_layer.hpp"

namespace tavex::tool {

// The list's element class and every class of the package derived from it, in the
// package's order.
std::vector<KDClass*> classes_held(const property_info& list);

}  // namespace tavex::tool
