// SPDX-License-Identifier: Apache-2.0
// Work the user waits for, as a window shows it: a status such as
// "正在处理…" while the work runs, and whether any such work runs (for a busy
// cursor).
//
// When the last running work ends and the status still shows a progress
// text, the status from before the first work comes back; a status that an
// operation wrote meanwhile ("总数:", "已批阅", …) stays.
//
// Safe from any thread. The lock is never held during a field call, because
// a field call of a background task waits for the window thread, which may
// itself report progress meanwhile.
#pragma once

#include <functional>
#include <vector>

#include "toolkit/fields.h"
#include "toolkit/mutex.h"
#include "toolkit/text.h"

namespace xiti {

class Progress {
 public:
  explicit Progress(Fields& fields) : fields_(fields) {}
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Called when the first work begins and when the last one ends, on the
  // thread where that happens; it reads Busy(). Set before any work begins.
  void SetBusyListener(std::function<void()> changed) { changed_ = std::move(changed); }

  // A work begins and the status shows status (GBK).
  void Begin(const Text& status);
  // A newer progress text while work runs; ignored when none runs.
  void Show(const Text& status);
  // A work ends (once per Begin).
  void End();

  bool Busy() const;

 private:
  Fields& fields_;
  std::function<void()> changed_;
  mutable Mutex mu_;
  // True for a text that Begin or Show put into the status (the texts given
  // to Begin since the first running work began, and the last of Show).
  bool IsProgressText(const Text& status) const XITI_REQUIRES(mu_);

  int running_ XITI_GUARDED_BY(mu_) = 0;
  Text before_ XITI_GUARDED_BY(mu_);              // the status before the first running work
  std::vector<Text> begun_ XITI_GUARDED_BY(mu_);  // distinct texts given to Begin
  Text shown_ XITI_GUARDED_BY(mu_);               // the text given to Show last
};

// One work of an operation: begins at the first Begin (or not at all) and
// ends when the scope does.
class ProgressScope {
 public:
  explicit ProgressScope(Progress& progress) : progress_(progress) {}
  ~ProgressScope() {
    if (begun_) progress_.End();
  }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;

  // Begins the work with status; later calls only show status.
  void Begin(const Text& status) {
    if (begun_) {
      progress_.Show(status);
      return;
    }
    begun_ = true;
    progress_.Begin(status);
  }

 private:
  Progress& progress_;
  bool begun_ = false;
};

}  // namespace xiti
