/*
 * Tests each class of the host module's package with isA, which keeps the package's order in the
 * result.
 */
#include "tools/classes_held.hpp"

#include "tools/host_module.hpp"

namespace tavex::tool {

std::vector<KDClass*> classes_held(const property_info& list) {
  std::vector<KDClass*> held;
  for (KDClass* cls : host_module::get().package()->classes()) {
    if (cls->isA(list.object_class)) held.push_back(cls);
  }
  return held;
}

}  // namespace tavex::tool
