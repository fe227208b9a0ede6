// Where elements and values live. Each one is still made with new and freed with delete,
// one by one, as before; but while a parse runs, the ones it makes are carved out of one
// arena of large blocks, which goes back to the system in one sweep once its last object
// has been deleted. So a parsed tree costs a few hundred allocations instead of millions,
// and a tree, or any part taken out of it, may still be deleted in any order, on any thread.
#pragma once

#include <cstddef>
#include <new>

namespace tavex {

class node_arena;

namespace node_memory {

// Memory for one element or value: from the arena of this thread's innermost open
// arena_scope, or else from the heap.
void* allocate(std::size_t size);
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
