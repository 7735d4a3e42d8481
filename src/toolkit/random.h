// SPDX-License-Identifier: Apache-2.0
// Random draws reseeded from a millisecond clock, exactly reproducible for a
// given clock value, and the same generator from a fixed seed (SeededDraws).
//
// The generator is a linear congruential generator (state * 214013 +
// 2531011, output bits 16..30) with one state per thread, so draws on
// different threads never disturb each other. The reseed offset is one
// process-wide atomic value: reseeds on any thread each advance it once.
#pragma once

#include <atomic>
#include <cstdint>

namespace xiti {

// A 32-bit millisecond counter that wraps around.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint32_t NowMs() = 0;
};

// The monotonic clock of the system, in milliseconds, kept as 32 bits.
class SystemClock final : public Clock {
 public:
  uint32_t NowMs() override;
  static SystemClock& Instance();
};

// A clock that stands still at a chosen value (tests, reproducible runs).
class FixedClock final : public Clock {
 public:
  explicit FixedClock(uint32_t ms) : ms_(ms) {}
  uint32_t NowMs() override { return ms_.load(); }
  void Set(uint32_t ms) { ms_.store(ms); }

 private:
  std::atomic<uint32_t> ms_;
};

// Seeds this thread's generator with clock + offset and advances the offset
// by (seed & 0xFF) + 100.
void ReseedFromClock(Clock& clock);

// A value in the closed range [min, max] (negative bounds count as 0, swapped
// bounds are put in order). Equal bounds give the bound without a step. Spans
// up to 32767 use one generator output exactly; wider spans combine two
// outputs so that every value can occur.
int32_t RandomInRange(int32_t min, int32_t max);

// The same generator with a state of its own, started from a fixed seed:
// figures drawn from it come out the same in every run and on every
// system, and leave this thread's draws undisturbed. Not shared between
// threads.
class SeededDraws {
 public:
  explicit SeededDraws(uint32_t seed) : state_(seed) {}
  // As RandomInRange, from this state.
  int32_t InRange(int32_t min, int32_t max);

 private:
  uint32_t state_;
};

// Raw generator access for tests and reproducible runs.
void SeedGenerator(uint32_t seed);
uint32_t GeneratorState();
uint32_t ReseedOffset();
void SetReseedOffset(uint32_t offset);

}  // namespace xiti
