// How an owner lets go of what it owns. An owned child keeps a raw pointer to its owner;
// when the owner releases the child (destructor, list cleared, field replaced) while
// someone else still holds the child, that pointer must not dangle, so the owner first
// orphans the child. A shared (non-owned) reference is released with plain release.
#pragma once

#include "base/tavex_base.hpp"

namespace tavex {

// Orphans the child when `owner` is still its parent, then gives back the owner's reference.
inline void release_owned(const tavex_base* owner, tavex_base* child) {
  if (child == nullptr) return;
  if (child->parent == owner) child->parent = nullptr;
  tavex_base::release(child);
}

// Releases every element of an owned list and empties it.
inline void release_all_owned(const tavex_base* owner, object_list& list) {
  object_list taken;
  taken.swap(list);
  for (tavex_base* child : taken) release_owned(owner, child);
}

// Stores a new child in an owned slot and releases the old one. The caller makes the new
// child first (for example a clone of the given object), so that an old value the new one
// was copied from, or that holds the given object, is only released after the copy exists.
inline void replace_owned(const tavex_base* owner, tavex_base*& slot, tavex_base* fresh) {
  tavex_base* old = slot;
  slot = fresh;
  release_owned(owner, old);
}

}  // namespace tavex
