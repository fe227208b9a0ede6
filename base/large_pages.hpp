// When a large block of memory is worth backing by the system's large pages. A document of
// hundreds of megabytes touches tens of thousands of small pages, and each first touch costs
// a page fault: large pages make that a few hundred. But where the system has no large page
// free it must first compact its memory, and then a large page costs many times what its
// small pages would have. So memory is readied a large page at a time, and the time each
// step takes tells whether large pages still come cheap; when one does not, the following
// steps take small pages, and large pages are tried again only after many megabytes more.
#pragma once

#include <cstddef>

namespace tavex::large_pages {

// The unit of the steps, and the alignment a block needs to sit on large pages.
constexpr std::size_t size = std::size_t{2} << 20;

// Readies `length` bytes at `at` (aligned to `size`, `length` a multiple of it) for use: on
// large pages while they come cheap, otherwise on small ones; the pages are taken at once.
// Memory that is not readied still works; it is just taken page by page as it is touched.
void prepare(void* at, std::size_t length) noexcept;

}  // namespace tavex::large_pages
