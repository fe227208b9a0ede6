// A connection port: a block with an outside and an inside end, each a connectable owned
// by the port, to which joint sides elsewhere in the model may be attached.
#pragma once

#include "core/element_kind.hpp"
#include "core/field_info.hpp"
#include "model/block.hpp"

namespace tavex {

class Port : public element_kind<Port, Block> {
 public:
  static constexpr const char* element = "Port";

  explicit Port(tavex_base* parent);
  Port(tavex_base* parent, xml_reader& reader);
  Port(tavex_base* parent, const Port& source);
  ~Port() override;

  void write(xml_writer& writer) const override;
  // The host properties of the class's own fields, in registration order.
  static std::span<const property_row> host_properties();
  // The plain description of the same fields, in the same order.
  static std::span<const field_info> field_infos();

  tavex_base* outside = nullptr;  // owned, normally a Connectable; never null once constructed
  tavex_base* inside = nullptr;   // owned, normally a Connectable; never null once constructed
};

}  // namespace tavex
