// A named object that carries a port handle: the base of frames and joint sides, and what
// stands at either end of a port.
#pragma once

#include <tuple>

#include "core/described.hpp"
#include "core/kv_object.hpp"
#include "model/port_handle.hpp"

namespace tavex {

struct connectable_members : KVObject {
  using KVObject::KVObject;
  // Owned, normally a PortHandle; never null once constructed. Not stored in the file:
  // every connectable read gets a new default one.
  tavex_base* port = nullptr;
};

class Connectable : public described<Connectable, connectable_members, "Connectable"> {
 public:
  using described::described;
  static constexpr auto fields =
      std::tuple{host_only{slot_of<PortHandle>("port", &Connectable::port)}};
};

}  // namespace tavex
