// A coordinate frame: a position and an orientation, each with the names of its origin or
// type, its unit and its frame of reference as they stand in the file.
#pragma once

#include <array>
#include <string>
#include <tuple>

#include "core/described.hpp"
#include "model/connectable.hpp"

namespace tavex {

struct frame_members : Connectable {
  using Connectable::Connectable;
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

class Frame : public described<Frame, frame_members, "Frame"> {
 public:
  using described::described;
  static constexpr auto fields = std::tuple{
      leaf_field{"position", &Frame::position},
      leaf_field{"positionOrigin", &Frame::positionOrigin},
      leaf_field{"positionReferenceFrame", &Frame::positionReferenceFrame},
      leaf_field{"positionUnits", &Frame::positionUnits},
      leaf_field{"orientation", &Frame::orientation},
      leaf_field{"orientationType", &Frame::orientationType},
      leaf_field{"orientationUnits", &Frame::orientationUnits},
      leaf_field{"orientationReferenceFrame", &Frame::orientationReferenceFrame},
      host_only{leaf_field{"show", &Frame::show}},
  };
};

}  // namespace tavex
