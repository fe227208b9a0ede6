// A joint kind of its own name: the data and layout of a Joint under the element
// "MasslessConnector".
#pragma once

#include "model/joint.hpp"

namespace tavex {

class MasslessConnector : public Joint {
 public:
  explicit MasslessConnector(tavex_base* parent);
  MasslessConnector(tavex_base* parent, xml_reader& reader);
  MasslessConnector(tavex_base* parent, const MasslessConnector& source);

  tavex_base* clone(tavex_base* new_parent) const override;
  const char* element_name() const override;
};

}  // namespace tavex
