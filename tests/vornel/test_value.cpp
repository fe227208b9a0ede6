/*
 * Exercises counted references to host handles and the value type that holds handles, text or
 * matrices. The fixture notes the number of live handles before each test and expects the same
 * number afterwards, so a missing release shows up as a difference. The value tests check which
 * inputs are refused and which accessor fits which kind. The round trip through host arrays
 * watches the count of live arrays in the same way.
 */
#include <gtest/gtest.h>

#include <utility>

#include "runtime/runtime.hpp"

namespace {

using vornel::Error;
using vornel::Matrix;
using vornel::Ref;
using vornel::Value;
using vornel::ValueKind;

class RefTest : public ::testing::Test {
 protected:
  void SetUp() override { baseline_ = vornel::live_handles(); }
  // Runs after the test body has returned, so its local references are already gone and a handle
  // still counted here was leaked.
  void TearDown() override { EXPECT_EQ(vornel::live_handles(), baseline_); }
  static KDInterface* new_handle() { return new KDInterface(nullptr, nullptr, nullptr); }
  long baseline_ = 0;
};

TEST_F(RefTest, CopiesCountAndTheLastOneDestroys) {
  Ref a = Ref::adopt(new_handle());
  KDInterface* h = a.get();
  EXPECT_EQ(h->referenceCount(), 1);
  {
    Ref b = a;
    Ref c;
    c = b;
    EXPECT_EQ(h->referenceCount(), 3);
    EXPECT_TRUE(b == a);
    // The move passes c's reference on without touching the count: a, b and d now make up the 3.
    Ref d = std::move(c);
    EXPECT_FALSE(c);
    EXPECT_EQ(h->referenceCount(), 3);
    Ref& same = d;
    d = same;  // self-assignment keeps the reference
    EXPECT_EQ(h->referenceCount(), 3);
  }
  EXPECT_EQ(h->referenceCount(), 1);
  // The new reference is taken before the old one is dropped, so the count goes 1, 2, 1 and never
  // touches 0.
  a = Ref::share(h);  // replaces the reference by another on the same handle
  EXPECT_EQ(h->referenceCount(), 1);
  a.reset();
  EXPECT_FALSE(a);
  EXPECT_EQ(vornel::live_handles(), baseline_);
}

TEST_F(RefTest, ReleaseHandsTheReferenceOver) {
  Ref a = Ref::adopt(new_handle());
  KDInterface* h = a.release();
  EXPECT_FALSE(a);
  EXPECT_EQ(h->referenceCount(), 1);
  EXPECT_FALSE(Ref::share(nullptr));
  // The count was not lowered by release(), so the test has to drop this last reference itself or
  // TearDown finds one handle too many.
  KDInterface::Delete(h);
}

TEST_F(RefTest, HandleValuesTakeTheirOwnReferences) {
  Ref a = Ref::adopt(new_handle());
  Value one = Value::from_handle(a);
  Value many = Value::from_handles({a, a});
  Value copy = many;
  // One for a, one for one, two for the entries of many and two more for copy make 6; the
  // temporaries in the braces are gone by now.
  EXPECT_EQ(a.get()->referenceCount(), 6);
  EXPECT_EQ(one.kind(), ValueKind::handle);
  EXPECT_EQ(copy.as_handles().size(), 2u);
  EXPECT_EQ(copy.as_handles()[1], a);
}

TEST(ValueTest, MatrixMustFitItsDimensions) {
  EXPECT_THROW(Value::from_doubles(2, 2, {1, 2, 3}), Error);
  // -1 times 0 is 0, which matches the empty data, so a comparison of sizes alone would let this
  // through.
  EXPECT_THROW(Value::from_doubles(-1, 0, {}), Error);
  EXPECT_THROW(Value::from_matrix(Matrix{1, 2, vnDOUBLE_CLASS, {1, 2}, {1}}), Error);
  Value empty_matrix = Value::from_doubles(0, 3, {});
  EXPECT_EQ(empty_matrix.as_matrix().columns, 3);
}

TEST(ValueTest, AccessorsOfAnotherKindFailWithTheKinds) {
  Value text = Value::from_text("abc");
  EXPECT_EQ(text.as_text(), "abc");
  try {
    text.as_matrix();
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "expected a matrix value, got a text");
  }
  EXPECT_THROW(Value().as_handle(), Error);
  EXPECT_THROW(Value().as_handles(), Error);
  EXPECT_THROW(text.to_array(), Error);
  EXPECT_TRUE(Value().empty());
}

TEST(ValueTest, ScalarIsOnlyARealOneByOneDouble) {
  EXPECT_EQ(Value::from_scalar(2.5).as_scalar(), 2.5);
  EXPECT_THROW(Value::from_doubles(1, 2, {1, 2}).as_scalar(), Error);
  EXPECT_THROW(Value::from_matrix(Matrix{1, 1, vnINT32_CLASS, {1}, {}}).as_scalar(), Error);
  EXPECT_THROW(Value::from_matrix(Matrix{1, 1, vnDOUBLE_CLASS, {1}, {2}}).as_scalar(), Error);
}

TEST(ValueTest, HostArraysRoundTripClassDimensionsAndData) {
  const long before = vnLiveArrayCount();
  Value original = Value::from_matrix(Matrix{2, 3, vnSINGLE_CLASS, {1, 2, 3, 4, 5, 6}, {}});
  {
    vornel::ArrayPtr array = original.to_array();
    EXPECT_EQ(vnGetM(array.get()), 2);
    EXPECT_EQ(vnGetN(array.get()), 3);
    EXPECT_EQ(vnGetClassID(array.get()), vnSINGLE_CLASS);
    EXPECT_EQ(vnGetPr(array.get())[4], 5.0);
    EXPECT_EQ(vnGetPi(array.get()), nullptr);
    const Value copy = Value::from_array(array.get());
    const Matrix& back = copy.as_matrix();
    EXPECT_EQ(back.rows, 2);
    EXPECT_EQ(back.class_id, vnSINGLE_CLASS);
    EXPECT_EQ(back.real, original.as_matrix().real);
    EXPECT_TRUE(back.imag.empty());
  }
  Value complex = Value::from_matrix(Matrix{1, 2, vnDOUBLE_CLASS, {1, 2}, {3, 4}});
  // Both temporaries, the host array and the value read back from it, last until the whole
  // comparison has finished.
  EXPECT_EQ(Value::from_array(complex.to_array().get()).as_matrix().imag,
            (std::vector<double>{3, 4}));
  EXPECT_EQ(vnLiveArrayCount(), before);
  EXPECT_THROW(Value::from_array(nullptr), Error);
}

}  // namespace
