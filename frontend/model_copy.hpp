// A second model equal to one in memory: what a three-way merge changes while it still
// compares the model it started from, without reading the file again.
#pragma once

#include <map>

#include "runtime/runtime.hpp"

namespace tavex::frontend {

struct model_copy {
  vornel::Ref root;
  // Each object of the model copied (by its host object) to the object that stands for it
  // in the copy.
  std::map<const void*, vornel::Ref> copies;
  // The copy's object for one of the model copied, or an empty handle.
  vornel::Ref copy_of(const vornel::Ref& original) const;
};

// A copy of the model below root: a new root of its class holding copies of everything
// root's stored properties hold, each connection within the model connected to the copy of
// its target, and one to anything outside left as it is. failure when the host refuses a
// step.
model_copy copy_model(const vornel::Ref& root);

}  // namespace tavex::frontend
