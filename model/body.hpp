// A rigid body: mass properties with the names of their units, the coordinate frames
// attached to it, and the name of its geometry file. Nothing here interprets the units.
#pragma once

#include <array>
#include <string>
#include <tuple>

#include "core/described.hpp"
#include "model/block.hpp"
#include "model/frame.hpp"

namespace tavex {

struct body_members : Block {
  using Block::Block;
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

class Body : public described<Body, body_members, "Body"> {
 public:
  using described::described;
  static constexpr auto fields = std::tuple{
      leaf_field{"mass", &Body::mass},
      leaf_field{"massUnits", &Body::massUnits},
      leaf_field{"inertia", &Body::inertia},
      leaf_field{"inertiaUnits", &Body::inertiaUnits},
      leaf_field{"volume", &Body::volume},
      leaf_field{"volumeUnits", &Body::volumeUnits},
      leaf_field{"surfaceArea", &Body::surfaceArea},
      leaf_field{"surfaceAreaUnits", &Body::surfaceAreaUnits},
      list_of<Frame>("frames", &Body::frames),
      leaf_field{"geometryFileName", &Body::geometryFileName},
  };
};

}  // namespace tavex
