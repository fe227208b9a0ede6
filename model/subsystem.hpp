// The grouping element of the model: the bodies, joints, grounds, nested subsystems and
// connection ports of one level of the assembly, and a number "id".
#pragma once

#include "model/block.hpp"

namespace tavex {

class Subsystem : public Block {
 public:
  explicit Subsystem(tavex_base* parent);
  Subsystem(tavex_base* parent, xml_reader& reader);
  Subsystem(tavex_base* parent, const Subsystem& source);
  ~Subsystem() override;

  tavex_base* clone(tavex_base* new_parent) const override;
  void write(xml_writer& writer) const override;
  const char* element_name() const override;
  // The host properties of the class's own fields, in registration order.
  static std::span<const property_row> host_properties();

  // Owned lists; a reader-made list holds whatever object its elements make.
  object_list bodies;
  object_list joints;
  object_list grounds;
  object_list subsystems;
  object_list connectionPorts;
  double id = 0.0;
};

}  // namespace tavex
