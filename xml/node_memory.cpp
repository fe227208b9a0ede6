// Every element and value carries one word in front of it: the arena it was carved from, or
// null for one from the heap. An arena counts the objects it holds; the open scope holds a
// large bias on the count in place of the objects it has not added yet, so that the count
// can reach zero only once the scope is closed and the last object deleted, and whoever
// brings it there frees the arena.
#include "xml/node_memory.hpp"

namespace tavex {

namespace node_memory {

constinit thread_local node_arena* current_arena = nullptr;

void* allocate_from_heap(std::size_t size) {
  void* block = ::operator new(size + header_size);
  *static_cast<node_arena**>(block) = nullptr;
  return static_cast<char*>(block) + header_size;
}

void* allocate(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}

void release(void* object) noexcept {
  if (object == nullptr) return;
  void* block = static_cast<char*>(object) - header_size;
  node_arena* owner = *static_cast<node_arena**>(block);
  if (owner == nullptr) {
    ::operator delete(block);
  } else {
    owner->let_go(1);
  }
}

}  // namespace node_memory

arena_scope::arena_scope() : arena_(new node_arena), outer_(node_memory::current_arena) {
  node_memory::current_arena = arena_;
}

arena_scope::~arena_scope() {
  node_memory::current_arena = outer_;
  // The objects made become the count's own; the bias goes. With nothing left alive, this
  // frees the arena.
  const std::uint64_t made = arena_->made;
  arena_->live.fetch_add(made, std::memory_order_relaxed);
  arena_->let_go(node_arena::scope_bias);
}

}  // namespace tavex
