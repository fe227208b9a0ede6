// The handle object every block owns: one number that host users attach to its owner.
#pragma once

#include "core/element_kind.hpp"
#include "core/field_info.hpp"
#include "core/kv_object.hpp"

namespace tavex {

class Handle : public element_kind<Handle, KVObject> {
 public:
  static constexpr const char* element = "Handle";

  explicit Handle(tavex_base* parent);
  Handle(tavex_base* parent, xml_reader& reader);
  Handle(tavex_base* parent, const Handle& source);

  void write(xml_writer& writer) const override;
  // The host properties of the class's own fields, in registration order.
  static std::span<const property_row> host_properties();
  // The plain description of the same fields, in the same order.
  static std::span<const field_info> field_infos();

  double h = 0.0;
};

}  // namespace tavex
