// Lists read from model objects, kept for as long as the model they belong to is in use from
// Octave. Reading a list through the host gives every element's handle, which costs time in
// proportion to the list's length; a path such as m.subsystem.bodies{i} reads the list
// anew each time it is evaluated, so the last lists read are kept and shared, and element
// access costs the same whatever the list's length.
//
// A kept list is let go when its owner's lists change through this front end (a set of the
// property, a method called on the owner) and when no wrapper of its model is left.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "runtime/runtime.hpp"

namespace tavex_octave {

struct ListSnapshot;
using Snapshot = std::shared_ptr<const ListSnapshot>;

// A list as read at one moment: the object and property it was read from and its elements.
// A list made from another by taking elements out (L(i) = []) keeps that list and the
// positions taken out, so that setting it where it was read takes them out of the model
// with every connection to the elements that stay kept.
struct ListSnapshot {
  vornel::Ref owner;
  std::string property;
  std::vector<vornel::Ref> elements;
  Snapshot removed_from;
  std::vector<std::size_t> removed;
  bool force = false;  // joint sides connected into what is removed are left unconnected
};

// The topmost handle above a handle (the handle itself at the top): the model it belongs to.
const KDInterface* model_of(const KDInterface* handle);

class ListMemo {
 public:
  // The list as it is now, from the memo when it holds it, else read and kept.
  Snapshot read(const vornel::Ref& owner, const std::string& property);
  // Lets go of the lists of an object whose lists may have changed.
  void forget_owner(const KDInterface* owner);
  // Lets go of the lists of one model, or of all.
  void forget_model(const KDInterface* model);
  void clear();

 private:
  struct Entry {
    Snapshot list;
    const KDInterface* model;
  };
  template <typename Gone>
  void forget(Gone gone);

  static constexpr std::size_t capacity = 8;
  std::vector<Entry> entries_;  // the most recently used last
};

// The one memo of the process; never destroyed (wrappers may go while Octave shuts down).
ListMemo& list_memo();

}  // namespace tavex_octave
