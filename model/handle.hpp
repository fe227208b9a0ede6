// The handle object every block owns: one number that host users attach to its owner.
#pragma once

#include "core/kv_object.hpp"

namespace tavex {

class Handle : public KVObject {
 public:
  explicit Handle(tavex_base* parent);
  Handle(tavex_base* parent, xml_reader& reader);
  Handle(tavex_base* parent, const Handle& source);

  tavex_base* clone(tavex_base* new_parent) const override;
  void write(xml_writer& writer) const override;
  const char* element_name() const override;
  // The host properties of the class's own fields, in registration order.
  static std::span<const property_row> host_properties();

  double h = 0.0;
};

}  // namespace tavex
