// Copying owned children with a bounded nesting depth, and growing owned lists safely.
#include "core/owned_fields.hpp"

#include <stdexcept>
#include <string>

namespace tavex {

namespace {

thread_local int clone_depth = 0;

// Counts one level of nested copying for as long as it runs.
class clone_level {
 public:
  clone_level() {
    if (clone_depth >= max_clone_depth) {
      throw std::length_error("model tree nested more than " + std::to_string(max_clone_depth) +
                              " levels deep cannot be copied");
    }
    ++clone_depth;
  }
  clone_level(const clone_level&) = delete;
  clone_level& operator=(const clone_level&) = delete;
  ~clone_level() { --clone_depth; }
};

}  // namespace

tavex_base* clone_child(const tavex_base* source, tavex_base* new_parent) {
  clone_level level;
  return source->clone(new_parent);
}

void append_owned(object_list& list, tavex_base* fresh) {
  try {
    list.push_back(fresh);
  } catch (...) {
    tavex_base::release(fresh);
    throw;
  }
}

void clone_list(const object_list& source, tavex_base* new_parent, object_list& target) {
  target.reserve(target.size() + source.size());
  for (const tavex_base* element : source) target.push_back(clone_child(element, new_parent));
}

}  // namespace tavex
