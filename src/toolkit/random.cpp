// SPDX-License-Identifier: Apache-2.0
#include "toolkit/random.h"

namespace xiti {
namespace {

thread_local uint32_t g_state = 1;
std::atomic<uint32_t> g_reseed_offset{0};

int32_t NextOutput(uint32_t& state) {
  state = state * 214013u + 2531011u;
  return static_cast<int32_t>((state >> 16) & 0x7FFF);
}

int32_t InRangeOf(uint32_t& state, int32_t min, int32_t max) {
  int32_t lo = min < 0 ? 0 : min;
  int32_t hi = max < 0 ? 0 : max;
  if (lo > hi) {
    const int32_t t = lo;
    lo = hi;
    hi = t;
  }
  if (lo == hi) return lo;
  uint32_t span = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo);
  if (span > 2147483646u) span = 2147483646u;
  uint32_t g = static_cast<uint32_t>(NextOutput(state));
  if (span > 32767u) {
    // One output has only 32,768 values; a second one widens it to 2^30.
    g = (g << 15) | static_cast<uint32_t>(NextOutput(state));
  }
  return static_cast<int32_t>(static_cast<uint32_t>(lo) + g % (span + 1u));
}

}  // namespace

SystemClock& SystemClock::Instance() {
  static SystemClock clock;
  return clock;
}

void ReseedFromClock(Clock& clock) {
  const uint32_t t = clock.NowMs();
  // The offset is read and advanced in one atomic step, so two threads that
  // reseed in the same millisecond still get different seeds.
  uint32_t old_offset = g_reseed_offset.load();
  uint32_t seed;
  do {
    seed = t + old_offset;
  } while (!g_reseed_offset.compare_exchange_weak(old_offset, old_offset + (seed & 0xFFu) + 100u));
  g_state = seed;
}

int32_t RandomInRange(int32_t min, int32_t max) { return InRangeOf(g_state, min, max); }

int32_t SeededDraws::InRange(int32_t min, int32_t max) { return InRangeOf(state_, min, max); }

void SeedGenerator(uint32_t seed) { g_state = seed; }
uint32_t GeneratorState() { return g_state; }
uint32_t ReseedOffset() { return g_reseed_offset.load(); }
void SetReseedOffset(uint32_t offset) { g_reseed_offset.store(offset); }

}  // namespace xiti
