// The "add_" method of a list: appends a new default element and returns its handle.
#pragma once

#include <string>

#include "host/kd_property.hpp"

namespace tavex {

// Lets the host grow an owned list by one element in a single call. The constructor declares one
// signature, owner handle in and element handle out; invoke finds the owner through object_of, has
// the list accessor append, and returns the handle of the element at the position it gets back.
template <class Iterator>
class kd_tavex_base_container_add_method : public KDMethodInfo {
 public:
  using accessor = Iterator (*)(tavex_base* owner, int mode, tavex_base* object);

  kd_tavex_base_container_add_method(const char* list_name, accessor access, KDClass* owner_class,
                                     KDClass* element_class)
      : KDMethodInfo(false), access(access) {
    // A list named "items" gives a method named "add_items".
    setName(("add_" + std::string(list_name)).c_str(), true);
    auto* signature = new KDMethodSignature();
    signature->addArgument(KDInterfaceType::getType(owner_class), nullptr);
    signature->setResultType(KDInterfaceType::getType(element_class));
    addMethodSignature(signature);
  }

  void invoke(KDMethodSignature* /*matched*/, void** results, void** args) override {
    tavex_base* owner = object_of(static_cast<KDInterface*>(args[0]));
    const Iterator added = access(owner, list_add_new, nullptr);
    results[0] = (*added)->get_handle();
  }

  const accessor access;
};

}  // namespace tavex
