// A walk over a model object and everything it owns, as the file holds them: the parts kept
// for host users only are left out, and objects held elsewhere (a joint side's connection)
// are not walked into.
#pragma once

#include <functional>

#include "runtime/runtime.hpp"

namespace tavex::frontend {

// Calls visit for root and each object it owns, each before what it owns in turn.
void walk_owned(const vornel::Ref& root, const std::function<void(const vornel::Ref&)>& visit);

}  // namespace tavex::frontend
