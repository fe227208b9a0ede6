// A rigid body: mass properties with the names of their units, the coordinate frames
// attached to it, and the name of its geometry file. Nothing here interprets the units.
#pragma once

#include <array>
#include <string>

#include "core/element_kind.hpp"
#include "core/field_info.hpp"
#include "model/block.hpp"

namespace tavex {

class Body : public element_kind<Body, Block> {
 public:
  static constexpr const char* element = "Body";

  explicit Body(tavex_base* parent);
  Body(tavex_base* parent, xml_reader& reader);
  Body(tavex_base* parent, const Body& source);
  ~Body() override;

  void write(xml_writer& writer) const override;
  // The host properties of the class's own fields, in registration order.
  static std::span<const property_row> host_properties();
  // The plain description of the same fields, in the same order.
  static std::span<const field_info> field_infos();

  double mass = 0.0;
  std::string massUnits;
  std::array<double, 9> inertia{};  // in file order
  std::string inertiaUnits;
  double volume = 0.0;
  std::string volumeUnits;
  double surfaceArea = 0.0;
  std::string surfaceAreaUnits;
  object_list frames;  // owned, normally Frame objects
  std::string geometryFileName;
};

}  // namespace tavex
