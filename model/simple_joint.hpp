// A joint kind of its own name: the data and layout of a Joint under the element "SimpleJoint".
#pragma once

#include "core/element_kind.hpp"
#include "model/joint.hpp"

namespace tavex {

class SimpleJoint : public element_kind<SimpleJoint, Joint, "SimpleJoint"> {
 public:
  using element_kind::element_kind;
};

}  // namespace tavex
