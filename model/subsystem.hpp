// The grouping element of the model: the bodies, joints, grounds, nested subsystems and
// connection ports of one level of the assembly, and a number "id".
#pragma once

#include "core/element_kind.hpp"
#include "core/field_info.hpp"
#include "model/block.hpp"

namespace tavex {

class Subsystem : public element_kind<Subsystem, Block> {
 public:
  static constexpr const char* element = "Subsystem";

  explicit Subsystem(tavex_base* parent);
  Subsystem(tavex_base* parent, xml_reader& reader);
  Subsystem(tavex_base* parent, const Subsystem& source);
  ~Subsystem() override;

  void write(xml_writer& writer) const override;
  // The host properties of the class's own fields, in registration order.
  static std::span<const property_row> host_properties();
  // The plain description of the same fields, in the same order.
  static std::span<const field_info> field_infos();

  // Owned lists; a reader-made list holds whatever object its elements make.
  object_list bodies;
  object_list joints;
  object_list grounds;
  object_list subsystems;
  object_list connectionPorts;
  double id = 0.0;
};

}  // namespace tavex
