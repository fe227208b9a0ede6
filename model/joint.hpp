// A block that joins two things: a base side and a follower side, each attached to a
// frame or port end elsewhere in the model, and a list of joint primitives.
#pragma once

#include "core/element_kind.hpp"
#include "core/field_info.hpp"
#include "model/block.hpp"

namespace tavex {

class Joint : public element_kind<Joint, Block> {
 public:
  static constexpr const char* element = "Joint";

  explicit Joint(tavex_base* parent);
  Joint(tavex_base* parent, xml_reader& reader);
  Joint(tavex_base* parent, const Joint& source);
  ~Joint() override;

  void write(xml_writer& writer) const override;
  // The host properties of the class's own fields, in registration order.
  static std::span<const property_row> host_properties();
  // The plain description of the same fields, in the same order.
  static std::span<const field_info> field_infos();

  tavex_base* base = nullptr;      // owned, normally a JointSide; never null once constructed
  tavex_base* follower = nullptr;  // owned, normally a JointSide; never null once constructed
  object_list primitives;          // owned, normally Primitive objects
};

}  // namespace tavex
