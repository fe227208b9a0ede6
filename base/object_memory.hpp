// Where model objects live. Objects are made with new and freed with delete as ever; but
// those made while a reading scope is open (the host opens one around each document it
// reads) are laid out side by side, in the order they are made, in memory of their own
// that nothing else has used: the order of their addresses is the order of the document,
// whatever the process did before, and reading needs no allocation per object.
//
// That memory comes in blocks, each freed once the objects in it are gone, so a model that
// is let go gives its memory back, and one of which a part is kept holds only the blocks
// of that part.
#pragma once

#include <cstddef>

namespace tavex {

namespace object_memory {

// Memory for one model object: from the innermost reading scope of this thread, or from
// the heap.
void* allocate(std::size_t size);
// Gives the memory of a deleted object of `size` bytes back.
void release(void* object, std::size_t size) noexcept;

}  // namespace object_memory

// While one is open, the model objects made on this thread are laid out in new memory of
// their own. Where the system gives no such memory, they come from the heap.
class object_reading_scope {
 public:
  object_reading_scope();
  ~object_reading_scope();
  object_reading_scope(const object_reading_scope&) = delete;
  object_reading_scope& operator=(const object_reading_scope&) = delete;

  class region;

 private:
  region* region_;
  region* outer_;
};

}  // namespace tavex
