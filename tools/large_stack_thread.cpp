#include "large_stack_thread.hpp"

namespace tavex::tool {

namespace {

// With room to spare under the sanitizers. It is address space: only the pages a walk
// touches take memory.
constexpr std::size_t stack_size = std::size_t{512} << 20;

}  // namespace

bool large_stack_thread::start(std::function<void()> run) {
  if (running_) return false;
  run_ = std::move(run);
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  running_ = pthread_attr_setstacksize(&attributes, stack_size) == 0 &&
             pthread_create(&thread_, &attributes, entry, this) == 0;
  pthread_attr_destroy(&attributes);
  return running_;
}

void large_stack_thread::join() {
  if (!running_) return;
  pthread_join(thread_, nullptr);
  running_ = false;
}

void* large_stack_thread::entry(void* self) {
  static_cast<large_stack_thread*>(self)->run_();
  return nullptr;
}

}  // namespace tavex::tool
