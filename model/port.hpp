// A connection port: a block with an outside and an inside end, each a connectable owned
// by the port, to which joint sides elsewhere in the model may be attached.
#pragma once

#include <tuple>

#include "core/described.hpp"
#include "model/block.hpp"
#include "model/connectable.hpp"

namespace tavex {

struct port_members : Block {
  using Block::Block;
  tavex_base* outside = nullptr;  // owned, normally a Connectable; never null once constructed
  tavex_base* inside = nullptr;   // owned, normally a Connectable; never null once constructed
};

class Port : public described<Port, port_members, "Port"> {
 public:
  using described::described;
  static constexpr auto fields = std::tuple{
      slot_of<Connectable>("outside", &Port::outside),
      slot_of<Connectable>("inside", &Port::inside),
  };
};

}  // namespace tavex
