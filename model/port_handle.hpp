// The handle kind that connectable things (frames, joint sides, port ends) own; it carries
// the same number as a Handle under its own element name.
#pragma once

#include "core/element_kind.hpp"
#include "model/handle.hpp"

namespace tavex {

class PortHandle : public element_kind<PortHandle, Handle, "PortHandle"> {
 public:
  using element_kind::element_kind;
};

}  // namespace tavex
