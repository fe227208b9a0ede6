// One side of a joint: a connectable that is attached to another connectable elsewhere in
// the model (a body's frame, a ground's frame, a port end). The connection is the one
// reference in the model to an object that is not owned: it is shared, never copied, and
// reading resolves it once the whole document is read.
#pragma once

#include <tuple>

#include "core/described.hpp"
#include "model/connectable.hpp"
#include "model/connection_cycles.hpp"

namespace tavex {

struct joint_side_members : Connectable {
  using Connectable::Connectable;

  // True when holding `target` would close a cycle of counted references, after which the
  // tree could never be freed: the target is this side or one of its owners, or holds one
  // of them, directly or through further connections.
  bool would_cycle(const tavex_base* target) const;

  tavex_base* connection = nullptr;  // shared, one counted reference; may be null
};

// A connection read from a file is resolved once the whole document is read; the reader then
// checks all of them at once (drop_connection_cycles): a target that closes a cycle is taken
// as no object.
class JointSide : public described<JointSide, joint_side_members, "JointSide"> {
 public:
  using described::described;
  static constexpr auto fields =
      std::tuple{reference_field<&JointSide::connection, &JointSide::would_cycle>{
          "connection", "Connectable", &drop_connection_cycles}};
};

}  // namespace tavex
