// The random generator against sequences computed independently from its
// definition: courses that must repeat depend on every digit.
#include <gtest/gtest.h>

#include <vector>

#include "media/base/random.h"

using namespace media;

// Seed 4660 must give these exact RandUnit values, so any change to the generator's arithmetic or
// to how it scales its state to a unit value fails here.
TEST(Random, KnownSequences) {
  SeedRandom(4660);
  EXPECT_DOUBLE_EQ(RandUnit(), 0.4189887270692887);
  EXPECT_DOUBLE_EQ(RandUnit(), 0.21256311710331344);
  EXPECT_DOUBLE_EQ(RandUnit(), 0.694284713397524);

  // Each case reseeds before drawing, so the cases do not depend on one another or on the sequence
  // tested above.
  struct Case { int seed, lo, hi; std::vector<int> want; };
  const Case cases[] = {
      {4660, 1, 6, {3, 2, 5, 1, 4, 2, 5, 3, 3, 4, 6, 4}},
      {12345, 0, 100, {11, 79, 65, 51, 30, 87, 50, 95, 18, 33}},
      {-5, -10, 10, {10, -3, 0, 5, 6, 1, 4, 1, 10, -3}},  // low 31 bits of -5
  };
  for (const Case& c : cases) {
    SeedRandom(c.seed);
    std::vector<int> got;
    for (size_t i = 0; i < c.want.size(); ++i) got.push_back(RandInt(c.lo, c.hi));
    EXPECT_EQ(got, c.want) << "seed " << c.seed;
  }
}

TEST(Random, SpecialSeedsFallBackTo4660) {
  // INT_MIN is written as -2147483647 - 1 because the literal 2147483648 does not fit in an int.
  for (int seed : {0, -1, 2147483647, static_cast<int>(-2147483647 - 1)}) {
    SeedRandom(seed);
    const double a = RandUnit();
    SeedRandom(4660);
    // Only the first value after each seed is compared with the first value after seed 4660.
    EXPECT_DOUBLE_EQ(a, RandUnit()) << "seed " << seed;
  }
}

// Bounds given high before low still work: RandInt(5, 2) stays within 2 to 5 inclusive, and
// RandFloat(1.0, -1.0) stays within -1.0 inclusive to 1.0 exclusive.
TEST(Random, RangesInEitherOrder) {
  SeedRandom(99);
  bool seen[4] = {};
  for (int i = 0; i < 400; ++i) {
    const int v = RandInt(5, 2);
    ASSERT_GE(v, 2);
    ASSERT_LE(v, 5);
    // The asserts above keep v - 2 within 0 to 3, so each of the four values is marked, and 400
    // draws must reach all of them.
    seen[v - 2] = true;
    EXPECT_EQ(RandInt(3, 3), 3);
    const double f = RandFloat(1.0, -1.0);
    ASSERT_GE(f, -1.0);
    ASSERT_LT(f, 1.0);
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]);
}

// RandInt and RandFloat each advance the state by as much as one RandUnit call: after reseeding,
// the third value matches the third value of a plain RandUnit run.
TEST(Random, EveryCallTakesTwoSteps) {
  SeedRandom(777);
  RandInt(0, 10);
  RandFloat(0, 1);
  const double third = RandUnit();
  SeedRandom(777);
  RandUnit();
  RandUnit();
  EXPECT_DOUBLE_EQ(third, RandUnit());
}
