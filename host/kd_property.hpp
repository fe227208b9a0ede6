// The common base of every property adapter: the host's three value entry points, each
// forwarding to the adapter's own operation on the model object behind the handle.
#pragma once

#include "base/tavex_base.hpp"
#include "kdd/kdd.hpp"

namespace tavex {

// The model object a handle was made for; a GenericException for an empty handle or one
// that wraps no object, so no adapter ever works on a null owner.
tavex_base* object_of(const KDInterface* handle);

class kd_property : public KDPropInfoTemplate {
 public:
  kd_property(const char* name, KDDataType* type);

  void* getValue(void* client, KDInterface* object) final;
  void setValue(void* client, KDInterface* object, void* value) final;
  void releaseValue(void* client, KDInterface* object, void* value) final;

  // A host value of the property of `owner`; null for no value.
  virtual void* get_value(tavex_base* owner) = 0;
  // Stores a host value; null leaves the field as it is (lists: empties the list).
  virtual void set_value(tavex_base* owner, void* value) = 0;
  // Releases what get_value returned.
  virtual void free_value(void* value) = 0;
};

}  // namespace tavex
