// The host class object of every model class, and of their common base "tavex_base".
#pragma once

#include "core/property_table.hpp"
#include "kdd/kdd.hpp"

namespace tavex {

class tavex_base_KDC : public KDClass {
 public:
  explicit tavex_base_KDC(const char* name);

  // A new default object with no parent, held by its handle alone; the host receives the
  // handle's first reference. A class without construction function ("tavex_base") makes
  // nothing and says so.
  KDInterface* create_instance(void* argument) override;
  // The host lets go of a handle: the object forgets it and gives back its reference.
  void release_instance(KDInterface* handle) override;

  construction_function construction = nullptr;
};

}  // namespace tavex
