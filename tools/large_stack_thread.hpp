// A thread with a stack sized for the deepest document the parser accepts. Model trees can
// nest thousands of levels deep and the walks over them recurse, so every thread that reads
// or walks a model runs on one of these.
#pragma once

#include <pthread.h>

#include <functional>

namespace tavex::tool {

class large_stack_thread {
 public:
  large_stack_thread() = default;
  large_stack_thread(const large_stack_thread&) = delete;
  large_stack_thread& operator=(const large_stack_thread&) = delete;
  // Joins a thread that is still running.
  ~large_stack_thread() { join(); }

  // Starts `run` on a new thread; false when the system has no room for one (then nothing
  // runs and the caller may run it itself, on the stack it has).
  bool start(std::function<void()> run);
  // Waits for the thread to end; nothing when none was started.
  void join();

 private:
  static void* entry(void* self);
  std::function<void()> run_;
  pthread_t thread_{};
  bool running_ = false;
};

}  // namespace tavex::tool
