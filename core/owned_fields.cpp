// Deep copies of owned children without recursion, and growing owned lists safely.
#include "core/owned_fields.hpp"

#include <utility>
#include <vector>

namespace tavex {

namespace {

// One child still to be copied, and where its copy goes.
struct clone_task {
  const tavex_base* source;
  tavex_base* new_parent;
  tavex_base** slot;
};

// The children queued by the copy constructors of the deep copy running on this thread.
struct clone_run {
  std::vector<clone_task> pending;
};

thread_local clone_run* running = nullptr;

}  // namespace

tavex_base* clone_child(const tavex_base* source, tavex_base* new_parent) {
  if (source == nullptr) return nullptr;
  clone_run run;
  struct restore {
    clone_run* outer;
    ~restore() { running = outer; }
  } restore_outer{std::exchange(running, &run)};

  tavex_base* copy = source->clone(new_parent);
  try {
    // Each copy queues its own children; the slots they fill belong to objects made
    // earlier in this loop, which stay where they are until it ends.
    while (!run.pending.empty()) {
      clone_task task = run.pending.back();
      run.pending.pop_back();
      *task.slot = task.source->clone(task.new_parent);
    }
  } catch (...) {
    // The slots not reached are still null, which releasing accepts.
    run.pending.clear();
    tavex_base::release(copy);
    throw;
  }
  return copy;
}

void clone_into(const tavex_base* source, tavex_base* new_parent, tavex_base*& slot) {
  if (running == nullptr || source == nullptr) {
    slot = clone_child(source, new_parent);
    return;
  }
  running->pending.push_back({source, new_parent, &slot});
}

void clone_list(const object_list& source, tavex_base* new_parent, object_list& target) {
  // Reserved first, so that the queued slots do not move while the list is filled.
  target.reserve(target.size() + source.size());
  for (const tavex_base* element : source) {
    target.push_back(nullptr);
    clone_into(element, new_parent, target.back());
  }
}

void append_owned(object_list& list, tavex_base* fresh) {
  try {
    list.push_back(fresh);
  } catch (...) {
    tavex_base::release(fresh);
    throw;
  }
}

}  // namespace tavex
