/*
 * Forwards construction to Joint, which holds the data, and supplies the concrete kind through
 * clone and element_name, so a copy stays a SimpleJoint.
 */
#include "model/simple_joint.hpp"

namespace tavex {

SimpleJoint::SimpleJoint(tavex_base* parent) : Joint(parent) {}

SimpleJoint::SimpleJoint(tavex_base* parent, xml_reader& reader) : Joint(parent, reader) {}

SimpleJoint::SimpleJoint(tavex_base* parent, const SimpleJoint& source) : Joint(parent, source) {}

tavex_base* SimpleJoint::clone(tavex_base* new_parent) const {
  return new SimpleJoint(new_parent, *this);
}

const char* SimpleJoint::element_name() const {
  return "SimpleJoint";
}

}  // namespace tavex
