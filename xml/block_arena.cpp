// Blocks grow from small to large, so that a small document takes little memory and a large
// one few blocks. The large blocks are aligned to the size of the system's large pages and
// readied a large page at a time as they fill (on large pages while those come cheap): a
// document of hundreds of megabytes then costs a few hundred calls instead of tens of
// thousands of page faults.
#include "xml/block_arena.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <new>

#include "base/large_pages.hpp"

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#endif

namespace tavex {

namespace {

constexpr std::size_t large_page = large_pages::size;
constexpr std::size_t largest_block = std::size_t{8} << 20;

#if defined(__unix__) || defined(__APPLE__)

// Blocks come straight from the system, not from the heap: a parse then leaves no holes in
// the heap for the objects made from the document to fall into, and a small document costs
// only the pages it touches. Only an arena's first block comes from the heap when no block
// is kept: a small document, parsed in that one block, then costs no system call for it.
constexpr std::size_t first_block = std::size_t{64} << 10;
constexpr bool first_block_from_heap = true;

void* system_block(std::size_t size) {
  // Large blocks are aligned to the large page size: mapped with room to spare, the spare
  // parts unmapped again.
  const bool large = size >= large_page;
  const std::size_t mapped = large ? size + large_page : size;
  void* memory =
      ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  if (!large) return memory;
  const auto start = reinterpret_cast<std::uintptr_t>(memory);
  const std::uintptr_t aligned = (start + large_page - 1) & ~(large_page - 1);
  if (aligned > start) ::munmap(memory, aligned - start);
  const std::uintptr_t end = start + mapped, used_end = aligned + size;
  if (end > used_end) ::munmap(reinterpret_cast<void*>(used_end), end - used_end);
  return reinterpret_cast<void*>(aligned);
}

void unmap_block(void* memory, std::size_t size) {
  ::munmap(memory, size);
}

// The blocks of arenas gone lately, kept for this thread's next ones: a process that parses
// one small document after another then maps no memory for them and takes no page faults
// on it. A few megabytes at most are kept; what is kept of a large block is offered back
// to the system, which takes it when it wants it and otherwise leaves it in place.
class spare_blocks {
 public:
  spare_blocks() = default;
  spare_blocks(const spare_blocks&) = delete;
  spare_blocks& operator=(const spare_blocks&) = delete;
  ~spare_blocks() {
    for (std::size_t i = 0; i < count_; ++i) unmap_block(kept_[i].memory, kept_[i].size);
    count_ = 0;
    gone = true;
  }

  // The smallest kept block of at least `size` bytes, or null.
  void* take(std::size_t size, std::size_t& taken) {
    std::size_t best = count_;
    for (std::size_t i = 0; i < count_; ++i) {
      if (kept_[i].size >= size && (best == count_ || kept_[i].size < kept_[best].size)) best = i;
    }
    if (best == count_) return nullptr;
    void* memory = kept_[best].memory;
    taken = kept_[best].size;
    bytes_ -= taken;
    kept_[best] = kept_[--count_];
    return memory;
  }
  bool keep(void* memory, std::size_t size) {
    if (count_ == std::size(kept_) || bytes_ + size > most_bytes) return false;
#if defined(MADV_FREE)
    if (size >= large_page) (void)::madvise(memory, size, MADV_FREE);
#endif
    kept_[count_++] = {memory, size};
    bytes_ += size;
    return true;
  }

  // Set once the thread's blocks are let go: arenas that outlive it unmap their own.
  static thread_local bool gone;

 private:
  static constexpr std::size_t most_bytes = std::size_t{8} << 20;
  struct kept {
    void* memory;
    std::size_t size;
  };
  kept kept_[8] = {};
  std::size_t count_ = 0;
  std::size_t bytes_ = 0;
};

thread_local bool spare_blocks::gone = false;
thread_local spare_blocks spares;

void* reused_block(std::size_t size, std::size_t& taken) {
  return spare_blocks::gone ? nullptr : spares.take(size, taken);
}

void free_system_block(void* memory, std::size_t size) {
  if (spare_blocks::gone || !spares.keep(memory, size)) unmap_block(memory, size);
}

std::size_t round_block(std::size_t size) {
  const std::size_t unit = size >= large_page ? large_page : std::size_t{4096};
  return (size + unit - 1) & ~(unit - 1);
}

#else

constexpr std::size_t first_block = std::size_t{16} << 10;
constexpr bool first_block_from_heap = false;  // every block is from the heap already

void* system_block(std::size_t size) {
  return ::operator new(size);
}

void free_system_block(void* memory, std::size_t /*size*/) {
  ::operator delete(memory);
}

void* reused_block(std::size_t, std::size_t&) {
  return nullptr;
}

std::size_t round_block(std::size_t size) {
  return (size + 15) & ~std::size_t{15};
}

#endif

}  // namespace

struct block_arena::block {
  block* next;
  std::size_t size;  // of the whole block, this header included
  bool from_heap;
};

block_arena::~block_arena() {
  for (block* b = blocks_; b != nullptr;) {
    block* next = b->next;
    if (b->from_heap) {
      ::operator delete(static_cast<void*>(b));
    } else {
      free_system_block(b, b->size);
    }
    b = next;
  }
}

void* block_arena::allocate_in_new_block(std::size_t size) {
  // A large block is readied step by step as it fills.
  while (limit_ < block_end_ &&
         (cursor_ > limit_ || static_cast<std::size_t>(limit_ - cursor_) < size)) {
    large_pages::prepare(limit_, large_page);
    limit_ += large_page;
  }
  if (has_room(size)) {
    void* p = cursor_;
    cursor_ += size;
    return p;
  }
  constexpr std::size_t header = (sizeof(block) + 7) & ~std::size_t{7};
  std::size_t wanted =
      round_block(std::max(next_size_ != 0 ? next_size_ : first_block, size + header));
  void* memory = reused_block(wanted, wanted);
  bool from_heap = false;
  if (memory == nullptr && first_block_from_heap && blocks_ == nullptr) {
    memory = ::operator new(wanted);
    from_heap = true;
  }
  // A new block on large page boundaries is readied as far as this allocation reaches,
  // before anything is written to it (a page touched first would keep its large page from
  // being made); one kept from an earlier arena has its pages already.
  char* ready_end = nullptr;
  if (memory == nullptr) {
    memory = system_block(wanted);
    if (wanted >= large_page && reinterpret_cast<std::uintptr_t>(memory) % large_page == 0) {
      const std::size_t used = (header + size + large_page - 1) & ~(large_page - 1);
      large_pages::prepare(memory, used);
      ready_end = static_cast<char*>(memory) + used;
    }
  }
  if (ready_end == nullptr) ready_end = static_cast<char*>(memory) + wanted;
  auto* b = static_cast<block*>(memory);
  b->next = blocks_;
  b->size = wanted;
  b->from_heap = from_heap;
  blocks_ = b;
  reserved_ += wanted;
  next_size_ = std::min(wanted * 2, largest_block);
  char* start = static_cast<char*>(memory) + header;
  cursor_ = start + size;
  block_end_ = static_cast<char*>(memory) + wanted;
  limit_ = ready_end;
  return start;
}

}  // namespace tavex
