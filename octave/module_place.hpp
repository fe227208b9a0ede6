// Where the Octave front end finds the module: next to this oct-file, one folder up (the
// installed layout) or where the build tree puts it, unless $TAVEX_MODULE names it.
#pragma once

#include "frontend/module_link.hpp"

namespace tavex_octave {

// The link, loading the module on the first call; an error naming every place tried when
// it cannot be loaded (a later call tries again).
tavex::frontend::module_link& module_link();

}  // namespace tavex_octave
