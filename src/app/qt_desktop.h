// SPDX-License-Identifier: Apache-2.0
// The desktop for the core when the window runs: the open-file dialog,
// message boxes and the shell through a DialogRunner, the desktop and temp
// folders, and the system clock.
//
// Safe from any thread. On the window thread a dialog is modal and the call
// returns when it closes. A background task's request is handed to the window
// thread, which shows a dialog that does not block the main window; the task
// waits for the answer. Dialogs of several tasks are shown one after another,
// never nested. The runner must outlive this object, and both must outlive
// every call; work still queued for the window thread when this object is
// destroyed (on the window thread) is dropped.
#pragma once

#include <memory>

#include "toolkit/desktop.h"

namespace xiti {

class DialogRunner;

class QtDesktop : public Desktop {
 public:
  explicit QtDesktop(DialogRunner& runner);
  ~QtDesktop() override;
  QtDesktop(const QtDesktop&) = delete;
  QtDesktop& operator=(const QtDesktop&) = delete;

  // A chosen path that cannot be named in GBK is refused with a message box
  // and counts as cancelled.
  std::optional<Text> ChooseFile(const Text& prompt) override;
  // The same for several files: one path that cannot be named in GBK
  // refuses the whole choice.
  std::vector<Text> ChooseFiles(const Text& prompt) override;
  int ShowMessage(const Text& text, int style, const Text& title) override;
  // From any thread: the box is shown on the window thread as a task's box
  // is, after the dialogs before it.
  void ShowNotice(const Text& text, int style, const Text& title) override;
  // A relative name is made absolute against the current directory at once;
  // the desktop is asked on the window thread.
  void ShellOpen(const Text& path) override;
  Clock& GetClock() override;
  Text SpecialFolder(Folder folder) override;

 private:
  struct DialogQueue;  // window thread only; shared with queued work

  DialogRunner& runner_;
  std::shared_ptr<DialogQueue> queue_;
};

}  // namespace xiti
