// The desktop for the core when the window runs: the open-file dialog,
// message boxes and the shell through a DialogRunner, the desktop and temp
// folders, and the system clock.
//
// Safe from any thread. On the window thread a dialog is modal and the call
// returns when it closes. A background task's request is handed to the window
// thread, which shows a dialog that does not block the main window; the task
// waits for the answer. Dialogs of several tasks are shown one after another,
// never nested. The runner and this object must outlive every call.
#pragma once

#include <deque>
#include <functional>

#include "toolkit/desktop.h"

namespace xiti {

class DialogRunner;

class QtDesktop : public Desktop {
 public:
  explicit QtDesktop(DialogRunner& runner) : runner_(runner) {}

  // A chosen path that cannot be named in GBK is refused with a message box
  // and counts as cancelled.
  std::optional<Text> ChooseFile(const Text& prompt) override;
  int ShowMessage(const Text& text, int style, const Text& title) override;
  // A relative name is made absolute against the current directory at once;
  // the desktop is asked on the window thread.
  void ShellOpen(const Text& path) override;
  Clock& GetClock() override;
  Text SpecialFolder(int number) override;

 private:
  // Window thread only: dialogs asked for by tasks, shown one at a time. A
  // start function shows its dialog and calls its argument when it closes.
  using DialogStart = std::function<void(std::function<void()>)>;
  void QueueDialog(DialogStart start);
  void ShowNextDialog();

  DialogRunner& runner_;
  std::deque<DialogStart> waiting_;
  bool showing_ = false;
};

}  // namespace xiti
