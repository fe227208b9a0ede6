// A joint primitive: an axis and the name of the frame it is given in.
#pragma once

#include <array>
#include <string>
#include <tuple>

#include "core/described.hpp"
#include "core/kv_object.hpp"

namespace tavex {

struct primitive_members : KVObject {
  using KVObject::KVObject;
  std::string referenceFrame;  // a name, never looked up
  std::array<double, 3> axis{};
};

class Primitive : public described<Primitive, primitive_members, "Primitive"> {
 public:
  using described::described;
  static constexpr auto fields = std::tuple{
      leaf_field{"referenceFrame", &Primitive::referenceFrame},
      leaf_field{"axis", &Primitive::axis},
  };
};

}  // namespace tavex
