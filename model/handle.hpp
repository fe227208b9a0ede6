// The handle object every block owns: one number that host users attach to its owner.
#pragma once

#include <tuple>

#include "core/described.hpp"
#include "core/kv_object.hpp"

namespace tavex {

struct handle_members : KVObject {
  using KVObject::KVObject;
  double h = 0.0;
};

class Handle : public described<Handle, handle_members, "Handle"> {
 public:
  using described::described;
  static constexpr auto fields = std::tuple{leaf_field{"h", &Handle::h}};
};

}  // namespace tavex
