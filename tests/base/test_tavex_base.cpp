// Counted objects, their handles below the parent's, orphaning, and destruction of deep trees.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/tavex_base.hpp"
#include "core/ownership.hpp"
#include "kdd/kdd.hpp"
#include "support/document_text.hpp"
#include "xml/writer.hpp"

// Lets a test make nothrow allocations (the form get_handle uses) fail: after
// `nothrow_successes` more successes, the next `nothrow_failures` fail. Every allocation
// goes through the ordinary operator new, so the sanitizers still see matching pairs.
namespace {
std::atomic<int> nothrow_successes{0};
std::atomic<int> nothrow_failures{0};
}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (nothrow_failures > 0) {
    if (nothrow_successes > 0) {
      --nothrow_successes;
    } else {
      --nothrow_failures;
      return nullptr;
    }
  }
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

namespace {

using tavex::tavex_base;

// The host's side of letting a handle go: its class object tells the object.
class test_host_class : public KDClass {
 public:
  void release_instance(KDInterface* handle) override {
    static_cast<tavex_base*>(handle->getObject())->drop_handle();
  }
};

test_host_class& host_class_of_probes() {
  static test_host_class cls;
  return cls;
}

// A model object with no children.
class probe : public tavex_base {
 public:
  explicit probe(tavex_base* parent) : tavex_base(parent) {}
  probe(tavex_base* parent, const probe& source) : tavex_base(parent, source) {}
  tavex_base* clone(tavex_base* new_parent) const override { return new probe(new_parent, *this); }
  const char* element_name() const override { return "Probe"; }
  KDClass* host_class() const override { return &host_class_of_probes(); }
};

// An owner of a list of children and of one child in a field.
class owner : public tavex_base {
 public:
  explicit owner(tavex_base* parent) : tavex_base(parent) {}
  ~owner() override {
    tavex::release_all_owned(this, children);
    tavex::release_owned(this, field);
  }
  tavex_base* clone(tavex_base*) const override { return nullptr; }
  const char* element_name() const override { return "Owner"; }
  KDClass* host_class() const override { return &host_class_of_probes(); }

  tavex::object_list children;
  tavex_base* field = nullptr;
};

// Checks that a test gives back every object and handle it made.
class ObjectBase : public ::testing::Test {
 protected:
  void SetUp() override {
    objects_before_ = tavex::live_object_count();
    handles_before_ = KDInterface::liveCount();
  }
  void TearDown() override {
    nothrow_successes = 0;
    nothrow_failures = 0;
    EXPECT_EQ(tavex::live_object_count(), objects_before_);
    EXPECT_EQ(KDInterface::liveCount(), handles_before_);
  }

