// Taking elements out of a list property, with every connection to what stays kept.
//
// Through the host a list is set whole, and the elements that stay become copies: a joint
// side connected to one of them (or to anything inside one), and every side inside one,
// would be left connected to the old objects, which are no longer part of the model. The
// removal notes each such side by its place relative to the list before the list is set,
// and connects the copies again afterwards. A side outside the elements removed that is
// connected into one of them cannot be kept: it is named before anything changes and, when
// the removal is forced, left unconnected.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/runtime.hpp"

namespace tavex::frontend {

// Leaves a joint side connected to nothing; the side's owner then holds a new side in its
// place. failure when no property of the owner holds it.
void disconnect(const vornel::Ref& side);

class list_removal {
 public:
  // Plans taking the elements at the positions `removed` (from 0, each less than the list's
  // length) out of the list property `list` of owner, in the model below root. Reads the
  // model; changes nothing.
  list_removal(const vornel::Ref& root, const vornel::Ref& owner, std::string list,
               std::vector<std::size_t> removed);

  // The joint sides that stay but are connected to an element removed or to what it holds,
  // by their paths from root (list elements by name where that is unique), in document
  // order; empty when nothing would be cut.
  const std::vector<std::string>& cut_sides() const { return cut_; }

  // Takes the elements out: the list is set to the elements that stay, and every joint side
  // is connected as before, but the cut sides, which are left unconnected. before_setting,
  // when given, is called with each element of the list as it was, just before the list is
  // set. appended, when given, are set at the list's end after the elements that stay (the
  // list then holds their copies, as it does of the others). failure when the host refuses
  // a step.
  void apply(const std::function<void(const vornel::Ref& element)>& before_setting = nullptr,
             const std::vector<vornel::Ref>& appended = {});

 private:
  // A place in the model relative to the list: inside its element `element` at the path
  // `inside` (empty for the element itself), or, outside the list, the object itself.
  struct place {
    std::optional<std::size_t> element;
    std::string inside;
    vornel::Ref outside;
  };
  struct noted_side {
    place side;
    std::string property;  // the side's property that refers
    place connection;
    bool cut;  // it connects to an element removed or to what it holds
  };
  bool is_removed(const std::optional<std::size_t>& element) const;
  place moved(place at) const;

  vornel::Ref owner_;
  std::string list_;
  std::vector<vornel::Ref> elements_;
  std::vector<bool> removed_;
  std::vector<noted_side> noted_;
  std::vector<std::string> cut_;
};

}  // namespace tavex::frontend
