/*
 * Checks the host's array functions: creation, dimensions, class, data pointers and destruction.
 * The live array count is compared around creation and destruction, and around creations that must
 * fail. Null is passed to several functions to pin down their neutral answers.
 */
#include <gtest/gtest.h>

#include <climits>

#include "vn/vn.h"

namespace {

TEST(VnArray, DoubleMatrixIsZeroFilledWithRowsFirst) {
  const long before = vnLiveArrayCount();
  vnArray* a = vnCreateDoubleMatrix(2, 3, vnREAL);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(vnLiveArrayCount(), before + 1);
  EXPECT_EQ(vnGetM(a), 2);
  EXPECT_EQ(vnGetN(a), 3);
  ASSERT_EQ(vnGetNumberOfDimensions(a), 2);
  EXPECT_EQ(vnGetDimensions(a)[0], 2);
  EXPECT_EQ(vnGetDimensions(a)[1], 3);
  EXPECT_EQ(vnGetClassID(a), vnDOUBLE_CLASS);
  EXPECT_EQ(vnGetPi(a), nullptr);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(vnGetPr(a)[i], 0.0);
  vnDestroyArray(a);
  EXPECT_EQ(vnLiveArrayCount(), before);
}

TEST(VnArray, NumericMatrixKeepsItsClassAndComplexHasImaginaryData) {
  vnArray* a = vnCreateNumericMatrix(3, 3, vnINT32_CLASS, vnCOMPLEX);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(vnGetClassID(a), vnINT32_CLASS);
  ASSERT_NE(vnGetPi(a), nullptr);
  // Index 8 is the last element of a 3 by 3 matrix, so both the real and the imaginary block must
  // hold nine values.
  vnGetPr(a)[8] = 1;
  vnGetPi(a)[8] = 2;
  EXPECT_EQ(vnGetPi(a)[0], 0.0);
  vnDestroyArray(a);
}

TEST(VnArray, EmptyMatrixHasDataPointer) {
  vnArray* a = vnCreateDoubleMatrix(0, 0, vnREAL);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(vnGetPr(a), nullptr);
  EXPECT_EQ(vnGetM(a) * vnGetN(a), 0);
  vnDestroyArray(a);
}

TEST(VnArray, ImpossibleSizesGiveNullAndNullIsHarmless) {
  const long before = vnLiveArrayCount();
  EXPECT_EQ(vnCreateDoubleMatrix(-1, 3, vnREAL), nullptr);
  EXPECT_EQ(vnCreateDoubleMatrix(3, -1, vnREAL), nullptr);
  // About 4.6e18 elements of eight bytes each exceed what a 64-bit size can express, so the size
  // computation must notice the overflow instead of wrapping to a small allocation.
  EXPECT_EQ(vnCreateDoubleMatrix(INT_MAX, INT_MAX, vnREAL), nullptr);
  EXPECT_EQ(vnLiveArrayCount(), before);
  vnDestroyArray(nullptr);
  EXPECT_EQ(vnGetN(nullptr), 0);
  EXPECT_EQ(vnGetPr(nullptr), nullptr);
  EXPECT_EQ(vnGetClassID(nullptr), vnUNKNOWN_CLASS);
}

}  // namespace
