// The millisecond clock on Linux: the monotonic clock, kept as 32 bits that
// wrap like a tick count.
#include <time.h>

#include "toolkit/random.h"

namespace xiti {

uint32_t SystemClock::NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t ms =
      static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

}  // namespace xiti
