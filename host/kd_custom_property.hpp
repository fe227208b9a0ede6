// Adapter of a text, real or matrix property: one template over the value kind.
#pragma once

#include "host/kd_property.hpp"
#include "host/value_traits.hpp"

namespace tavex {

template <class Traits>
class kd_custom_property : public kd_property {
 public:
  using accessor = typename Traits::accessor;

  kd_custom_property(const char* name, accessor access)
      : kd_property(name, KDTypeRepository::getType(Traits::type_name(), true)), access(access) {}

  void* get_value(tavex_base* owner) override { return Traits::read(access, owner); }
  void set_value(tavex_base* owner, void* value) override {
    if (value != nullptr) Traits::store(access, owner, value);
  }
  void free_value(void* value) override { Traits::release(value); }

  const accessor access;
};

}  // namespace tavex
