// Instances of model classes as the host makes and lets go of them.
#include "host/tavex_base_KDC.hpp"

#include <string>

#include "base/tavex_base.hpp"

namespace tavex {

tavex_base_KDC::tavex_base_KDC(const char* name) {
  setName(name, true);
}

KDInterface* tavex_base_KDC::create_instance(void* /*argument*/) {
  if (construction == nullptr) {
    const std::string message = std::string("The class \"") + getName() +
                                "\" has no constructor: make one of its subclasses.";
    throw new GenericException(message.c_str());
  }
  tavex_base* object = construction(nullptr);
  KDInterface* handle = nullptr;
  try {
    handle = object->get_handle();
  } catch (...) {
    tavex_base::release(object);
    throw;
  }
  // The handle's reference keeps the object; the creator's goes.
  tavex_base::release(object);
  return handle;
}

void tavex_base_KDC::release_instance(KDInterface* handle) {
  auto* object = handle != nullptr ? static_cast<tavex_base*>(handle->getObject()) : nullptr;
  // An object being destroyed has already forgotten its handle and gives the reference back
  // itself; only a handle the object still knows is dropped here.
  if (object != nullptr && object->host_handle == handle) object->drop_handle();
}

}  // namespace tavex
