// The millisecond clock on Windows: the tick count, 32 bits that wrap.
#include <windows.h>

#include "toolkit/random.h"

namespace xiti {

uint32_t SystemClock::NowMs() { return static_cast<uint32_t>(GetTickCount()); }

}  // namespace xiti
