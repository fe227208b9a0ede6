// Every element and value carries one word in front of it: the arena it was carved from, or
// null for one from the heap. An arena counts the objects it holds; the open scope holds a
// large bias on the count in place of the objects it has not added yet, so that the count
// can reach zero only once the scope is closed and the last object deleted, and whoever
// brings it there frees the arena.
#include "xml/node_memory.hpp"

#include <atomic>
#include <cstdint>

#include "xml/block_arena.hpp"

namespace tavex {

namespace {

constexpr std::size_t header_size = 8;
constexpr std::uint64_t scope_bias = std::uint64_t{1} << 62;

}  // namespace

class node_arena {
 public:
  block_arena blocks;
  std::atomic<std::uint64_t> live{scope_bias};
  std::uint64_t made = 0;  // objects allocated, not yet added to live

  void let_go(std::uint64_t count) noexcept {
    if (live.fetch_sub(count, std::memory_order_acq_rel) == count) delete this;
  }
};

namespace {

thread_local node_arena* current = nullptr;

void* place(void* block, node_arena* owner) noexcept {
  *static_cast<node_arena**>(block) = owner;
  return static_cast<char*>(block) + header_size;
}

}  // namespace

namespace node_memory {

void* allocate(std::size_t size) {
  if (node_arena* arena = current) {
    void* block = arena->blocks.allocate(size + header_size);
    ++arena->made;
    return place(block, arena);
  }
  return place(::operator new(size + header_size), nullptr);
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

arena_scope::arena_scope() : arena_(new node_arena), outer_(current) {
  current = arena_;
}

arena_scope::~arena_scope() {
  current = outer_;
  // The objects made become the count's own; the bias goes. With nothing left alive, this
  // frees the arena.
  const std::uint64_t made = arena_->made;
  arena_->live.fetch_add(made, std::memory_order_relaxed);
  arena_->let_go(scope_bias);
}

}  // namespace tavex
