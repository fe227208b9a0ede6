// The common base of what stands side by side in a subsystem (bodies, grounds, joints,
// ports, subsystems): a status text and an owned handle object.
#pragma once

#include <string>
#include <tuple>

#include "core/described.hpp"
#include "core/kv_object.hpp"
#include "model/handle.hpp"

namespace tavex {

struct block_members : KVObject {
  using KVObject::KVObject;
  // Owned, normally a Handle; never null once constructed. Not stored in the file: every
  // block read gets a new default one.
  tavex_base* handle = nullptr;
  std::string status;
};

class Block : public described<Block, block_members, "Block"> {
 public:
  using described::described;
  static constexpr auto fields = std::tuple{
      host_only{slot_of<Handle>("handle", &Block::handle)},
      leaf_field{"status", &Block::status},
  };
};

}  // namespace tavex
