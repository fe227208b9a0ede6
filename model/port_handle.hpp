// The handle kind that connectable things (frames, joint sides, port ends) own; it carries
// the same number as a Handle under its own element name.
#pragma once

#include "model/handle.hpp"

namespace tavex {

class PortHandle : public Handle {
 public:
  explicit PortHandle(tavex_base* parent);
  PortHandle(tavex_base* parent, xml_reader& reader);
  PortHandle(tavex_base* parent, const PortHandle& source);

  tavex_base* clone(tavex_base* new_parent) const override;
  const char* element_name() const override;
};

}  // namespace tavex
