// The references held for wrapper objects, and making wrappers for handles.
#include "wrappers.hpp"

#include <octave/cdef-class.h>
#include <octave/cdef-object.h>
#include <octave/cdef-utils.h>
#include <octave/ov-classdef.h>
#include <octave/parse.h>

#include <map>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "module_link.hpp"

namespace tavex_octave {

namespace {

// Ids are never reused, so a stale id (a wrapper saved and loaded again) finds nothing.
class HeldRefs {
 public:
  std::uint64_t hold(vornel::Ref ref) {
    const std::uint64_t id = next_++;
    held_.emplace(id, Held{std::move(ref), false});
    return id;
  }
  // True when the id was waiting for its wrapper and now belongs to it.
  bool adopt(std::uint64_t id) {
    auto it = held_.find(id);
    if (it == held_.end() || it->second.adopted) return false;
    it->second.adopted = true;
    return true;
  }
  bool adopted(std::uint64_t id) const {
    auto it = held_.find(id);
    return it != held_.end() && it->second.adopted;
  }
  // A reference of its own, or an empty Ref when the id is not held.
  vornel::Ref at(std::uint64_t id) const {
    auto it = held_.find(id);
    return it == held_.end() ? vornel::Ref() : it->second.ref;
  }
  void release(std::uint64_t id) {
    auto it = held_.find(id);
    if (it == held_.end()) return;
    // Out of the table first: giving the reference back runs module code.
    vornel::Ref ref = std::move(it->second.ref);
    held_.erase(it);
  }
  std::size_t size() const { return held_.size(); }

 private:
  struct Held {
    vornel::Ref ref;
    bool adopted;
  };
  std::uint64_t next_ = 1;
  std::unordered_map<std::uint64_t, Held> held_;
};

// Never destroyed: Octave may delete wrappers while it shuts down.
HeldRefs& held() {
  static auto* refs = new HeldRefs;
  return *refs;
}

// The Octave class for handles of a host class, found once per host class.
const std::string& octave_class_for(const KDClass* cls) {
  static auto* known = new std::map<const KDClass*, std::string>;
  auto it = known->find(cls);
  if (it != known->end()) return it->second;
  std::string name = wrapper_class;
  for (const KDClass* c = cls; c != nullptr; c = c->getSuperClass()) {
    const std::string candidate = std::string("tavex.") + c->getName();
    if (octave::lookup_class(candidate, false).ok()) {
      name = candidate;
      break;
    }
  }
  return known->emplace(cls, std::move(name)).first->second;
}

// The id a wrapper holds; std::runtime_error for other values.
std::uint64_t wrapper_id(const octave_value& value) {
  if (!value.is_classdef_object()) {
    throw std::runtime_error("expected a tavex object, got a value of class '" +
                             value.class_name() + "'");
  }
  octave::cdef_object object = value.classdef_object_value()->get_object();
  octave::cdef_class cls = object.get_class();
  if (!cls.find_property(id_property).ok()) {
    throw std::runtime_error("expected a tavex object, got an object of class '" +
                             value.class_name() + "'");
  }
  if (object.is_array()) {
    throw std::runtime_error("expected one tavex object, got an array of " +
                             std::to_string(value.numel()) +
                             " (put objects in a cell array to pass a list)");
  }
  const octave_value id = object.get(id_property);
  if (!id.is_uint64_type() || id.numel() != 1) return 0;
  return id.uint64_scalar_value().value();
}

}  // namespace

octave_value wrap(vornel::Ref handle) {
  if (!handle) return Matrix();
  const std::string cls = octave_class_for(handle.class_of());
  const std::uint64_t id = held().hold(std::move(handle));
  octave_value_list made;
  try {
    made = octave::feval(cls, ovl(octave_uint64(id)), 1);
  } catch (...) {
    release(id);
    throw;
  }
  if (!held().adopted(id) || made.length() < 1 || !made(0).is_defined()) {
    release(id);
    throw std::runtime_error("the Octave class '" + cls + "' did not take its host reference");
  }
  return made(0);
}

bool is_wrapper(const octave_value& value) {
  if (!value.is_classdef_object()) return false;
  octave::cdef_object object = value.classdef_object_value()->get_object();
  octave::cdef_class cls = object.get_class();
  return !object.is_array() && cls.find_property(id_property).ok();
}

vornel::Ref unwrap(const octave_value& value) {
  const std::uint64_t id = wrapper_id(value);
  vornel::Ref ref = held().at(id);
  if (!ref) {
    throw std::runtime_error("this " + value.class_name() + " object has been deleted");
  }
  return ref;
}

std::uint64_t bind(const std::string& octave_class, const octave_value_list& token) {
  if (token.length() == 0) {
    const std::string prefix = "tavex.";
    if (octave_class.compare(0, prefix.size(), prefix) != 0) {
      throw std::runtime_error("'" + octave_class + "' is not a class of the tavex package");
    }
    KDClass* cls =
        vornel::find_class(ModuleLink::get().package(), octave_class.substr(prefix.size()));
    const std::uint64_t id = held().hold(vornel::create(cls));
    held().adopt(id);
    return id;
  }
  if (token.length() == 1 && token(0).is_uint64_type() && token(0).numel() == 1) {
    const std::uint64_t id = token(0).uint64_scalar_value().value();
    if (held().adopt(id)) return id;
  }
  throw std::runtime_error(octave_class + " takes no arguments: " + octave_class +
                           "() makes a new host object");
}

void release(std::uint64_t id) {
  held().release(id);
}

std::size_t held_count() {
  return held().size();
}

}  // namespace tavex_octave
