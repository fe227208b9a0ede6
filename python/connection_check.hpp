// Before a model is written: the references (a joint side's connection) whose target is
// not part of the document being written, which the file would hold as unconnected.
//
// The references are the front-end layer's (frontend/connection_check.hpp); what is
// Python's own is the description of each target, with where it was when the document
// still held it.
#pragma once

#include <string>
#include <vector>

#include "runtime/runtime.hpp"

namespace tavex_python {

struct LostReference {
  std::string
      path;  // of the property holding it, from the root: "subsystem.joints[0].base.connection"
  // What it refers to, and where that was when the document still held it (when its
  // handle tells): 'Frame "CS1" (once at subsystem.grounds[0].frame)'.
  std::string target;
};

// Every such reference, in the order the walk meets them.
std::vector<LostReference> lost_references(const vornel::Ref& root);

}  // namespace tavex_python
