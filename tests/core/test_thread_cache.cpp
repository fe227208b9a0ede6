// Each thread's kept object: its own, the same on every use, and destroyed when the thread
// ends (on Windows by the fiber-local slot's callback, not by a thread_local destructor).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/thread_cache.hpp"

namespace {

struct counted {
  static inline std::atomic<int> made{0};
  static inline std::atomic<int> destroyed{0};
  int uses = 0;
  counted() noexcept { ++made; }
  ~counted() { ++destroyed; }
};

using tavex::thread_cache;

TEST(ThreadCache, EachThreadKeepsItsOwnObjectUntilItEnds) {
  counted* mine = thread_cache<counted>::get();
  ASSERT_NE(mine, nullptr);
  ++mine->uses;
  EXPECT_EQ(thread_cache<counted>::get(), mine);
  const int made = counted::made, destroyed = counted::destroyed;

  constexpr int threads = 3;
  for (int i = 0; i < threads; ++i) {
    counted* first = nullptr;
    counted* second = nullptr;
    int uses = -1;
    std::thread([&] {
      first = thread_cache<counted>::get();
      if (first != nullptr) ++first->uses;
      second = thread_cache<counted>::get();
      if (second != nullptr) uses = second->uses;
    }).join();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, mine);
    EXPECT_EQ(second, first);
    EXPECT_EQ(uses, 1);  // a new object, used once, not the main thread's
  }
  EXPECT_EQ(counted::made - made, threads);
  // Each ended thread's object is gone once the thread is joined; the main thread's stays.
  EXPECT_EQ(counted::destroyed - destroyed, threads);
  EXPECT_EQ(thread_cache<counted>::get(), mine);
  EXPECT_EQ(mine->uses, 1);
}

}  // namespace
