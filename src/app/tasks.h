// SPDX-License-Identifier: Apache-2.0
// Background tasks: each runs one operation on its own detached thread.
//
// Nothing waits for a task and no task can be cancelled; the program may end
// while tasks still run (they end with the process). Safe from any thread.
#pragma once

#include <functional>

namespace xiti {

// Starts routine on a new detached thread; false when the thread cannot be
// created (the routine then does not run).
bool StartTask(std::function<void()> routine);

// Tasks started and not yet returned (for tests and diagnostics).
int RunningTaskCount();

}  // namespace xiti
