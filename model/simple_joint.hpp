// A joint kind of its own name: the data and layout of a Joint under the element "SimpleJoint".
#pragma once

#include "model/joint.hpp"

namespace tavex {

class SimpleJoint : public Joint {
 public:
  explicit SimpleJoint(tavex_base* parent);
  SimpleJoint(tavex_base* parent, xml_reader& reader);
  SimpleJoint(tavex_base* parent, const SimpleJoint& source);

  tavex_base* clone(tavex_base* new_parent) const override;
  const char* element_name() const override;
};

}  // namespace tavex
