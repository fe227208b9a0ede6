// The module tavex.so as the tool finds it: beside the program, in the build tree's layout
// or an installed one.
#pragma once

#include <string>

#include "frontend/module_link.hpp"
#include "tools/front_end_layer.hpp"

namespace tavex::tool {

class host_module {
 public:
  // Loads the module on first use: $TAVEX_MODULE when set, else the module next to the tool
  // (build tree: ../host/tavex.so; installed: ../lib/tavex/tavex.so). failure, naming every
  // place tried, when it cannot be loaded.
  static frontend::module_link& get();
};

}  // namespace tavex::tool
