// The shared helpers: the one random generator and rounding halves to even.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/math.h"
#include "engine/core/random.h"

namespace wf {
namespace {

TEST(Random, RangesSeedsAndEqualBounds) {
  random::seed(42);
  std::set<int> wholes;
  // Each starts beyond the opposite end of the range, so the first draw replaces both.
  float lo = 1, hi = 0;
  // So many draws are needed for the floats to come within 0.0001 of both ends; the fixed seed
  // keeps the outcome repeatable.
  for (int i = 0; i < 20000; ++i) {
    int n = random::range(3, 7);
    ASSERT_GE(n, 3);
    ASSERT_LT(n, 7) << "whole numbers leave out the upper bound";
    wholes.insert(n);
    float f = random::range(0.25f, 0.5f);
    ASSERT_GE(f, 0.25f);
    ASSERT_LE(f, 0.5f);
    lo = std::min(lo, f);
    hi = std::max(hi, f);
  }
  EXPECT_EQ(wholes, (std::set<int>{3, 4, 5, 6}));
  EXPECT_LT(lo, 0.2501f);
  EXPECT_GT(hi, 0.4999f);
  // Equal bounds return that bound, even though whole numbers otherwise exclude the upper one.
  EXPECT_EQ(random::range(5, 5), 5);
  EXPECT_EQ(random::range(2.5f, 2.5f), 2.5f);

  // The same seed must replay the same sequence exactly.
  random::seed(7);
  std::vector<float> first;
  for (int i = 0; i < 5; ++i)
    first.push_back(random::range(0.0f, 1.0f));
  random::seed(7);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(random::range(0.0f, 1.0f), first[static_cast<std::size_t>(i)]);
}

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
  struct Case {
    double value;
    int rounded;
  };
  // 24.5 goes down and 25.5 up, each to the even side; 2.4999 and 2.5001 are not halves and round
  // normally.
  for (Case c : {Case{24.5, 24}, Case{25.5, 26}, Case{-0.5, 0}, Case{-1.5, -2}, Case{2.4999, 2},
                 Case{2.5001, 3}, Case{0.0, 0}, Case{99.5, 100}}) {
    EXPECT_EQ(roundHalfEven(c.value), c.rounded) << c.value;
  }
}

}  // namespace
}  // namespace wf
