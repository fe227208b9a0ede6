// Adapter of a list of owned model objects, exchanged with the host as a vector of handles.
// The behaviour does not depend on the element class, so one instantiation serves every
// list; the iterator parameter names the list's positions as the accessor returns them.
#pragma once

#include <memory>
#include <new>

#include "host/kd_tavex_base_property.hpp"

namespace tavex {

template <class Iterator>
class kd_tavex_base_container_property : public kd_property {
 public:
  using accessor = Iterator (*)(tavex_base* owner, int mode, tavex_base* object);

  // `cls` is the host class of the list's elements.
  kd_tavex_base_container_property(const char* name, KDClass* cls, accessor access)
      : kd_property(name, KDInterfaceVectorType::getType(cls)),
        element_class(cls),
        access(access) {}

  // A new host vector with one handle (and one host reference) per element, in list order.
  void* get_value(tavex_base* owner) override {
    auto handles = std::make_unique<Vector>();
    try {
      const Iterator end = access(owner, list_end, nullptr);
      for (Iterator it = access(owner, list_begin, nullptr); it != end; ++it) {
        KDInterface* handle = (*it)->get_handle();
        if (handle == nullptr) throw std::bad_alloc();
        handles->addElement(handle);
      }
    } catch (...) {
      free_value(handles.release());
      throw;
    }
    return handles.release();
  }

  // Replaces the list by copies of the given objects, in the given order; null empties it.
  // Every element is checked before the list is touched, so a refused vector leaves the
  // list as it was.
  void set_value(tavex_base* owner, void* value) override {
    const Vector* handles = static_cast<const Vector*>(value);
    if (handles != nullptr) {
      for (std::size_t i = 0; i < handles->size(); ++i) {
        checked_object(handles->elementAt(i), element_class, getName());
      }
    }
    access(owner, list_clear, nullptr);
    if (handles == nullptr) return;
    for (std::size_t i = 0; i < handles->size(); ++i) {
      access(owner, list_add_copy, static_cast<tavex_base*>(handles->elementAt(i)->getObject()));
    }
  }

  void free_value(void* value) override {
    Vector* handles = static_cast<Vector*>(value);
    if (handles == nullptr) return;
    for (std::size_t i = 0; i < handles->size(); ++i) KDInterface::Delete(handles->elementAt(i));
    delete handles;
  }

  KDClass* const element_class;
  const accessor access;
};

}  // namespace tavex
