// A bump allocator over large blocks, freed all at once: the memory of a parsed document,
// whose millions of small pieces all live exactly as long as the document.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavex {

class block_arena {
 public:
  block_arena() = default;
  ~block_arena();
  block_arena(const block_arena&) = delete;
  block_arena& operator=(const block_arena&) = delete;

  // `size` bytes aligned to 8; throws std::bad_alloc when no memory can be had.
  void* allocate(std::size_t size) {
    cursor_ += (8 - reinterpret_cast<std::uintptr_t>(cursor_)) & 7;
    return allocate_bytes(size);
  }
  // `size` bytes with no alignment (text).
  void* allocate_bytes(std::size_t size) {
    if (cursor_ > limit_ || static_cast<std::size_t>(limit_ - cursor_) < size) {
      return allocate_in_new_block(size);
    }
    void* p = cursor_;
    cursor_ += size;
    return p;
  }
  // Bytes written in place: at least `size` bytes free at the cursor (in a new block when
  // the current one has too few), to be taken with take() as they are used.
  unsigned char* room(std::size_t size) {
    if (cursor_ > limit_ || static_cast<std::size_t>(limit_ - cursor_) < size) {
      cursor_ = static_cast<char*>(allocate_in_new_block(size));
    }
    return reinterpret_cast<unsigned char*>(cursor_);
  }
  // Whether `size` bytes are free at the cursor.
  bool has_room(std::size_t size) const {
    return cursor_ <= limit_ && static_cast<std::size_t>(limit_ - cursor_) >= size;
  }
  void take(std::size_t size) { cursor_ += size; }
  // Bytes taken from the system, block headers included.
  std::size_t reserved() const { return reserved_; }

 private:
  struct block;
  void* allocate_in_new_block(std::size_t size);

  block* blocks_ = nullptr;
  char* cursor_ = nullptr;
  char* limit_ = nullptr;      // end of the part of the current block readied for use
  char* block_end_ = nullptr;  // end of the current block
  std::size_t next_size_ = 0;
  std::size_t reserved_ = 0;
};

}  // namespace tavex
