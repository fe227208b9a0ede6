// The references held for wrapper objects, and making wrappers for handles.
#include "wrappers.hpp"

#include <octave/cdef-class.h>
#include <octave/cdef-manager.h>
#include <octave/cdef-object.h>
#include <octave/cdef-utils.h>
#include <octave/ov-classdef.h>

#include <map>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "module_place.hpp"
#include "runtime/quoted.hpp"

namespace tavex_octave {

namespace {

// Ids are never reused, so a stale id (a wrapper saved and loaded again) finds nothing.
// Each model with a wrapper is counted, so that the lists kept for it go with its last
// wrapper.
class HeldRefs {
 public:
  std::uint64_t hold(vornel::Ref ref, Snapshot list = nullptr) {
    const std::uint64_t id = next_++;
    const KDInterface* model = model_of(ref.get());
    ++models_[model];
    held_.emplace(id, Held{std::move(ref), std::move(list), model});
    return id;
  }
  // The entry of an id, or null when it is not held.
  const auto* at(std::uint64_t id) const {
    auto it = held_.find(id);
    return it == held_.end() ? nullptr : &it->second;
  }
  void release(std::uint64_t id) {
    auto it = held_.find(id);
    if (it == held_.end()) return;
    // Out of the table first: giving the reference back runs module code.
    Held gone = std::move(it->second);
    held_.erase(it);
    auto count = models_.find(gone.model);
    if (count != models_.end() && --count->second == 0) {
      models_.erase(count);
      list_memo().forget_model(gone.model);
    }
  }
  std::size_t size() const { return held_.size(); }

 private:
  struct Held {
    vornel::Ref ref;  // the object, or the owner of the list
    Snapshot list;    // null for an object wrapper
    const KDInterface* model;
  };
  std::uint64_t next_ = 1;
  std::unordered_map<std::uint64_t, Held> held_;
  std::unordered_map<const KDInterface*, std::size_t> models_;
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

// The Octave object of a wrapper: a handle object whose reference is given back when Octave
// lets the object go, without running Octave code (a delete method would cost more than
// making the object).
class WrapperObject : public octave::handle_cdef_object {
 public:
  explicit WrapperObject(std::uint64_t id) : id_(id) {}
  ~WrapperObject() override {
    try {
      held().release(id_);
    } catch (...) {
      // Nothing can be reported from here; the reference is gone either way.
    }
  }
  std::uint64_t id() const { return id_; }

 private:
  std::uint64_t id_;
};

// A new object of the Octave class holding the id, made as the class's constructor would
// leave it, without calling the constructor: wrappers are made for every element reached.
// Its only stored property is the id.
octave_value make_wrapper(const std::string& class_name, std::uint64_t id) {
  static auto* classes = new std::map<std::string, octave::cdef_class>;
  auto known = classes->find(class_name);
  if (known == classes->end()) {
    known = classes->emplace(class_name, octave::lookup_class(class_name)).first;
  }
  octave::cdef_object object(new WrapperObject(id));
  object.set_class(known->second);
  object.put(id_property, octave_uint64(id));
  object.mark_as_constructed();
  return octave::to_ov(object);
}

octave_value wrapper_for(const std::string& class_name, vornel::Ref ref, Snapshot list) {
  const std::uint64_t id = held().hold(std::move(ref), std::move(list));
  try {
    return make_wrapper(class_name, id);
  } catch (...) {
    release(id);
    throw;
  }
}

// The id a wrapper holds, or 0 for a value that is not a wrapper of this front end.
std::uint64_t wrapper_id(const octave_value& value) {
  if (!value.is_classdef_object()) return 0;
  const octave::cdef_object& object = value.classdef_object_value()->get_object_ref();
  const auto* wrapper = dynamic_cast<const WrapperObject*>(object.get_rep());
  return wrapper == nullptr ? 0 : wrapper->id();
}

[[noreturn]] void not_a(const char* wanted, const octave_value& value) {
  std::string got = "a value of class " + vornel::quoted(value.class_name());
  if (value.is_classdef_object() && value.numel() != 1) {
    got = "an array of " + std::to_string(value.numel()) + " objects";
  }
  throw std::runtime_error(std::string("expected ") + wanted + ", got " + got);
}

}  // namespace

octave_value wrap(vornel::Ref handle) {
  if (!handle) return Matrix();
  const std::string& cls = octave_class_for(handle.class_of());
  return wrapper_for(cls, std::move(handle), nullptr);
}

octave_value wrap_list(Snapshot list) {
  vornel::Ref owner = list->owner;
  return wrapper_for(list_class, std::move(owner), std::move(list));
}

bool is_wrapper(const octave_value& value) {
  const auto* entry = held().at(wrapper_id(value));
  return entry != nullptr && entry->list == nullptr;
}

bool is_list(const octave_value& value) {
  const auto* entry = held().at(wrapper_id(value));
  return entry != nullptr && entry->list != nullptr;
}

vornel::Ref unwrap(const octave_value& value) {
  const std::uint64_t id = wrapper_id(value);
  if (id == 0 || value.class_name() == list_class) not_a("a tavex object", value);
  const auto* entry = held().at(id);
  if (entry == nullptr) {
    throw std::runtime_error("this " + value.class_name() + " object has been deleted");
  }
  return entry->ref;
}

Snapshot unwrap_list(const octave_value& value) {
  const auto* entry = held().at(wrapper_id(value));
  if (entry == nullptr || entry->list == nullptr) not_a("a tavex.List", value);
  return entry->list;
}

octave_value make_new(const std::string& octave_class, const octave_value_list& args) {
  const std::string prefix = "tavex.";
  if (octave_class.compare(0, prefix.size(), prefix) != 0) {
    throw std::runtime_error(vornel::quoted(octave_class) + " is not a class of the tavex package");
  }
  if (args.length() != 0) {
    throw std::runtime_error(octave_class + " takes no arguments: " + octave_class +
                             "() makes a new host object");
  }
  KDClass* cls = vornel::find_class(module_link().package(), octave_class.substr(prefix.size()));
  return wrapper_for(octave_class, vornel::create(cls), nullptr);
}

void release(std::uint64_t id) {
  held().release(id);
}

std::size_t held_count() {
  return held().size();
}

}  // namespace tavex_octave
