// Every model object carries one word in front of it: the block it was laid out in, or null
// for one from the heap. A reading scope reserves a large range of addresses once and lays
// its blocks out in it one after another, each from the end of the one before, so that the
// addresses rise with the order in which objects are made; only the blocks used are
// mapped. The region of a thread's outermost scope stays with the thread for its next one,
// its last block still open: a thread that reads document after document lays each out
// after the last (or over it, once its objects are all gone) with no system call.
//
// A block counts the objects in it. While the scope lays objects out in it, the block holds
// a large bias on the count in place of the objects still to come, so that the count can
// reach zero only once the scope has moved on and the last object is deleted; whoever
// brings it there unmaps the block.
#include "base/object_memory.hpp"

#include <atomic>
#include <cstdint>
#include <new>
#include <utility>

#include "base/large_pages.hpp"

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#define TAVEX_OBJECT_REGIONS 1
#ifndef MAP_NORESERVE
#define MAP_NORESERVE 0
#endif
#else
#define TAVEX_OBJECT_REGIONS 0
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TAVEX_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define TAVEX_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define TAVEX_POISON(p, n) ((void)(p), (void)(n))
#define TAVEX_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace tavex {

namespace {

constexpr std::size_t header_size = 8;
constexpr std::uint64_t open_bias = std::uint64_t{1} << 62;

struct block {
  std::atomic<std::uint64_t> live;
  std::size_t size;  // bytes mapped, this header included
};
constexpr std::size_t block_header = (sizeof(block) + 15) & ~std::size_t{15};

void let_go(block* b, std::uint64_t count) noexcept {
  if (b->live.fetch_sub(count, std::memory_order_acq_rel) != count) return;
#if TAVEX_OBJECT_REGIONS
  // The sanitizer keeps its marks on addresses, not on mappings: freed objects' bytes left
  // marked would stay so for whatever the system maps there next.
  TAVEX_UNPOISON(b, b->size);
  ::munmap(b, b->size);
#endif
}

void* place(void* memory, block* owner) noexcept {
  *static_cast<block**>(memory) = owner;
  return static_cast<char*>(memory) + header_size;
}

}  // namespace

class object_reading_scope::region {
 public:
  region() {
#if TAVEX_OBJECT_REGIONS
    // Address space only: nothing is mapped until a block is laid out. Where so much is not
    // to be had, less is tried.
    for (std::size_t size = std::size_t{64} << 30; size >= (std::size_t{256} << 20); size /= 4) {
      void* range = ::mmap(nullptr, size + large_page, PROT_NONE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      if (range == MAP_FAILED) continue;
      start_ = static_cast<char*>(range);
      end_ = start_ + size + large_page;
      // From a large page boundary on, so that large blocks can sit on large pages.
      next_ = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(start_) + large_page - 1) &
                                      ~(large_page - 1));
      if (next_ > start_) ::munmap(start_, static_cast<std::size_t>(next_ - start_));
      break;
    }
#endif
  }

  ~region() {
    close_block();
#if TAVEX_OBJECT_REGIONS
    if (next_ != nullptr && end_ > next_) ::munmap(next_, static_cast<std::size_t>(end_ - next_));
#endif
  }

  // Readies the region for another outermost scope of its thread. When no object of the
  // block still open is alive, the block is laid out again from its start: a process that
  // reads one document after another and lets each go reuses the same memory, without a
  // system call or a page fault.
  void reopen() {
    if (current_ == nullptr) return;
    if (current_->live.load(std::memory_order_acquire) == open_bias) {
      cursor_ = reinterpret_cast<char*>(current_) + block_header;
    }
  }
  // Whether so little of the range is left that a new one should be taken.
  bool worn() const {
    return next_ == nullptr || (end_ - next_) < (end_ - start_) / 4;
  }
  // Offers the pages of an open block whose objects are all gone back to the system, which
  // takes them when it wants them: done for large blocks only, where it is worth a call.
  void rest() {
#if TAVEX_OBJECT_REGIONS && defined(MADV_FREE)
    if (current_ == nullptr || current_->size < large_page) return;
    if (current_->live.load(std::memory_order_acquire) != open_bias) return;
    char* first_page = reinterpret_cast<char*>(current_) + page;
    if (cursor_ > first_page) {
      (void)::madvise(first_page, static_cast<std::size_t>(cursor_ - first_page), MADV_FREE);
    }
#endif
  }

  // Memory for an object, or null when the region has none to give.
  void* allocate(std::size_t size) {
    const std::size_t need = (size + header_size + 7) & ~std::size_t{7};
    if (static_cast<std::size_t>(limit_ - cursor_) < need && !ready_more(need) &&
        !open_block(need)) {
      return nullptr;
    }
    void* memory = cursor_;
    cursor_ += need;
    TAVEX_UNPOISON(memory, need);
    current_->live.fetch_add(1, std::memory_order_relaxed);
    return place(memory, current_);
  }

 private:
  static constexpr std::size_t large_page = large_pages::size;
  static constexpr std::size_t page = 4096;

  // A large block is readied a large page at a time as it fills: true when that made room.
  bool ready_more(std::size_t need) {
    while (limit_ < block_end_ && static_cast<std::size_t>(limit_ - cursor_) < need) {
      large_pages::prepare(limit_, large_page);
      limit_ += large_page;
    }
    return static_cast<std::size_t>(limit_ - cursor_) >= need;
  }

  bool open_block(std::size_t need) {
#if TAVEX_OBJECT_REGIONS
    if (next_ == nullptr) return false;
    std::size_t size = block_size_;
    while (size < need + block_header) size *= 2;
    char* at = next_;
    if (size >= large_page) {
      at = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(at) + large_page - 1) &
                                   ~(large_page - 1));
    }
    if (at + size > end_ || at + size < at) return false;
    if (::mprotect(at, size, PROT_READ | PROT_WRITE) != 0) return false;
    // Readied as far as this object reaches before the header is written: a page touched
    // first would keep its large page from being made.
    std::size_t ready = size;
    if (size >= large_page) {
      ready = (block_header + need + large_page - 1) & ~(large_page - 1);
      large_pages::prepare(at, ready);
    }
    close_block();
    // A gap left for alignment goes back at once.
    if (at > next_) ::munmap(next_, static_cast<std::size_t>(at - next_));
    next_ = at + size;
    auto* b = ::new (at) block;
    b->live.store(open_bias, std::memory_order_relaxed);
    b->size = size;
    current_ = b;
    cursor_ = at + block_header;
    block_end_ = at + size;
    limit_ = at + ready;
    TAVEX_POISON(cursor_, static_cast<std::size_t>(block_end_ - cursor_));
    if (block_size_ < largest_block) block_size_ *= 2;
    return true;
