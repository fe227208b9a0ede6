// Object properties: handles out, model objects in.
#include "host/kd_tavex_base_property.hpp"

#include <string>

namespace tavex {

namespace {

bool is_self_or_ancestor(const tavex_base* candidate, const tavex_base* object) {
  for (const tavex_base* o = object; o != nullptr; o = o->parent) {
    if (o == candidate) return true;
  }
  return false;
}

[[noreturn]] void refuse(const char* property, const std::string& why) {
  const std::string message = std::string("Property \"") + property + "\": " + why;
  throw new GenericException(message.c_str());
}

}  // namespace

tavex_base* checked_object(const KDInterface* handle, const KDClass* cls, const char* property) {
  if (handle == nullptr || handle->getObject() == nullptr) {
    refuse(property, "an empty handle holds no object.");
  }
  if (cls != nullptr && (handle->getClass() == nullptr || !handle->getClass()->isA(cls))) {
    refuse(property, std::string("an object of class \"") +
                         (handle->getClass() ? handle->getClass()->getName() : "(none)") +
                         "\" is not a \"" + cls->getName() + "\".");
  }
  return static_cast<tavex_base*>(handle->getObject());
}

kd_tavex_base_property::kd_tavex_base_property(const char* name, KDClass* cls,
                                               object_accessor access)
    : kd_property(name, KDInterfaceType::getType(cls)), object_class(cls), access(access) {}

void* kd_tavex_base_property::get_value(tavex_base* owner) {
  tavex_base* object = access(owner, access_mode::get, nullptr);
  return object != nullptr ? object->get_handle() : nullptr;
}

void kd_tavex_base_property::set_value(tavex_base* owner, void* value) {
  if (value == nullptr) return;
  tavex_base* object = checked_object(static_cast<KDInterface*>(value), object_class, getName());
  tavex_base* before = access(owner, access_mode::get, nullptr);
  tavex_base* after = access(owner, access_mode::set, object);
  // A property stores either a copy (a new object) or the object itself. When an object was
  // given and the field still holds what it held, the model turned the object down: the one
  // reason it has is a shared reference that would close a cycle back to the owner.
  if (after == before && after != object) {
    refuse(getName(),
           is_self_or_ancestor(object, owner)
               ? "an object cannot refer to itself or to one of its owners."
               : "the object leads back to the owner; referring to it would form a cycle.");
  }
}

void kd_tavex_base_property::free_value(void* value) {
  KDInterface::Delete(static_cast<KDInterface*>(value));
}

}  // namespace tavex
