// SPDX-License-Identifier: Apache-2.0
#include "toolkit/shuffled_draw.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace xiti {
namespace {

// The quadratic remove-from-list draw, to compare the fast one against.
IntList ReferenceDraw(IntList source, bool redraw, Clock& clock) {
  IntList result;
  while (!source.empty()) {
    ReseedFromClock(clock);
    const int32_t c = static_cast<int32_t>(source.size());
    int32_t r = RandomInRange(1, c);
    if (redraw) {
      for (int32_t k = r; k > 0; --k) r = RandomInRange(1, c);
    }
    result.push_back(source[r - 1]);
    RemoveAt(source, r);
  }
  return result;
}

TEST(ShuffledDraw, FixedClockExamples) {
  const struct {
    uint32_t clock;
    IntList source;
    bool redraw;
    IntList want;
    uint32_t offset_after;  // 0: not checked
  } cases[] = {
      {0, {1, 2, 3, 4, 5}, false, {4, 2, 3, 1, 5}, 1052},
      {0, {2, 3, 4, 5}, true, {3, 2, 5, 4}, 732},
      {1000, {1, 2, 3, 4, 5}, false, {5, 1, 2, 4, 3}, 0},
      {1000, {2, 3, 4, 5}, true, {3, 5, 2, 4}, 0},
  };
  for (const auto& c : cases) {
    SetReseedOffset(0);
    FixedClock clock(c.clock);
    EXPECT_EQ(ShuffledDraw(c.source, c.redraw, clock), c.want) << "clock " << c.clock;
    if (c.offset_after) {
      EXPECT_EQ(ReseedOffset(), c.offset_after);
    }
  }
}

TEST(ShuffledDraw, EmptyAndSingle) {
  SetReseedOffset(0);
  FixedClock clock(7);
  EXPECT_TRUE(ShuffledDraw({}, false, clock).empty());
  EXPECT_EQ(ReseedOffset(), 0u) << "no reseed for an empty source";
  SeedGenerator(99);
  EXPECT_EQ(ShuffledDraw({42}, true, clock), IntList{42});
  EXPECT_EQ(ReseedOffset(), 7u + 100u) << "one reseed";
  EXPECT_EQ(GeneratorState(), 7u) << "no generator step";
}

TEST(ShuffledDraw, MatchesTheListDrawAtEverySize) {
  for (int32_t n : {2, 3, 17, 64, 1000, 40000}) {
    for (bool redraw : {false, true}) {
      if (redraw && n > 1000) continue;
      FixedClock clock(static_cast<uint32_t>(n) * 7919u);
      SetReseedOffset(0);
      const IntList fast = ShuffledDraw(Sequence(1, n), redraw, clock);
      SetReseedOffset(0);
      const IntList slow = ReferenceDraw(Sequence(1, n), redraw, clock);
      EXPECT_EQ(fast, slow) << "n=" << n << " redraw=" << redraw;
      IntList sorted = fast;
      std::sort(sorted.begin(), sorted.end());
      EXPECT_EQ(sorted, Sequence(1, n)) << "a permutation";
    }
  }
}

TEST(ShuffledDraw, Sequence) {
  EXPECT_EQ(Sequence(2, 5), (IntList{2, 3, 4, 5}));
  EXPECT_TRUE(Sequence(2, 1).empty());
}

}  // namespace
}  // namespace xiti
