// The named model object: a name kept in the file, and a tag that host users may set and
// read but that is never stored. Every element class except the document root builds on it.
#pragma once

#include <string>
#include <tuple>

#include "base/tavex_base.hpp"
#include "core/described.hpp"

namespace tavex {

struct kv_object_members : tavex_base {
  using tavex_base::tavex_base;
  std::string name;
  double tag = 0.0;
};

class KVObject : public described<KVObject, kv_object_members, "KVObject"> {
 public:
  using described::described;
  static constexpr auto fields = std::tuple{
      leaf_field{"name", &KVObject::name},
      host_only{leaf_field{"tag", &KVObject::tag}},
  };
};

}  // namespace tavex
