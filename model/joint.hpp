// A block that joins two things: a base side and a follower side, each attached to a
// frame or port end elsewhere in the model, and a list of joint primitives.
#pragma once

#include <tuple>

#include "core/described.hpp"
#include "model/block.hpp"
#include "model/joint_side.hpp"
#include "model/primitive.hpp"

namespace tavex {

struct joint_members : Block {
  using Block::Block;
  tavex_base* base = nullptr;      // owned, normally a JointSide; never null once constructed
  tavex_base* follower = nullptr;  // owned, normally a JointSide; never null once constructed
  object_list primitives;          // owned, normally Primitive objects
};

class Joint : public described<Joint, joint_members, "Joint"> {
 public:
  using described::described;
  static constexpr auto fields = std::tuple{
      slot_of<JointSide>("base", &Joint::base),
      slot_of<JointSide>("follower", &Joint::follower),
      list_of<Primitive>("primitives", &Joint::primitives),
  };
};

}  // namespace tavex
