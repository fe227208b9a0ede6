// A joint primitive: an axis and the name of the frame it is given in.
#pragma once

#include <array>
#include <string>

#include "core/element_kind.hpp"
#include "core/field_info.hpp"
#include "core/kv_object.hpp"

namespace tavex {

class Primitive : public element_kind<Primitive, KVObject> {
 public:
  static constexpr const char* element = "Primitive";

  explicit Primitive(tavex_base* parent);
  Primitive(tavex_base* parent, xml_reader& reader);
  Primitive(tavex_base* parent, const Primitive& source);

  void write(xml_writer& writer) const override;
  // The host properties of the class's own fields, in registration order.
  static std::span<const property_row> host_properties();
  // The plain description of the same fields, in the same order.
  static std::span<const field_info> field_infos();

  std::string referenceFrame;  // a name, never looked up
  std::array<double, 3> axis{};
};

}  // namespace tavex
