// Measured on a busy machine (Linux, large pages on request, the kernel compacting memory
// for them when asked): readying 2 MiB takes about 45 us on a large page that is free,
// about 550 us on small pages, and 2 to 4 ms on a large page the kernel has to make by
// compacting memory first; which of the first and the last a read meets changes from one
// minute to the next. A step that takes more than half what small pages would cost is taken
// as the sign that large pages are being made rather than found: the steps after it take
// small pages until 128 MiB have been readied on them, twice as many after each try that is
// dear again. A read then loses at most one slow step per try, and a few tries in a whole
// gigabyte, however long large pages stay dear.
#include "base/large_pages.hpp"

#if defined(__linux__)
#include <sys/mman.h>
#include <time.h>
#endif

namespace tavex::large_pages {

bool step_policy::try_large() noexcept {
  std::uint64_t left = small_pages_left_.load(std::memory_order_relaxed);
  while (left != 0) {
    const std::uint64_t rest = left > size ? left - size : 0;
    if (small_pages_left_.compare_exchange_weak(left, rest, std::memory_order_relaxed)) {
      return false;
    }
  }
  return true;
}

void step_policy::large_step_took(long long ns) noexcept {
  if (ns > dear_step_ns) {
    const std::uint64_t wait = next_wait_.load(std::memory_order_relaxed);
    small_pages_left_.store(wait, std::memory_order_relaxed);
    next_wait_.store(wait < (first_wait << 6) ? wait * 2 : wait, std::memory_order_relaxed);
  } else {
    next_wait_.store(first_wait, std::memory_order_relaxed);
  }
}

#if defined(__linux__) && defined(MADV_HUGEPAGE) && defined(MADV_POPULATE_WRITE)

namespace {

step_policy policy;

long long thread_ns() noexcept {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

void prepare(void* at, std::size_t length) noexcept {
  char* step = static_cast<char*>(at);
  for (char* end = step + length; step < end; step += size) {
    if (!policy.try_large()) {
      // Taken now rather than fault by fault: one call instead of hundreds of faults.
      (void)::madvise(step, size, MADV_POPULATE_WRITE);
      continue;
    }
    const long long start = thread_ns();
    (void)::madvise(step, size, MADV_HUGEPAGE);
    (void)::madvise(step, size, MADV_POPULATE_WRITE);
    policy.large_step_took(thread_ns() - start);
  }
}

#else

void prepare(void*, std::size_t) noexcept {}

#endif

}  // namespace tavex::large_pages
