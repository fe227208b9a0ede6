// Adapter of a property that holds one model object, exchanged with the host as a handle.
#pragma once

#include "host/kd_property.hpp"

namespace tavex {

class kd_tavex_base_property : public kd_property {
 public:
  // `cls` is the host class of the objects the property holds.
  kd_tavex_base_property(const char* name, KDClass* cls, object_accessor access);

  // The stored object's handle (one host reference for the host), or null for none.
  void* get_value(tavex_base* owner) override;
  // Gives the object behind the handle to the accessor, which stores a copy or shares it.
  void set_value(tavex_base* owner, void* value) override;
  void free_value(void* value) override;

  KDClass* const object_class;
  const object_accessor access;
};

// The check shared by the object and list adapters before they hand a host object to the
// model: the handle wraps an object of the class (or a subclass); GenericException* if not.
tavex_base* checked_object(const KDInterface* handle, const KDClass* cls, const char* property);

}  // namespace tavex
