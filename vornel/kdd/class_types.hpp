// Internal to kdd: the data types made per class live only as long as their class.
#pragma once

class KDClass;

namespace kdd_internal {
// Drops the cached interface and interface vector types of a class being destroyed.
void forget_class_types(const KDClass* cls);
}  // namespace kdd_internal
