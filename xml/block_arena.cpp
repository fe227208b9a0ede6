// Blocks grow from small to large, so that a small document takes little memory and a large
// one few blocks. The large blocks are aligned to the size of the system's large pages and,
// where the system offers them on request, asked to be backed by them: a document of
// hundreds of megabytes then costs a few hundred page faults instead of a few hundred
// thousand.
#include "xml/block_arena.hpp"

#include <algorithm>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tavex {

namespace {

constexpr std::size_t first_block = std::size_t{16} << 10;
constexpr std::size_t large_page = std::size_t{2} << 20;
constexpr std::size_t largest_block = std::size_t{8} << 20;

}  // namespace

struct block_arena::block {
  block* next;
  std::size_t size;  // of the whole block, this header included
  bool aligned;
};

block_arena::~block_arena() {
  for (block* b = blocks_; b != nullptr;) {
    block* next = b->next;
    if (b->aligned) {
      ::operator delete (static_cast<void*>(b), std::align_val_t{large_page});
    } else {
      ::operator delete(static_cast<void*>(b));
    }
    b = next;
  }
}

void* block_arena::allocate_in_new_block(std::size_t size) {
  constexpr std::size_t header = (sizeof(block) + 7) & ~std::size_t{7};
  std::size_t wanted = std::max(next_size_ != 0 ? next_size_ : first_block, size + header);
  const bool aligned = wanted >= large_page;
  if (aligned) wanted = (wanted + large_page - 1) & ~(large_page - 1);
  void* memory =
      aligned ? ::operator new (wanted, std::align_val_t{large_page}) : ::operator new(wanted);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (aligned) (void)::madvise(memory, wanted, MADV_HUGEPAGE);
#endif
  auto* b = static_cast<block*>(memory);
  b->next = blocks_;
  b->size = wanted;
  b->aligned = aligned;
  blocks_ = b;
  reserved_ += wanted;
  next_size_ = std::min(wanted * 2, largest_block);
  char* start = static_cast<char*>(memory) + header;
  cursor_ = start + size;
  limit_ = static_cast<char*>(memory) + wanted;
  return start;
}

}  // namespace tavex
