// The grouping element of the model: the bodies, joints, grounds, nested subsystems and
// connection ports of one level of the assembly, and a number "id".
#pragma once

#include <tuple>

#include "core/described.hpp"
#include "model/block.hpp"
#include "model/body.hpp"
#include "model/ground.hpp"
#include "model/joint.hpp"
#include "model/port.hpp"

namespace tavex {

struct subsystem_members : Block {
  using Block::Block;
  // Owned lists; a reader-made list holds whatever object its elements make.
  object_list bodies;
  object_list joints;
  object_list grounds;
  object_list subsystems;
  object_list connectionPorts;
  double id = 0.0;
};

class Subsystem : public described<Subsystem, subsystem_members, "Subsystem"> {
 public:
  using described::described;
  static constexpr auto fields = std::tuple{
      list_of<Body>("bodies", &Subsystem::bodies),
      list_of<Joint>("joints", &Subsystem::joints),
      list_of<Ground>("grounds", &Subsystem::grounds),
      list_of<Subsystem>("subsystems", &Subsystem::subsystems),
      list_of<Port>("connectionPorts", &Subsystem::connectionPorts),
      leaf_field{"id", &Subsystem::id},
  };
};

}  // namespace tavex
