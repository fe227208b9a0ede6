// How a model object makes, copies and lets go of the children it keeps in its fields:
// default children, deep copies, appending to owned lists and releasing one field.
#pragma once

#include <cstddef>

#include "base/tavex_base.hpp"
#include "core/ownership.hpp"

namespace tavex {

// A new default object of class T under the given parent (count 1, owned by the caller).
template <class T>
tavex_base* make_default(tavex_base* parent) {
  return new T(parent);
}

// A complete deep copy of `source` under `new_parent` (count 1, owned by the caller).
// Copies run in a loop rather than down the stack, so a tree of any depth can be copied:
// while one runs, copy constructors only queue their children (clone_into, clone_list),
// and the loop copies them afterwards. Should any copy fail, what was built is released
// and the exception passes on.
tavex_base* clone_child(const tavex_base* source, tavex_base* new_parent);

// For copy constructors: `slot` receives the clone of `source` under `new_parent`, once
// the running deep copy reaches it (at once when none runs). Until then it stays null.
void clone_into(const tavex_base* source, tavex_base* new_parent, tavex_base*& slot);

// For copy constructors: appends a clone of every element of `source`, in order, with
// `new_parent` as parent, filled in as clone_into fills a slot.
void clone_list(const object_list& source, tavex_base* new_parent, object_list& target);

// Appends a new child to an owned list; should the list fail to grow, the child is
// released, so it never leaks.
void append_owned(object_list& list, tavex_base* fresh);

// Releases one owned field (orphaning what others still hold) and leaves it empty.
inline void release_field(const tavex_base* owner, tavex_base*& slot) {
  tavex_base* old = slot;
  slot = nullptr;
  release_owned(owner, old);
}
inline void release_field(const tavex_base* owner, object_list& list) {
  release_all_owned(owner, list);
}

}  // namespace tavex
