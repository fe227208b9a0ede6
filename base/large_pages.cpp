// Measured on a busy machine (Linux, large pages on request, the kernel compacting memory
// for them when asked): readying 2 MiB takes about 45 us on a large page that is free,
// about 550 us on small pages, and 2 to 4 ms on a large page the kernel has to make by
// compacting memory first; which of the first and the last a read meets changes from one
// minute to the next. A step that takes more than half what small pages would cost is taken
// as the sign that large pages are being made rather than found: the steps after it take
// small pages, until as many megabytes again as before have been readied on them, twice as
// many after each failed try. A read then loses at most one slow step per try, and a few
// tries in a whole gigabyte, however long large pages stay dear.
#include "base/large_pages.hpp"

#include <atomic>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <time.h>
#endif

namespace tavex::large_pages {

#if defined(__linux__) && defined(MADV_HUGEPAGE) && defined(MADV_POPULATE_WRITE)

namespace {

constexpr long long dear_step_ns = 250000;
constexpr std::uint64_t first_wait = std::uint64_t{128} << 20;

// Bytes still to be readied on small pages before large pages are tried again, and how many
// the next failed try waits. Shared by every thread: what they meet is the system's state.
std::atomic<std::uint64_t> small_pages_left{0};
std::atomic<std::uint64_t> next_wait{first_wait};

long long thread_ns() noexcept {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Takes `n` bytes off the wait; true when it was not over yet.
bool waiting(std::uint64_t n) noexcept {
  std::uint64_t left = small_pages_left.load(std::memory_order_relaxed);
  while (left != 0) {
    const std::uint64_t rest = left > n ? left - n : 0;
    if (small_pages_left.compare_exchange_weak(left, rest, std::memory_order_relaxed)) return true;
  }
  return false;
}

}  // namespace

void prepare(void* at, std::size_t length) noexcept {
  char* step = static_cast<char*>(at);
  for (char* end = step + length; step < end; step += size) {
    if (waiting(size)) {
      // Taken now rather than fault by fault: one call instead of hundreds of faults.
      (void)::madvise(step, size, MADV_POPULATE_WRITE);
      continue;
    }
    const long long start = thread_ns();
    (void)::madvise(step, size, MADV_HUGEPAGE);
    (void)::madvise(step, size, MADV_POPULATE_WRITE);
    if (thread_ns() - start > dear_step_ns) {
      const std::uint64_t wait = next_wait.load(std::memory_order_relaxed);
      small_pages_left.store(wait, std::memory_order_relaxed);
      next_wait.store(wait < (first_wait << 6) ? wait * 2 : wait, std::memory_order_relaxed);
    } else {
      next_wait.store(first_wait, std::memory_order_relaxed);
    }
  }
}

#else

void prepare(void*, std::size_t) noexcept {}

#endif

}  // namespace tavex::large_pages
