// A block fixed to the world, with the one frame through which things attach to it.
#pragma once

#include <tuple>

#include "core/described.hpp"
#include "model/block.hpp"
#include "model/frame.hpp"

namespace tavex {

struct ground_members : Block {
  using Block::Block;
  tavex_base* frame = nullptr;  // owned, normally a Frame; never null once constructed
};

class Ground : public described<Ground, ground_members, "Ground"> {
 public:
  using described::described;
  static constexpr auto fields = std::tuple{slot_of<Frame>("frame", &Ground::frame)};
};

}  // namespace tavex
