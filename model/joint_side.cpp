// A joint side's connection is refused when holding it would close a cycle of counted
// references.
#include "model/joint_side.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

#include "core/thread_cache.hpp"
#include "model/held_objects.hpp"

namespace tavex {

bool joint_side_members::would_cycle(const tavex_base* target) const {
  if (target == nullptr) return false;
  // Reused from call to call on a thread: every connection read from a file is checked.
  struct walk_lists {
    std::vector<const tavex_base*> owners, pending;
  };
  std::optional<walk_lists> own;
  walk_lists* lists = thread_cache<walk_lists>::get();
  if (lists == nullptr) lists = &own.emplace();
  std::vector<const tavex_base*>& owners = lists->owners;
  std::vector<const tavex_base*>& pending = lists->pending;
  owners.clear();
  for (const tavex_base* p = this; p != nullptr; p = p->parent) {
    if (p == target) return true;
    owners.push_back(p);
  }
  std::sort(owners.begin(), owners.end(), std::less<>());

  // Owned children form a tree; only further connections can lead to an object twice.
  std::unordered_set<const tavex_base*> seen_through_connections;
  pending.assign(1, target);
  bool cycle = false;
  while (!pending.empty() && !cycle) {
    const tavex_base* next = pending.back();
    pending.pop_back();
    auto visit = [&](const tavex_base* held, bool shared) {
      if (cycle) return;
      if (std::binary_search(owners.begin(), owners.end(), held, std::less<>())) {
        cycle = true;
      } else if (!shared || seen_through_connections.insert(held).second) {
        pending.push_back(held);
      }
    };
    for_each_held(next, visit);
  }
  return cycle;
}

}  // namespace tavex
