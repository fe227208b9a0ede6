// When a large block of memory is worth backing by the system's large pages. A document of
// hundreds of megabytes touches tens of thousands of small pages, and each first touch costs
// a page fault: large pages make that a few hundred. But where the system has no large page
// free it must first compact its memory, and then a large page costs many times what its
// small pages would have. So memory is readied a large page at a time, and the time each
// step takes tells whether large pages still come cheap; when one does not, the following
// steps take small pages, and large pages are tried again only after many megabytes more.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace tavex::large_pages {

// The unit of the steps, and the alignment a block needs to sit on large pages.
constexpr std::size_t size = std::size_t{2} << 20;

// Readies `length` bytes at `at` (aligned to `size`, `length` a multiple of it) for use: on
// large pages while they come cheap, otherwise on small ones; the pages are taken at once.
// Memory that is not readied still works; it is just taken page by page as it is touched.
void prepare(void* at, std::size_t length) noexcept;

// The choice, step by step, between large and small pages. A step on large pages that costs
// more than `dear_step_ns` sends the next `first_wait` bytes to small pages, twice as many
// after each try that is dear again (up to 64 times as many), and a cheap try ends the
// doubling. One policy serves the whole process: what its threads meet is the system's state.
class step_policy {
 public:
  static constexpr long long dear_step_ns = 250000;
  static constexpr std::uint64_t first_wait = std::uint64_t{128} << 20;

  // Whether the next step (of `size` bytes) tries large pages; a step that does not is
  // counted against the wait.
  bool try_large() noexcept;
  // What the step that tried them took.
  void large_step_took(long long ns) noexcept;

 private:
  std::atomic<std::uint64_t> small_pages_left_{0};
  std::atomic<std::uint64_t> next_wait_{first_wait};
};

}  // namespace tavex::large_pages
