// A joint kind of its own name: the data and layout of a Joint under the element
// "MasslessConnector".
#pragma once

#include "core/element_kind.hpp"
#include "model/joint.hpp"

namespace tavex {

class MasslessConnector : public element_kind<MasslessConnector, Joint, "MasslessConnector"> {
 public:
  using element_kind::element_kind;
};

}  // namespace tavex
