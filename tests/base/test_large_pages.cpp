// The choice between large and small pages follows what the tries cost: a dear try sends a
// stretch of steps to small pages, longer after each dear try again, and a cheap try ends
// the lengthening.
#include <gtest/gtest.h>

#include "base/large_pages.hpp"

namespace {

using tavex::large_pages::step_policy;

constexpr long long cheap = 40000;
constexpr long long dear = 4000000;
constexpr std::uint64_t first_steps = step_policy::first_wait / tavex::large_pages::size;

// The steps on small pages before large pages are tried again.
std::uint64_t small_steps(step_policy& policy) {
  std::uint64_t steps = 0;
  while (!policy.try_large()) {
    if (++steps > 1000000) break;
  }
  return steps;
}

TEST(LargePages, DearTriesWaitLongerEachTimeUntilOneIsCheap) {
  step_policy policy;
  ASSERT_TRUE(policy.try_large());
  policy.large_step_took(cheap);
  EXPECT_TRUE(policy.try_large()) << "a cheap step goes on with large pages";

  policy.large_step_took(dear);
  EXPECT_EQ(small_steps(policy), first_steps);
  policy.large_step_took(dear);
  EXPECT_EQ(small_steps(policy), 2 * first_steps);
  policy.large_step_took(dear);
  EXPECT_EQ(small_steps(policy), 4 * first_steps);

  policy.large_step_took(cheap);
  EXPECT_TRUE(policy.try_large());
  policy.large_step_took(dear);
  EXPECT_EQ(small_steps(policy), first_steps) << "a cheap try starts the waits over";

  // However long large pages stay dear, a try comes at least every 64 waits' worth.
  for (int i = 0; i < 10; ++i) {
    policy.large_step_took(dear);
    EXPECT_LE(small_steps(policy), 64 * first_steps);
  }
}

}  // namespace
