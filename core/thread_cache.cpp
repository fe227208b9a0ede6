// The fiber-local slots that hold each thread's kept objects on Windows. Elsewhere the
// objects are plain thread_local ones, and nothing here is built.
#include "core/thread_cache.hpp"

#ifdef _WIN32
#include <windows.h>

#include <atomic>

namespace tavex {

namespace {

// Trivially destructible, so that it still reads true after the slots are gone.
constinit std::atomic<bool> slots_closed{false};

}  // namespace

thread_slot::thread_slot(callback destroy) noexcept : index_(::FlsAlloc(destroy)) {}

thread_slot::~thread_slot() {
  slots_closed.store(true, std::memory_order_release);
  // Freeing the slot hands every thread's value to the callback.
  if (index_ != FLS_OUT_OF_INDEXES) ::FlsFree(index_);
}

void* thread_slot::get() const noexcept {
  return index_ != FLS_OUT_OF_INDEXES ? ::FlsGetValue(index_) : nullptr;
}

bool thread_slot::set(void* value) const noexcept {
  return index_ != FLS_OUT_OF_INDEXES && ::FlsSetValue(index_, value) != 0;
}

bool thread_slot::closed() noexcept {
  return slots_closed.load(std::memory_order_acquire);
}

}  // namespace tavex

#endif
