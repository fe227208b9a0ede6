/*
 * Tests the handle library without any extension module: handles and their reference counts, the
 * tree that handles form, and the lookups of classes, packages and data types. Handles made in a
 * test are given back through KDInterface::Delete, and the Handles fixture compares the live count
 * before and after to see that nothing was left or destroyed twice. RecordingClass stands in as
 * the host's class, so the tests can see when and in what order handles are released. Packages and
 * module types register in tables shared by the process, so those tests work in an inner scope and
 * check that leaving it removes the entries.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kdd/kdd.hpp"

namespace {

// A class that records which handles the host let go of.
class RecordingClass : public KDClass {
 public:
  explicit RecordingClass(const char* name) { setName(name, true); }
  // Runs inside KDInterface::Delete once the last reference is gone, so the handle may be read
  // here but must not be kept for later use.
  void release_instance(KDInterface* handle) override {
    released.push_back(handle);
    // The handle is still whole while its class lets go of it.
    above_at_release.push_back(handle->above());
  }
  // The two lists run in parallel: entry i of each belongs to the same release. The handles in
  // released are destroyed soon after, so tests compare these pointers as addresses and never
  // follow them.
  std::vector<KDInterface*> released;
  std::vector<KDInterface*> above_at_release;
};

// Googletest builds a new fixture for each test, so cls_ starts with empty lists. It is a member
// and therefore outlives the test body, where the handles that point to it are deleted.
class Handles : public ::testing::Test {
 protected:
  // The count covers the whole process, so the tests compare with this starting value rather than
  // with zero.
  void SetUp() override { baseline_ = KDInterface::liveCount(); }
  void TearDown() override { EXPECT_EQ(KDInterface::liveCount(), baseline_); }
  RecordingClass cls_{"Recording"};
  long baseline_ = 0;
};

// The count goes 1 on construction, 2 after getReference, 1 after the first Delete, and 0 after
// the second, which alone triggers the release.
TEST_F(Handles, LastReferenceDestroysAndCallsReleaseInstance) {
  int object = 0;
  auto* h = new KDInterface(&object, &cls_, nullptr);
  EXPECT_EQ(KDInterface::liveCount(), baseline_ + 1);
  EXPECT_EQ(h->getObject(), &object);
  EXPECT_EQ(h->referenceCount(), 1);
  // Returns the same handle with one more reference, which is why two Deletes must follow.
  EXPECT_EQ(h->getReference(), h);
  KDInterface::Delete(h);
  EXPECT_TRUE(cls_.released.empty());
  KDInterface::Delete(h);
  ASSERT_EQ(cls_.released.size(), 1u);
  EXPECT_EQ(cls_.released[0], h);
  KDInterface::Delete(nullptr);
}

// Without a class there is no release_instance to call. The check is that Delete copes with that
// and that TearDown finds the live count unchanged.
TEST_F(Handles, HandleWithoutClassIsDestroyed) {
  KDInterface::Delete(new KDInterface(nullptr, nullptr, nullptr));
}

TEST_F(Handles, HandleGoesEvenWhenItsClassComplains) {
  struct Complaining : KDClass {
    // This must not escape from Delete, or googletest would fail the test; TearDown then checks
    // that the handle was destroyed all the same.
    void release_instance(KDInterface*) override { throw new GenericException("no"); }
  } complaining;
  KDInterface::Delete(new KDInterface(nullptr, &complaining, nullptr));
}

TEST_F(Handles, ChildKeepsParentAliveAndIsUnlinkedWhenDestroyed) {
  auto* parent = new KDInterface(nullptr, &cls_, nullptr);
  auto* child = new KDInterface(nullptr, &cls_, nullptr);
  child->addBelow(parent);
  EXPECT_EQ(child->above(), parent);
  EXPECT_EQ(parent->below(), std::vector<KDInterface*>{child});
  // One reference is the creator's, the other is held by the child for as long as it is placed
  // below.
  EXPECT_EQ(parent->referenceCount(), 2);

  KDInterface::Delete(parent);  // the caller's reference; the child's remains
  EXPECT_TRUE(cls_.released.empty());
  EXPECT_EQ(child->above(), parent);

  KDInterface::Delete(child);  // child goes, then the parent it held
  ASSERT_EQ(cls_.released.size(), 2u);
  // The order matters: the child is released while its link to the parent still stands, and only
  // then is its reference dropped, which takes the parent from 1 to 0.
  EXPECT_EQ(cls_.released[0], child);
  EXPECT_EQ(cls_.above_at_release[0], parent);
  EXPECT_EQ(cls_.released[1], parent);
}

TEST_F(Handles, PlacingAgainMovesTheHandleAndItsReference) {
  auto* a = new KDInterface(nullptr, &cls_, nullptr);
  auto* b = new KDInterface(nullptr, &cls_, nullptr);
  auto* child = new KDInterface(nullptr, &cls_, nullptr);
  child->addBelow(a);
  // Were the reference taken again here, the count would be 3 and the parent could never reach
  // zero.
  child->addBelow(a);  // the same place: nothing changes
  EXPECT_EQ(a->referenceCount(), 2);
  EXPECT_EQ(a->below().size(), 1u);

  // A move gives back the old parent's reference and takes one on the new: a falls from 2 to 1
  // while b rises to 2.
  child->addBelow(b);
  EXPECT_EQ(child->above(), b);
  EXPECT_TRUE(a->below().empty());
  EXPECT_EQ(a->referenceCount(), 1);
  EXPECT_EQ(b->below(), std::vector<KDInterface*>{child});

  child->addBelow(nullptr);  // back to the top
  EXPECT_EQ(child->above(), nullptr);
  EXPECT_EQ(b->referenceCount(), 1);
  // No links are left, so each handle has just its creator's reference and one Delete apiece ends
  // it in any order.
  for (KDInterface* h : {a, b, child}) KDInterface::Delete(h);
}

TEST_F(Handles, ChildrenThatLeaveKeepTheOrderOfTheRest) {
  auto* parent = new KDInterface(nullptr, &cls_, nullptr);
  std::vector<KDInterface*> children;
  for (int i = 0; i < 10; ++i) {
    children.push_back(new KDInterface(nullptr, &cls_, nullptr));
    children.back()->addBelow(parent);
  }
  std::vector<KDInterface*> expected;
  for (int i = 0; i < 10; ++i) {
    // Removes children 0, 3, 6 and 9, so 1, 2, 4, 5, 7 and 8 remain in that order.
    if (i % 3 == 0)
      KDInterface::Delete(children[i]);
    else
      expected.push_back(children[i]);
  }
  EXPECT_EQ(parent->below(), expected);
  // Leaving after the list was squeezed, and joining at the end.
  KDInterface::Delete(expected[2]);
  // Position 2 was child 4, which leaves 1, 2, 5, 7 and 8; with the late one the parent has six
  // children and a count of 7.
  expected.erase(expected.begin() + 2);
  auto* late = new KDInterface(nullptr, &cls_, nullptr);
  late->addBelow(parent);
  expected.push_back(late);
  EXPECT_EQ(parent->below(), expected);
  EXPECT_EQ(parent->referenceCount(), 1 + static_cast<long>(expected.size()));
  for (KDInterface* child : expected) KDInterface::Delete(child);
  EXPECT_TRUE(parent->below().empty());
  KDInterface::Delete(parent);
}

// A cycle of handles would hold references to each other and never be destroyed, so addBelow must
// throw before it changes any link.
TEST_F(Handles, PlacingBelowItselfOrADescendantIsRefused) {
  auto* top = new KDInterface(nullptr, &cls_, nullptr);
  auto* child = new KDInterface(nullptr, &cls_, nullptr);
  child->addBelow(top);
  // Below itself, and below its own child.
  for (auto [handle, place] : {std::pair{child, child}, std::pair{top, child}}) {
    try {
      handle->addBelow(place);
      ADD_FAILURE() << "a cycle was accepted";
    } catch (GenericException* e) {
      EXPECT_STREQ(e->getMessage(), "A handle cannot be placed below itself.");
      // The library throws exceptions by pointer, so whoever catches one has to delete it.
      delete e;
    }
  }
  EXPECT_EQ(top->above(), nullptr);
  EXPECT_EQ(child->above(), top);
  // The child's reference keeps top alive here; deleting the child next ends both.
  KDInterface::Delete(top);
  KDInterface::Delete(child);
}

TEST_F(Handles, DeepChainIsDestroyedWithoutDeepRecursion) {
  KDInterface* top = new KDInterface(nullptr, nullptr, nullptr);
  KDInterface* last = top;
  for (int i = 0; i < 200000; ++i) {
    auto* next = new KDInterface(nullptr, nullptr, nullptr);
    next->addBelow(last);
    // Drops the creator's reference, so each handle is now held only by the one below it. The
    // final Delete of the lowest handle therefore unravels 200001 handles, and one nested call per
    // handle could exhaust the stack.
    KDInterface::Delete(last);
    last = next;
  }
  EXPECT_EQ(KDInterface::liveCount(), baseline_ + 200001);
  KDInterface::Delete(last);
}

// ---------------------------------------------------------------------------------------------

class NamedProperty : public KDPropInfoTemplate {
 public:
  explicit NamedProperty(const char* name) { setName(name, true); }
  void* getValue(void*, KDInterface*) override { return nullptr; }
  void setValue(void*, KDInterface*, void*) override {}
  void releaseValue(void*, KDInterface*, void*) override {}
};

// A method that exists to be looked up by name; its invoke does nothing, as these tests never call
// it.
class NamedMethod : public KDMethodInfo {
 public:
  explicit NamedMethod(const char* name) : KDMethodInfo(false) { setName(name, true); }
  void invoke(KDMethodSignature*, void**, void**) override {}
};

// Both classes declare "size", so the result shows which one wins: the class's own comes before
// the superclass's, while "name" is reached only through the chain.
TEST(Classes, LookupsFollowTheSuperclassChainOwnFirst) {
  KDClass base, derived, other;
  base.setName("Base", true);
  derived.setName("Derived", true);
  derived.setSuperClass(&base);
  auto* base_size = new NamedProperty("size");
  auto* derived_size = new NamedProperty("size");
  auto* name = new NamedProperty("name");
  base.addProperty(base_size);
  base.addProperty(name);
  derived.addProperty(derived_size);
  auto* run = new NamedMethod("run");
  base.addMethod(run);

  EXPECT_EQ(derived.findProperty("size"), derived_size);
  EXPECT_EQ(derived.findProperty("name"), name);
  EXPECT_EQ(base.findProperty("size"), base_size);
  EXPECT_EQ(derived.findProperty("missing"), nullptr);
  EXPECT_EQ(derived.findProperty(nullptr), nullptr);
  EXPECT_EQ(derived.findMethod("run"), run);
  // Properties and methods are looked up separately, so a property's name does not match as a
  // method.
  EXPECT_EQ(derived.findMethod("size"), nullptr);

  EXPECT_TRUE(derived.isA(&base));
  EXPECT_TRUE(derived.isA(&derived));
  EXPECT_FALSE(base.isA(&derived));
  EXPECT_FALSE(derived.isA(&other));
  EXPECT_FALSE(derived.isA(nullptr));
}

TEST(Classes, SuperclassCycleIsRefused) {
  KDClass a, b;
  b.setSuperClass(&a);
  // With a already above b, either choice would close a loop, and a walk up the superclasses would
  // never end.
  for (KDClass* super : {&a, &b}) {
    try {
      a.setSuperClass(super);
      ADD_FAILURE() << "a cycle was accepted";
    } catch (GenericException* e) {
      delete e;
    }
  }
  EXPECT_EQ(a.getSuperClass(), nullptr);
}

TEST(Classes, DefaultCreateInstanceMakesNothing) {
  KDClass cls;
  EXPECT_EQ(cls.create_instance(nullptr), nullptr);
  EXPECT_EQ(cls.createInstance(nullptr, nullptr, nullptr), nullptr);
}

TEST(Packages, AreFoundByNameAndKeepOrder) {
  // Other packages may already be registered, so this is both the count to return to and the index
  // the first new one takes.
  const std::size_t before = KDApplication::all().size();
  {
    KDApplication first("kdd_test_first", true);
    KDApplication second("kdd_test_second", true);
    KDClass x, y;
    x.setName("X", true);
    y.setName("Y", true);
    first.addClass(&y);
    first.addClass(&x);
    first.addClass(&y);  // once only
    ASSERT_EQ(KDApplication::all().size(), before + 2);
    EXPECT_EQ(KDApplication::all()[before], &first);
    EXPECT_EQ(KDApplication::find("kdd_test_second"), &second);
    // The second addClass of y neither repeats it nor moves it behind x.
    EXPECT_EQ(first.classes(), (std::vector<KDClass*>{&y, &x}));
    EXPECT_EQ(first.findClass("X"), &x);
    EXPECT_EQ(second.findClass("X"), nullptr);
  }
  EXPECT_EQ(KDApplication::all().size(), before);
  EXPECT_EQ(KDApplication::find("kdd_test_first"), nullptr);
}

// ---------------------------------------------------------------------------------------------

class ModuleType : public KDDataType {
 public:
  // Keeps the pointer, not a copy, so the name must outlive the type; the tests pass string
  // literals.
  explicit ModuleType(const char* name) : name_(name) {}
  const char* getName() const override { return name_; }

 private:
  const char* name_;
};

TEST(Types, HostTypesExistFromTheStart) {
  KDDataType* text = KDTypeRepository::getType("string", true);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text, StringType::getType());
  EXPECT_EQ(text->kind(), KDTypeKind::string);
  KDDataType* real = KDTypeRepository::getType("double", false);
  ASSERT_NE(real, nullptr);
  EXPECT_EQ(real->kind(), KDTypeKind::real);
  EXPECT_STREQ(real->getName(), "double");
  EXPECT_EQ(KDTypeRepository::getType("no_such_type", true), nullptr);
  EXPECT_EQ(KDTypeRepository::getType(nullptr, true), nullptr);
}

TEST(Types, ModuleTypesAreFoundUntilDestroyedAndCannotReplaceHostTypes) {
  {
    ModuleType vector3("kdd_test_vector3");
    ModuleType fake_double("double");
    KDTypeRepository::addType(&vector3);
    KDTypeRepository::addType(&fake_double);
    EXPECT_EQ(KDTypeRepository::getType("kdd_test_vector3", true), &vector3);
    // ModuleType does not override kind(), so this is the base class's answer.
    EXPECT_EQ(KDTypeRepository::getType("kdd_test_vector3", true)->kind(), KDTypeKind::custom);
    EXPECT_NE(KDTypeRepository::getType("double", true), &fake_double);
  }
  EXPECT_EQ(KDTypeRepository::getType("kdd_test_vector3", true), nullptr);
  // Destroying the refused type of the same name must not take the host's entry with it.
  ASSERT_NE(KDTypeRepository::getType("double", true), nullptr);
  EXPECT_EQ(KDTypeRepository::getType("double", true)->kind(), KDTypeKind::real);
}

// Types are compared by address, so asking twice for one class has to give the same object, and
// the single and vector types of a class have to differ.
TEST(Types, OneInterfaceTypeAndOneVectorTypePerClass) {
  KDClass body, frame;
  body.setName("Body", true);
  frame.setName("Frame", true);
  KDDataType* one = KDInterfaceType::getType(&body);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(KDInterfaceType::getType(&body), one);
  EXPECT_NE(KDInterfaceType::getType(&frame), one);
  EXPECT_EQ(one->kind(), KDTypeKind::interface);
  EXPECT_EQ(one->interfaceClass(), &body);
  EXPECT_STREQ(one->getName(), "interface<Body>");

  KDDataType* many = KDInterfaceVectorType::getType(&body);
  ASSERT_NE(many, nullptr);
  EXPECT_NE(many, one);
  EXPECT_EQ(KDInterfaceVectorType::getType(&body), many);
  EXPECT_EQ(many->kind(), KDTypeKind::interface_vector);
  EXPECT_EQ(many->interfaceClass(), &body);
  EXPECT_STREQ(many->getName(), "interface_vector<Body>");
  EXPECT_EQ(KDInterfaceType::getType(nullptr), nullptr);
}

TEST(Exceptions, GenericExceptionKeepsACopyOfTheMessage) {
  std::string text = "Parameter must be double array of length 3.";
  GenericException e(text.c_str());
  // Overwrites the characters in place at the same length, so an exception that had merely kept
  // the pointer would now show x's.
  text.assign(text.size(), 'x');
  EXPECT_STREQ(e.getMessage(), "Parameter must be double array of length 3.");
  EXPECT_STREQ(GenericException(nullptr).getMessage(), "");
}

// The handle is added twice, yet its count stays 1 both while the Vector lives and after it goes,
// so whoever fills a Vector must keep the handles alive.
TEST(Vectors, HoldHandlesWithoutReferences) {
  auto* h = new KDInterface(nullptr, nullptr, nullptr);
  {
    Vector v;
    v.addElement(h);
    v.addElement(h);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v.elementAt(1), h);
  }
  EXPECT_EQ(h->referenceCount(), 1);
  KDInterface::Delete(h);
}

}  // namespace
