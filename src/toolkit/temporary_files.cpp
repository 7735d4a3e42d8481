// SPDX-License-Identifier: Apache-2.0
#include "toolkit/temporary_files.h"

#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace xiti {
namespace {

constexpr int kSlots = 64;

enum SlotState : int { kFree, kFilling, kHeld };

struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};

// Never destroyed and never allocated after start: the handler reads it.
Slot g_slots[kSlots];

void RemoveHeld() {
  for (Slot& slot : g_slots) {
    int held = kHeld;
    if (slot.state.compare_exchange_strong(held, kFilling)) {
      unlink(slot.path);
      slot.state.store(kFree);
    }
  }
}

void OnInterrupt(int signal_number) {
  const int saved_errno = errno;
  RemoveHeld();
  errno = saved_errno;
  // End as the signal would have without this handler.
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(signal_number, &plain, nullptr);
  raise(signal_number);
}

}  // namespace

int RegisterTemporaryFile(std::string_view native_path) {
  if (native_path.empty() || native_path.size() >= PATH_MAX ||
      native_path.find('\0') != std::string_view::npos) {
    return -1;
  }
  for (int i = 0; i < kSlots; ++i) {
    int free = kFree;
    if (!g_slots[i].state.compare_exchange_strong(free, kFilling)) continue;
    std::memcpy(g_slots[i].path, native_path.data(), native_path.size());
    g_slots[i].path[native_path.size()] = '\0';
    g_slots[i].state.store(kHeld);
    return i;
  }
  return -1;
}

void ForgetTemporaryFile(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  int held = kHeld;
  g_slots[slot].state.compare_exchange_strong(held, kFree);
}

void RemoveTemporaryFiles() { RemoveHeld(); }

void InstallInterruptCleanup() {
  for (const int signal_number : {SIGINT, SIGTERM}) {
    struct sigaction old {};
    if (sigaction(signal_number, nullptr, &old) != 0 || old.sa_handler != SIG_DFL ||
        (old.sa_flags & SA_SIGINFO) != 0) {
      continue;
    }
    struct sigaction handler {};
    handler.sa_handler = OnInterrupt;
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = SA_RESTART;
    sigaction(signal_number, &handler, nullptr);
  }
}

void HoldBeforeNamingForTest() {
  static const char* const fd_text = getenv("XITI_TEST_HOLD_FD");
  if (fd_text == nullptr || *fd_text < '0' || *fd_text > '9') return;
  const int fd = atoi(fd_text);
  const char held = 'h';
  if (write(fd, &held, 1) != 1) return;
  for (;;) pause();
}

}  // namespace xiti
