// SPDX-License-Identifier: Apache-2.0
#include "toolkit/random.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace xiti {
namespace {

class RandomTest : public ::testing::Test {
 protected:
  // The offset is process-wide and outlives each test, so it is reset to make the expected seeds
  // start from 0.
  void SetUp() override { SetReseedOffset(0); }
};

TEST_F(RandomTest, ReseedUsesClockPlusOffset) {
  FixedClock clock(1000);
  ReseedFromClock(clock);
  EXPECT_EQ(GeneratorState(), 1000u);
  // 1000 & 0xFF is 232, so the offset becomes 332 and the second reseed gives 1000 + 332 = 1332.
  EXPECT_EQ(ReseedOffset(), (1000u & 0xFF) + 100);
  ReseedFromClock(clock);
  EXPECT_EQ(GeneratorState(), 1000u + (1000u & 0xFF) + 100) << "same ms, different seed";
}

TEST_F(RandomTest, OffsetWrapsAround) {
  SetReseedOffset(0xFFFFFFFFu);
  FixedClock clock(2);
  ReseedFromClock(clock);
  // 2 + 0xFFFFFFFF wraps to 1 in 32 bits; the offset then advances by (1 & 0xFF) + 100 and wraps
  // to 100.
  EXPECT_EQ(GeneratorState(), 1u);
  EXPECT_EQ(ReseedOffset(), 0xFFFFFFFFu + 1u + 100u);
}

TEST_F(RandomTest, RangeRules) {
  SeedGenerator(1);
  // From seed 1 the state becomes 214013 + 2531011 = 2745024, and 2745024 >> 16 is 41; span 9
  // gives 41 % 10 = 1, plus 1.
  EXPECT_EQ(RandomInRange(1, 10), 2) << "output 41";
  SeedGenerator(77);
  EXPECT_EQ(RandomInRange(1, 1), 1);
  EXPECT_EQ(GeneratorState(), 77u) << "equal bounds do not step";
  for (int i = 0; i < 200; ++i) {
    const int32_t a = RandomInRange(5, 2);
    EXPECT_GE(a, 2);
    EXPECT_LE(a, 5);
    const int32_t b = RandomInRange(-3, 4);
    EXPECT_GE(b, 0);
    EXPECT_LE(b, 4);
  }
  // Both bounds clamp to 0, so they are equal and 0 comes back without a step.
  EXPECT_EQ(RandomInRange(-5, -1), 0);
}

TEST_F(RandomTest, WideSpansReachEveryPart) {
  // One output has 32,768 values; a span of 100,000 must reach its top too.
  SeedGenerator(12345);
  int32_t highest = 0;
  for (int i = 0; i < 20000; ++i) highest = std::max(highest, RandomInRange(1, 100000));
  EXPECT_GT(highest, 90000);
  // Spans up to 32,767 keep the single-output picks.
  SeedGenerator(1);
  // A span of 32767 is not over 32767, so the single output 41 is used unchanged.
  EXPECT_EQ(RandomInRange(1, 32768), 1 + 41);
}

TEST_F(RandomTest, SeededDrawsFollowTheGeneratorWithoutTouchingIt) {
  const struct {
    uint32_t seed;
    int32_t min, max;
  } cases[] = {{1, 1, 10}, {12345, 1, 100000}, {0x5EED, 0, 7}, {77, 3, 3}};
  for (const auto& c : cases) {
    SeedGenerator(c.seed);
    SeededDraws draws(c.seed);
    for (int i = 0; i < 50; ++i) {
      const int32_t own = draws.InRange(c.min, c.max);
      EXPECT_EQ(own, RandomInRange(c.min, c.max)) << c.seed << " draw " << i;
    }
  }
  SeedGenerator(99);
  SeededDraws(1).InRange(0, 100);
  EXPECT_EQ(GeneratorState(), 99u) << "the thread's generator is left alone";
}

TEST_F(RandomTest, ThreadsHaveTheirOwnStateAndDistinctSeeds) {
  FixedClock clock(5);
  std::set<uint32_t> seeds;
  std::mutex mu;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 100; ++i) {
        ReseedFromClock(clock);
        std::lock_guard<std::mutex> lock(mu);
        seeds.insert(GeneratorState());
      }
    });
  }
  for (auto& t : threads) t.join();
  // Every reseed reads the same clock value, so distinct seeds rest only on the offset moving at
  // least 100 each time, with no wrap in 400 steps.
  EXPECT_EQ(seeds.size(), 400u);
}

}  // namespace
}  // namespace xiti