 private:
  std::int64_t objects_before_ = 0;
  long handles_before_ = 0;
};

TEST_F(ObjectBase, CountsStartAtOneAndTheLastReleaseDestroys) {
  const std::int64_t before = tavex::live_object_count();
  auto* object = new probe(nullptr);
  EXPECT_EQ(object->refcount, 1);
  EXPECT_EQ(object->host_handle, nullptr);
  EXPECT_EQ(object->parent, nullptr);
  EXPECT_EQ(tavex::live_object_count(), before + 1);

  EXPECT_EQ(object->retain(), object);
  EXPECT_EQ(object->refcount, 2);
  tavex_base::release(object);
  EXPECT_EQ(object->refcount, 1);
  EXPECT_EQ(tavex::live_object_count(), before + 1);
  tavex_base::release(object);
  EXPECT_EQ(tavex::live_object_count(), before);

  tavex_base::release(nullptr);  // nothing happens
}

TEST_F(ObjectBase, CloneTakesNothingFromTheSource) {
  owner parent_of_copy(nullptr);
  auto* source = new probe(nullptr);
  KDInterface* handle = source->get_handle();
  source->retain();

  tavex_base* copy = source->clone(&parent_of_copy);
  EXPECT_EQ(copy->refcount, 1);
  EXPECT_EQ(copy->host_handle, nullptr);
  EXPECT_EQ(copy->parent, &parent_of_copy);
  EXPECT_EQ(source->refcount, 3);
  EXPECT_EQ(source->host_handle, handle);
  EXPECT_EQ(source->parent, nullptr);

  tavex_base::release(copy);
  KDInterface::Delete(handle);
  tavex_base::release(source);
  tavex_base::release(source);
}

TEST_F(ObjectBase, ChildHandleIsMadeBelowTheParentsHandle) {
  auto* parent = new owner(nullptr);
  auto* child = new probe(parent);
  parent->children.push_back(child);

  KDInterface* handle = child->get_handle();
  ASSERT_NE(handle, nullptr);
  ASSERT_NE(parent->host_handle, nullptr);
  EXPECT_EQ(child->host_handle, handle);
  EXPECT_EQ(handle->getObject(), child);
  EXPECT_EQ(handle->getClass(), &host_class_of_probes());
  EXPECT_EQ(handle->above(), parent->host_handle);
  ASSERT_EQ(parent->host_handle->below().size(), 1u);
  EXPECT_EQ(parent->host_handle->below()[0], handle);
  // Each handle holds one count on its object.
  EXPECT_EQ(child->refcount, 2);
  EXPECT_EQ(parent->refcount, 2);
  // The caller holds the child's handle; only the child's handle holds the parent's.
  EXPECT_EQ(handle->referenceCount(), 1);
  EXPECT_EQ(parent->host_handle->referenceCount(), 1);

  // A second request gives the same handle with one more host reference, nothing else.
  EXPECT_EQ(child->get_handle(), handle);
  EXPECT_EQ(handle->referenceCount(), 2);
  EXPECT_EQ(child->refcount, 2);

  // A handle asked for while the parent's exists is placed below it.
  auto* sibling = new probe(parent);
  parent->children.push_back(sibling);
  KDInterface* sibling_handle = sibling->get_handle();
  EXPECT_EQ(sibling_handle->above(), parent->host_handle);
  EXPECT_EQ(parent->host_handle->referenceCount(), 2);

  // Letting the handles go gives every count back; the parent's handle goes with the last
  // handle below it.
  KDInterface::Delete(sibling_handle);
  KDInterface::Delete(handle);
  EXPECT_EQ(child->refcount, 2);
  KDInterface::Delete(handle);
  EXPECT_EQ(child->host_handle, nullptr);
  EXPECT_EQ(parent->host_handle, nullptr);
  EXPECT_EQ(child->refcount, 1);
  EXPECT_EQ(parent->refcount, 1);
  tavex_base::release(parent);
}

TEST_F(ObjectBase, HandlesOfADeepChainAreMadeWithoutRecursion) {
  constexpr int depth = 100000;
  auto* root = new owner(nullptr);
  owner* deepest = root;
  for (int i = 1; i < depth; ++i) {
    auto* next = new owner(deepest);
    deepest->field = next;
    deepest = next;
  }

  KDInterface* handle = deepest->get_handle();
  int levels = 0;
  for (KDInterface* h = handle; h != nullptr; h = h->above()) {
    ++levels;
    EXPECT_EQ(h->referenceCount(), 1);
  }
  EXPECT_EQ(levels, depth);
  EXPECT_EQ(root->refcount, 2);

  KDInterface::Delete(handle);
  EXPECT_EQ(root->host_handle, nullptr);
  tavex_base::release(root);
}

TEST_F(ObjectBase, FailedHandleAllocationLeavesNoHandle) {
  auto* parent = new owner(nullptr);
  auto* child = new probe(parent);
  parent->children.push_back(child);

  // No memory at all: no handle and no count taken.
  nothrow_failures = 2;
  EXPECT_EQ(child->get_handle(), nullptr);
  EXPECT_EQ(parent->host_handle, nullptr);
  EXPECT_EQ(child->host_handle, nullptr);
  EXPECT_EQ(parent->refcount, 1);
  EXPECT_EQ(child->refcount, 1);

  // The parent's handle is made (first, from the top down), the child's is not: the
  // reference on the parent's handle is given back, which lets that handle go again.
  nothrow_successes = 1;
  nothrow_failures = 1;
  EXPECT_EQ(child->get_handle(), nullptr);
  EXPECT_EQ(child->host_handle, nullptr);
  EXPECT_EQ(parent->host_handle, nullptr);
  EXPECT_EQ(parent->refcount, 1);
  EXPECT_EQ(child->refcount, 1);

  // The parent's fails, the child's is made: a handle with nothing above it.
  nothrow_failures = 1;
  KDInterface* handle = child->get_handle();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->above(), nullptr);
  EXPECT_EQ(parent->host_handle, nullptr);
  EXPECT_EQ(child->refcount, 2);
  KDInterface::Delete(handle);
  EXPECT_EQ(child->host_handle, nullptr);
  tavex_base::release(parent);
}

// Its host class cannot be made (say, memory ran out on first use).
class classless : public probe {
 public:
  using probe::probe;
  KDClass* host_class() const override { throw std::runtime_error("no class"); }
};

TEST_F(ObjectBase, AFailureWhileMakingHandlesGivesBackWhatWasTaken) {
  auto* parent = new owner(nullptr);
  auto* child = new classless(parent);
  parent->children.push_back(child);
  EXPECT_THROW(child->get_handle(), std::runtime_error);
  // The parent's handle, made first, went again with the reference taken for the child.
  EXPECT_EQ(parent->host_handle, nullptr);
  EXPECT_EQ(parent->refcount, 1);
  EXPECT_EQ(child->host_handle, nullptr);
  EXPECT_EQ(child->refcount, 1);
  tavex_base::release(parent);
}