#else
    (void)need;
    return false;
#endif
  }

  void close_block() {
    if (current_ == nullptr) return;
    block* b = current_;
    current_ = nullptr;
    cursor_ = limit_ = block_end_ = nullptr;
    let_go(b, open_bias);
  }

  static constexpr std::size_t first_block = std::size_t{64} << 10;
  static constexpr std::size_t largest_block = std::size_t{4} << 20;

  char* start_ = nullptr;
  char* next_ = nullptr;  // where the next block goes; null without a range
  char* end_ = nullptr;
  block* current_ = nullptr;
  char* cursor_ = nullptr;
  char* limit_ = nullptr;      // end of the part of the block readied for use
  char* block_end_ = nullptr;  // end of the block
  std::size_t block_size_ = first_block;
};

namespace {

thread_local object_reading_scope::region* current_region = nullptr;

#if TAVEX_OBJECT_REGIONS

// The region of the thread's last outermost scope, kept for its next one. Once the thread
// lets it go, scopes that still close delete their own.
struct kept_region {
  object_reading_scope::region* region = nullptr;
  static thread_local bool gone;
  kept_region() = default;
  kept_region(const kept_region&) = delete;
  kept_region& operator=(const kept_region&) = delete;
  ~kept_region() {
    delete region;
    region = nullptr;
    gone = true;
  }
};
thread_local bool kept_region::gone = false;
thread_local kept_region kept;

object_reading_scope::region* take_region() {
  if (!kept_region::gone && kept.region != nullptr) {
    object_reading_scope::region* r = std::exchange(kept.region, nullptr);
    r->reopen();
    return r;
  }
  return new object_reading_scope::region;
}

void give_back(object_reading_scope::region* r) {
  if (!kept_region::gone && kept.region == nullptr && !r->worn()) {
    r->rest();
    kept.region = r;
  } else {
    delete r;
  }
}

#else

// Without a range of its own a region lays nothing out, so there is nothing worth keeping
// for the thread's next scope (nor a thread-local object to destroy at the thread's end).
object_reading_scope::region* take_region() {
  return new object_reading_scope::region;
}

void give_back(object_reading_scope::region* r) {
  delete r;
}

#endif

}  // namespace

namespace object_memory {

void* allocate(std::size_t size) {
  if (object_reading_scope::region* r = current_region) {
    if (void* memory = r->allocate(size)) return memory;
  }
  return place(::operator new(size + header_size), nullptr);
}

void release(void* object, std::size_t size) noexcept {
  if (object == nullptr) return;
  void* memory = static_cast<char*>(object) - header_size;
  block* owner = *static_cast<block**>(memory);
  if (owner == nullptr) {
    ::operator delete(memory);
    return;
  }
  // A freed object's bytes are no one's any more, for the sanitizer as for everyone.
  TAVEX_POISON(memory, size + header_size);
  (void)size;
  let_go(owner, 1);
}

}  // namespace object_memory

object_reading_scope::object_reading_scope() : region_(take_region()), outer_(current_region) {
  current_region = region_;
}

object_reading_scope::~object_reading_scope() {
  current_region = outer_;
  give_back(region_);
}

}  // namespace tavex
