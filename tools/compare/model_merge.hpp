// A three-way merge of models as object trees: what one side changed from the common
// ancestor is taken into the other, object by object, matched as `diff` matches them, and
// what both changed in different ways is a conflict, never settled silently.
#pragma once

#include <string>
#include <vector>

#include "runtime/runtime.hpp"

namespace tavex::tool {

// Something both sides changed, each its own way: where, what each of the three models
// has there, and what happened.
struct merge_conflict {
  std::string path;  // from the root, list elements by name where that is unique
  std::string base, ours, theirs;
  std::string what;  // "changed on both sides", "changed in ours, removed in theirs", ...
};

// Takes into `merged`, a model read from the same document as ours, what theirs changed
// from base: a value changed on one side only takes that side's value, elements added or
// removed on either side are added or removed, and a connection to another object follows
// the side that moved it, found again in the merged model by the objects matched. Where
// both sides changed something differently, merged keeps ours and the conflict is returned,
// in the order of the walk. failure when the host refuses a step.
std::vector<merge_conflict> merge_models(const vornel::Ref& base, const vornel::Ref& ours,
                                         const vornel::Ref& theirs, const vornel::Ref& merged);

}  // namespace tavex::tool
