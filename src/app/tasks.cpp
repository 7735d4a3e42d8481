// SPDX-License-Identifier: Apache-2.0
#include "app/tasks.h"

#include <atomic>
#include <system_error>
#include <thread>

namespace xiti {
namespace {

std::atomic<int> g_running{0};

}  // namespace

bool StartTask(std::function<void()> routine) {
  // Counted before the thread starts, so a running routine is always included; the catch takes the
  // count back when std::thread cannot be created.
  g_running.fetch_add(1);
  try {
    std::thread([routine = std::move(routine)] {
      routine();
      g_running.fetch_sub(1);
    }).detach();
  } catch (const std::system_error&) {
    g_running.fetch_sub(1);
    return false;
  }
  return true;
}

int RunningTaskCount() { return g_running.load(); }

}  // namespace xiti
