// How a model object makes, copies and lets go of the children it keeps in its fields:
// default children, deep copies, appending to owned lists, releasing fields in the
// destructor, and releasing what a constructor had built when it does not finish.
#pragma once

#include <cstddef>
#include <exception>
#include <tuple>

#include "core/ownership.hpp"
#include "core/tavex_base.hpp"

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

// Releases the owned fields in the order given, each list front to back.
template <class... Fields>
void release_fields(const tavex_base* owner, Fields&... fields) {
  (release_field(owner, fields), ...);
}

// Declared at the top of a constructor body: when the constructor is left by an exception,
// the owned fields it names are released. The destructor of a class whose constructor did
// not finish never runs, so without this the children read or copied so far would leak.
template <class... Fields>
class unwind_release {
 public:
  explicit unwind_release(const tavex_base* owner, Fields&... fields)
      : owner_(owner), fields_(fields...), exceptions_(std::uncaught_exceptions()) {}
  unwind_release(const unwind_release&) = delete;
  unwind_release& operator=(const unwind_release&) = delete;
  ~unwind_release() {
    if (std::uncaught_exceptions() > exceptions_) {
      std::apply([this](Fields&... fields) { release_fields(owner_, fields...); }, fields_);
    }
  }

 private:
  const tavex_base* owner_;
  std::tuple<Fields&...> fields_;
  int exceptions_;
};

template <class... Fields>
unwind_release(const tavex_base*, Fields&...) -> unwind_release<Fields...>;

}  // namespace tavex
