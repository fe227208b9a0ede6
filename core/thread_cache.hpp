// An object that each thread keeps for its own next use, made on the thread's first use and
// destroyed when the thread ends: memory that work repeated on one thread reuses.
//
// On Windows a C++ thread_local object with a destructor is not safe: the thread library
// frees a thread's thread-local storage before the compiler's run-time calls the destructors
// of the objects in it, which then run on freed memory. There the object is held in a
// fiber-local slot instead, whose callback is handed the object itself when the thread ends
// (for the library's threads, after their C++ thread-local destructors have run); no
// thread-local storage holds any part of it, so its end touches nothing already freed.
#pragma once

#include <new>
#include <type_traits>

namespace tavex {

#ifdef _WIN32
// One fiber-local slot of the module.
class thread_slot {
 public:
  using callback = void(__stdcall*)(void*);

  explicit thread_slot(callback destroy) noexcept;
  // As the module is unloaded: every thread's object is destroyed, and the module's slots
  // are closed, so that no thread's end calls into code that is gone.
  ~thread_slot();
  thread_slot(const thread_slot&) = delete;
  thread_slot& operator=(const thread_slot&) = delete;

  // The calling thread's value, or null.
  void* get() const noexcept;
  // False when the value could not be stored (no slot, or no memory for it).
  bool set(void* value) const noexcept;
  // Whether the module's slots are closed.
  static bool closed() noexcept;

 private:
  unsigned long index_;
};
#endif

template <typename T>
class thread_cache {
  static_assert(std::is_nothrow_default_constructible_v<T>);

 public:
  // The calling thread's object; null when none can be had (on Windows: no slot or no
  // memory, or the module is being unloaded), in which case the caller does without.
  static T* get() noexcept {
#ifdef _WIN32
    static const thread_slot slot(&destroy);
    if (thread_slot::closed()) return nullptr;
    if (void* kept = slot.get()) return static_cast<T*>(kept);
    T* object = new (std::nothrow) T;
    if (object != nullptr && !slot.set(object)) {
      delete object;
      object = nullptr;
    }
    return object;
#else
    thread_local T object;
    return &object;
#endif
  }

 private:
#ifdef _WIN32
  static void __stdcall destroy(void* object) noexcept {
    delete static_cast<T*>(object);
  }
#endif
};

}  // namespace tavex
