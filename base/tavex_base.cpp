// Counted model objects: lifetime, parent links and the lazily made host handles.
#include "base/tavex_base.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "kdd/kdd.hpp"

namespace tavex {

namespace {

std::atomic<std::int64_t> live_objects{0};
std::atomic<host_class_resolver> class_resolver{nullptr};

// Objects whose count reached zero while another destruction was running on this thread.
// Destroying an owner releases its children from inside its destructor; queueing them
// instead of destroying them there keeps the stack flat however deep the tree is.
// The queue is trivially destructible (objects released during the process's static
// destruction still find it intact) and holds no memory between destructions, so a thread
// that ends leaves nothing behind.
class destruction_queue {
 public:
  bool draining = false;

  bool empty() const { return size_ == 0; }
  // False when no memory could be found for the object.
  bool push(tavex_base* object) {
    if (size_ == capacity_ && !grow()) return false;
    slots()[size_++] = object;
    return true;
  }
  tavex_base* pop() { return slots()[--size_]; }
  // Gives back the memory taken beyond the inline slots.
  void clear() {
    std::free(heap_);
    heap_ = nullptr;
    size_ = 0;
    capacity_ = inline_slots;
  }

 private:
  static constexpr std::size_t inline_slots = 32;

  tavex_base** slots() { return heap_ != nullptr ? heap_ : inline_; }
  bool grow() {
    std::size_t capacity = capacity_ * 2;
    auto* grown = static_cast<tavex_base**>(std::malloc(capacity * sizeof(tavex_base*)));
    if (grown == nullptr) return false;
    std::memcpy(grown, slots(), size_ * sizeof(tavex_base*));
    std::free(heap_);
    heap_ = grown;
    capacity_ = capacity;
    return true;
  }

  tavex_base* inline_[inline_slots] = {};
  tavex_base** heap_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = inline_slots;
};

thread_local constinit destruction_queue destructions;

}  // namespace

tavex_base::tavex_base(tavex_base* parent) : parent(parent) {
  live_objects.fetch_add(1, std::memory_order_relaxed);
}

tavex_base::tavex_base(tavex_base* parent, const tavex_base& /*source*/) : tavex_base(parent) {}

tavex_base::~tavex_base() {
  if (host_handle != nullptr) {
    std::fputs("kdi problem\n", stdout);
    std::fflush(stdout);
    // Forget the handle before giving its reference back: should that destroy the handle,
    // the host's release of the instance must not find a handle here to drop again.
    KDInterface* handle = host_handle;
    host_handle = nullptr;
    KDInterface::Delete(handle);
  }
  live_objects.fetch_sub(1, std::memory_order_relaxed);
}

void tavex_base::release(tavex_base* object) {
  if (object == nullptr) return;
  if (--object->refcount != 0) return;

  destruction_queue& queue = destructions;
  if (queue.draining) {
    // With no memory to queue it, it is destroyed here, one level deeper: still correct.
    if (!queue.push(object)) delete object;
    return;
  }

  queue.draining = true;
  delete object;
  while (!queue.empty()) delete queue.pop();
  queue.clear();
  queue.draining = false;
}

KDInterface* tavex_base::get_handle() {
  if (host_handle != nullptr) return host_handle->getReference();

  // The objects that need a handle, this one first, up to the first ancestor that has one.
  std::vector<tavex_base*> chain;
  tavex_base* top = this;
  for (; top != nullptr && top->host_handle == nullptr; top = top->parent) chain.push_back(top);

  // The host reference on the handle above the object being made; each step gives it back
  // once the new handle is placed below it, as a recursive get_handle up the chain would.
  KDInterface* above = top != nullptr ? top->host_handle->getReference() : nullptr;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    tavex_base* object = *it;
    KDInterface* handle = nullptr;
    try {
      KDClass* cls = object->host_class();
      handle = new (std::nothrow) KDInterface(object, cls, nullptr);
      if (handle != nullptr) {
        object->retain();
        object->host_handle = handle;
        if (above != nullptr) handle->addBelow(above);
      }
    } catch (...) {
      // Neither reference can be handed on any more.
      KDInterface::Delete(above);
      KDInterface::Delete(handle);
      throw;
    }
    KDInterface::Delete(above);
    // The new handle's own reference now belongs to the next object down, or, for this
    // object, to the caller.
    above = handle;
  }
  return above;
}

void tavex_base::drop_handle() {
  host_handle = nullptr;
  release(this);
}

void tavex_base::write(xml_writer& /*writer*/) const {}

void set_host_class_resolver(host_class_resolver resolver) {
  class_resolver.store(resolver, std::memory_order_release);
}

KDClass* resolve_host_class(const char* element_name) {
  host_class_resolver resolver = class_resolver.load(std::memory_order_acquire);
  return resolver != nullptr ? resolver(element_name) : nullptr;
}

std::int64_t live_object_count() {
  return live_objects.load(std::memory_order_relaxed);
}

}  // namespace tavex
