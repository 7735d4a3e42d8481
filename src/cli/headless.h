// SPDX-License-Identifier: Apache-2.0
// The command line's fields and desktop: settings come from options, files
// from arguments instead of dialogs, and what the window would show goes to
// the terminal in UTF-8.
//
// Both classes lock a mutex around every call, so operations that run
// background work may use them from any thread.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "toolkit/desktop.h"
#include "toolkit/fields.h"
#include "toolkit/memory_fields.h"
#include "toolkit/mutex.h"

namespace xiti {

// The command line keeps the settings and outputs in memory.
using HeadlessFields = InMemoryFields;

class HeadlessDesktop : public Desktop {
 public:
  // out receives messages and the files that would be opened.
  explicit HeadlessDesktop(std::ostream& out) : out_(out) {}

  // The next open-file dialog answers with this path (GBK); without a queued
  // path the dialog counts as cancelled.
  void QueueChoice(Text path);
  // A fixed clock (--clock) instead of the system's.
  void FixClock(uint32_t ms);
  void SetSpecialFolder(Folder folder, Text path);

  std::optional<Text> ChooseFile(const Text& prompt) override;
  int ShowMessage(const Text& text, int style, const Text& title) override;
  void ShellOpen(const Text& path) override;
  Clock& GetClock() override;
  Text SpecialFolder(Folder folder) override;

 private:
  Mutex mu_;
  std::ostream& out_;
  std::deque<Text> choices_ XITI_GUARDED_BY(mu_);
  std::optional<FixedClock> fixed_clock_ XITI_GUARDED_BY(mu_);
  std::map<Folder, Text> folders_ XITI_GUARDED_BY(mu_);
};

}  // namespace xiti
