// A named object that carries a port handle: the base of frames and joint sides, and what
// stands at either end of a port.
#pragma once

#include "core/element_kind.hpp"
#include "core/field_info.hpp"
#include "core/kv_object.hpp"

namespace tavex {

class Connectable : public element_kind<Connectable, KVObject> {
 public:
  static constexpr const char* element = "Connectable";

  explicit Connectable(tavex_base* parent);
  Connectable(tavex_base* parent, xml_reader& reader);
  Connectable(tavex_base* parent, const Connectable& source);
  ~Connectable() override;

  // The host properties of the class's own fields, in registration order.
  static std::span<const property_row> host_properties();
  // The plain description of the same fields, in the same order.
  static std::span<const field_info> field_infos();

  // Owned, normally a PortHandle; never null once constructed. Not stored in the file:
  // every connectable read gets a new default one.
  tavex_base* port = nullptr;
};

}  // namespace tavex
