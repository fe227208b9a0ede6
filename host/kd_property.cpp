// Forwarding of the host's value entry points to the adapters.
#include "host/kd_property.hpp"

namespace tavex {

tavex_base* object_of(const KDInterface* handle) {
  void* object = handle != nullptr ? handle->getObject() : nullptr;
  if (object == nullptr) throw new GenericException("The handle refers to no object.");
  return static_cast<tavex_base*>(object);
}

kd_property::kd_property(const char* name, KDDataType* type) {
  setName(name, true);
  setDataType(type);
}

void* kd_property::getValue(void* /*client*/, KDInterface* object) {
  return get_value(object_of(object));
}

void kd_property::setValue(void* /*client*/, KDInterface* object, void* value) {
  set_value(object_of(object), value);
}

void kd_property::releaseValue(void* /*client*/, KDInterface* /*object*/, void* value) {
  free_value(value);
}

}  // namespace tavex
