// A block fixed to the world, with the one frame through which things attach to it.
#pragma once

#include "core/element_kind.hpp"
#include "core/field_info.hpp"
#include "model/block.hpp"

namespace tavex {

class Ground : public element_kind<Ground, Block> {
 public:
  static constexpr const char* element = "Ground";

  explicit Ground(tavex_base* parent);
  Ground(tavex_base* parent, xml_reader& reader);
  Ground(tavex_base* parent, const Ground& source);
  ~Ground() override;

  void write(xml_writer& writer) const override;
  // The host properties of the class's own fields, in registration order.
  static std::span<const property_row> host_properties();
  // The plain description of the same fields, in the same order.
  static std::span<const field_info> field_infos();

  tavex_base* frame = nullptr;  // owned, normally a Frame; never null once constructed
};

}  // namespace tavex