TEST_F(ObjectBase, DestroyingAnObjectWhoseHandleIsSetSaysSo) {
  auto* object = new probe(nullptr);
  KDInterface* handle = object->get_handle();
  ASSERT_NE(handle, nullptr);
  // Counts gone wrong: the handle's count is given back by someone else.
  testing::internal::CaptureStdout();
  tavex_base::release(object);
  tavex_base::release(object);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "kdi problem\n");
  // The object gave the handle's host reference back, which destroyed the handle.
}

// A child held elsewhere outlives its owner. Whichever way the owner lets go
// of it, the child must not keep pointing at the owner.
TEST_F(ObjectBase, AChildThatOutlivesItsOwnerIsOrphaned) {
  enum class way { destructor, list_cleared, field_replaced };
  for (way w : {way::destructor, way::list_cleared, way::field_replaced}) {
    SCOPED_TRACE(static_cast<int>(w));
    auto* parent = new owner(nullptr);
    auto* child = new probe(parent);
    if (w == way::field_replaced) {
      parent->field = child;
    } else {
      parent->children.push_back(child);
    }
    child->retain();  // held elsewhere, as a joint side holds its connection

    switch (w) {
      case way::destructor:
        tavex_base::release(parent);
        parent = nullptr;
        break;
      case way::list_cleared:
        tavex::release_all_owned(parent, parent->children);
        EXPECT_TRUE(parent->children.empty());
        break;
      case way::field_replaced:
        tavex::replace_owned(parent, parent->field, new probe(parent));
        break;
    }
    EXPECT_EQ(child->parent, nullptr);
    EXPECT_EQ(child->refcount, 1);
    tavex_base::release(parent);

    // Its handle is now a top-level one.
    KDInterface* handle = child->get_handle();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->above(), nullptr);
    KDInterface::Delete(handle);
    tavex_base::release(child);
  }
}

// What a host user can do: a body made by the host, a frame in it whose handle is
// kept, a joint side holding the frame, both handles let go, then the frame's handle asked
// for again.
TEST_F(ObjectBase, AHandleAskedForAfterTheOwnerWentIsTopLevel) {
  auto* body = new owner(nullptr);
  KDInterface* body_handle = body->get_handle();
  tavex_base::release(body);  // the host's creation: held by its handle alone

  auto* frame = new probe(body);
  body->children.push_back(frame);
  KDInterface* frame_handle = frame->get_handle();
  tavex_base* side_connection = frame->retain();

  KDInterface::Delete(body_handle);   // the frame's handle still holds the body's
  KDInterface::Delete(frame_handle);  // the body goes with it
  EXPECT_EQ(frame->parent, nullptr);
  EXPECT_EQ(frame->refcount, 1);

  KDInterface* again = side_connection->get_handle();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->above(), nullptr);
  KDInterface::Delete(again);
  tavex_base::release(side_connection);
}

TEST_F(ObjectBase, DeepAndWideTreesAreDestroyedWithoutRecursion) {
  constexpr int size = 100000;
  const std::int64_t before = tavex::live_object_count();

  auto* chain = new owner(nullptr);
  owner* deepest = chain;
  for (int i = 1; i < size; ++i) {
    auto* next = new owner(deepest);
    deepest->children.push_back(next);
    deepest = next;
  }
  EXPECT_EQ(tavex::live_object_count(), before + size);
  tavex_base::release(chain);
  EXPECT_EQ(tavex::live_object_count(), before);

  auto* wide = new owner(nullptr);
  for (int i = 0; i < size; ++i) {
    auto* list_owner = new owner(wide);
    list_owner->children.push_back(new probe(list_owner));
    wide->children.push_back(list_owner);
  }
  tavex_base::release(wide);
  EXPECT_EQ(tavex::live_object_count(), before);
}

TEST_F(ObjectBase, LiveCountHoldsAcrossThreads) {
  const std::int64_t before = tavex::live_object_count();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 2000; ++i) {
        auto* tree = new owner(nullptr);
        for (int j = 0; j < 4; ++j) tree->children.push_back(new probe(tree));
        tavex_base::release(tree);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(tavex::live_object_count(), before);
}

KDClass* resolve_everything_to_probes(const char*) {
  return &host_class_of_probes();
}

TEST_F(ObjectBase, HostClassesResolveToNullUntilAResolverIsSet) {
  EXPECT_EQ(tavex::resolve_host_class("Body"), nullptr);
  tavex::set_host_class_resolver(&resolve_everything_to_probes);
  EXPECT_EQ(tavex::resolve_host_class("Body"), &host_class_of_probes());
  tavex::set_host_class_resolver(nullptr);
  EXPECT_EQ(tavex::resolve_host_class("Body"), nullptr);
}

TEST_F(ObjectBase, TheBaseWritesNothing) {
  probe object(nullptr);
  EXPECT_EQ(tavex_test::document_text(&object), "<?xml version=\"1.0\"?>\n<Probe></Probe>\n");
}

}  // namespace
