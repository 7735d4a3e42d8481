// SPDX-License-Identifier: Apache-2.0
#include "toolkit/temporary_files.h"

#include <atomic>
#include <cstring>

#include "toolkit/temporary_files_os.h"

namespace xiti {
namespace {

// Room for a whole batch of marked sheets (see marked_sheet_batch.h), whose
// new files have names while they wait where the system cannot make them
// unnamed, with room to spare for the other files written meanwhile.
constexpr int kSlots = 160;
constexpr size_t kPathRoom = 4096;

enum SlotState : int { kFree, kFilling, kHeld };

struct Slot {
  std::atomic<int> state{kFree};
  char path[kPathRoom];
};

// Never destroyed and never allocated after start: the handler reads it.
Slot g_slots[kSlots];

void RemoveHeld() {
  for (Slot& slot : g_slots) {
    int held = kHeld;
    if (slot.state.compare_exchange_strong(held, kFilling)) {
      os::RemoveTemporaryPath(slot.path);
      slot.state.store(kFree);
    }
  }
}

}  // namespace

int RegisterTemporaryFile(std::string_view native_path) {
  if (native_path.empty() || native_path.size() >= kPathRoom ||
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

}  // namespace xiti
