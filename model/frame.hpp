// A coordinate frame: a position and an orientation, each with the names of its origin or
// type, its unit and its frame of reference as they stand in the file.
#pragma once

#include <array>
#include <string>

#include "core/element_kind.hpp"
#include "core/field_info.hpp"
#include "model/connectable.hpp"

namespace tavex {

class Frame : public element_kind<Frame, Connectable> {
 public:
  static constexpr const char* element = "Frame";

  explicit Frame(tavex_base* parent);
  Frame(tavex_base* parent, xml_reader& reader);
  Frame(tavex_base* parent, const Frame& source);

  void write(xml_writer& writer) const override;
  // The host properties of the class's own fields, in registration order.
  static std::span<const property_row> host_properties();
  // The plain description of the same fields, in the same order.
  static std::span<const field_info> field_infos();

  std::array<double, 3> position{};
  std::string positionOrigin;
  std::string positionReferenceFrame;
  std::string positionUnits;
  std::array<double, 9> orientation{};
  std::string orientationType;
  std::string orientationUnits;
  std::string orientationReferenceFrame;
  // For host users only: neither read from nor written to the file, but copied.
  std::string show;
};

}  // namespace tavex
