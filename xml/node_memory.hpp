// Where elements and values live. Each one is still made with new and freed with delete,
// one by one, as before; but while a parse runs, the ones it makes are carved out of one
// arena of large blocks, which goes back to the system in one sweep once its last object
// has been deleted. So a parsed tree costs a few hundred allocations instead of millions,
// and a tree, or any part taken out of it, may still be deleted in any order, on any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "xml/block_arena.hpp"

namespace tavex {

// The objects of one parse, and a count of those not yet deleted.
class node_arena {
 public:
  static constexpr std::uint64_t scope_bias = std::uint64_t{1} << 62;

  block_arena blocks;
  std::atomic<std::uint64_t> live{scope_bias};
  std::uint64_t made = 0;  // objects allocated, not yet added to live

  void let_go(std::uint64_t count) noexcept {
    if (live.fetch_sub(count, std::memory_order_acq_rel) == count) delete this;
  }
};

namespace node_memory {

// Each object carries this many bytes in front of it: its arena, or null.
inline constexpr std::size_t header_size = 8;

// The arena of this thread's innermost open arena_scope, or null.
extern constinit thread_local node_arena* current_arena;

void* allocate_from_heap(std::size_t size);

// Memory for one element or value: from the arena of this thread's innermost open
// arena_scope, or else from the heap.
inline void* allocate(std::size_t size) {
  if (node_arena* arena = current_arena) {
    void* block = arena->blocks.allocate(size + header_size);
    ++arena->made;
    *static_cast<node_arena**>(block) = arena;
    return static_cast<char*>(block) + header_size;
  }
  return allocate_from_heap(size);
}
void* allocate(std::size_t size, const std::nothrow_t&) noexcept;
// Gives the memory of a deleted element or value back.
void release(void* object) noexcept;

}  // namespace node_memory

// While one is open, the elements and values made on this thread go into one new arena.
// Closing it ends the arena's allocations; the arena itself stays as long as any of its
// objects.
class arena_scope {
 public:
  arena_scope();
  ~arena_scope();
  arena_scope(const arena_scope&) = delete;
  arena_scope& operator=(const arena_scope&) = delete;

 private:
  node_arena* arena_;
  node_arena* outer_;
};

// The class-specific operators of the element and value classes.
#define TAVEX_NODE_MEMORY_OPERATORS                                                 \
  static void* operator new(std::size_t size) {                                     \
    return node_memory::allocate(size);                                             \
  }                                                                                 \
  static void* operator new(std::size_t size, const std::nothrow_t& tag) noexcept { \
    return node_memory::allocate(size, tag);                                        \
  }                                                                                 \
  static void operator delete(void* p) noexcept {                                   \
    node_memory::release(p);                                                        \
  }                                                                                 \
  static void operator delete(void* p, const std::nothrow_t&) noexcept {            \
    node_memory::release(p);                                                        \
  }

}  // namespace tavex
