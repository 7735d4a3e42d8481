// SPDX-License-Identifier: Apache-2.0
#include "app/qt_desktop.h"

#include <unistd.h>
#include <QFile>
#include <QStandardPaths>

#include <climits>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/dialog_runner.h"
#include "app/main_thread.h"
#include "app/qt_text.h"
#include "toolkit/codec.h"
#include "toolkit/dialogs.h"

namespace xiti {
namespace {

// The explicit length keeps a NUL byte inside the string from ending the conversion.
QString QStringFromUtf8(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Bytes in the file system's 8-bit encoding; QFile::decodeName in ShellOpen reverses this step.
std::string NativeBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

// Dialogs asked for by tasks, shown one at a time. A start function shows its
// dialog and calls its argument when the dialog closes.
struct QtDesktop::DialogQueue {
  using Start = std::function<void(std::function<void()>)>;

  // Add, ShowNext and the ShellOpen lambda test this, so work posted before destruction does
  // nothing when it runs.
  DialogRunner* runner = nullptr;  // null once the desktop is gone
  std::deque<Start> waiting;
  // While true, Add only enqueues, so two dialogs never open at once.
  bool showing = false;

  // With three task requests arriving together, the first opens at once and the other two wait in
  // order.
  static void Add(const std::shared_ptr<DialogQueue>& q, Start start) {
    if (!q->runner) return;
    q->waiting.push_back(std::move(start));
    if (!q->showing) ShowNext(q);
  }

  // Each closed callback posts the following ShowNext; the chain ends when waiting is empty or the
  // runner is gone, clearing showing so the next Add opens its dialog itself.
  static void ShowNext(const std::shared_ptr<DialogQueue>& q) {
    if (!q->runner || q->waiting.empty()) {
      q->showing = false;
      return;
    }
    q->showing = true;
    Start start = std::move(q->waiting.front());
    q->waiting.pop_front();
    // The next dialog opens on a later turn of the event loop, not from
    // inside the closing one's signal.
    start([q] { main_thread::Post([q] { ShowNext(q); }); });
  }
};

// queue_ is shared so work posted to the window thread can still reach it, and find runner null,
// after this object is gone.
QtDesktop::QtDesktop(DialogRunner& runner)
    : runner_(runner), queue_(std::make_shared<DialogQueue>()) {
  queue_->runner = &runner;
}

// The dropped start functions' answer callbacks are never called; the fallback given to
// AskOnWindowThread covers that case.
QtDesktop::~QtDesktop() {
  queue_->runner = nullptr;
  queue_->waiting.clear();
}

std::optional<Text> QtDesktop::ChooseFile(const Text& prompt) {
  // Only standard types cross threads; the QStrings live on the window thread.
  const std::string prompt_utf8 = GbkToUtf8(prompt);
  const std::string title_utf8 = GbkToUtf8(FileDialogTitle(prompt));
  std::optional<std::string> native;
  // The window thread cannot wait for itself, so the dialog is modal in place and its callback has
  // run on return, which lets native be captured by reference.
  if (main_thread::IsCurrent()) {
    runner_.ChooseFile(QStringFromUtf8(title_utf8), QStringFromUtf8(prompt_utf8), true,
                       [&](std::optional<QString> path) {
                         if (path) native = NativeBytes(*path);
                       });
  } else {
    using Answer = std::optional<std::string>;
    native = main_thread::AskOnWindowThread<Answer>(
        [q = queue_, title_utf8, prompt_utf8](std::function<void(Answer)> answer) {
          DialogQueue::Add(q, [q, title_utf8, prompt_utf8, answer](std::function<void()> closed) {
            q->runner->ChooseFile(QStringFromUtf8(title_utf8), QStringFromUtf8(prompt_utf8), false,
                                  [answer, closed](std::optional<QString> path) {
                                    // The task gets its answer before closed schedules the next
                                    // dialog; conversion happens here so only a std::string
                                    // crosses threads.
                                    answer(path ? Answer(NativeBytes(*path)) : std::nullopt);
                                    closed();
                                  });
          });
        },
        std::nullopt);  // a dialog that went away unanswered: cancelled
  }
  if (!native) return std::nullopt;
  // A path with a character GBK lacks, such as an emoji, has no name: the refusal box is shown and
  // the choice counts as cancelled.
  std::optional<Text> gbk = NameFromNative(*native);
  if (!gbk) {
    ShowUnnamablePath(*this);
    return std::nullopt;
  }
  return gbk;
}

std::vector<Text> QtDesktop::ChooseFiles(const Text& prompt) {
  const std::string prompt_utf8 = GbkToUtf8(prompt);
  const std::string title_utf8 = GbkToUtf8(FileDialogTitle(prompt));
  using Answer = std::vector<std::string>;
  auto natives = [](const QStringList& paths) {
    Answer out;
    for (const QString& path : paths) out.push_back(NativeBytes(path));
    return out;
  };
  Answer native;
  if (main_thread::IsCurrent()) {
    runner_.ChooseFiles(QStringFromUtf8(title_utf8), QStringFromUtf8(prompt_utf8), true,
                        [&](const QStringList& paths) { native = natives(paths); });
  } else {
    native = main_thread::AskOnWindowThread<Answer>(
        [q = queue_, title_utf8, prompt_utf8, natives](std::function<void(Answer)> answer) {
          DialogQueue::Add(
              q, [q, title_utf8, prompt_utf8, natives, answer](std::function<void()> closed) {
                q->runner->ChooseFiles(QStringFromUtf8(title_utf8), QStringFromUtf8(prompt_utf8),
                                       false, [natives, answer, closed](const QStringList& paths) {
                                         answer(natives(paths));
                                         closed();
                                       });
              });
        },
        Answer());  // a dialog that went away unanswered: cancelled
  }
  // All or nothing: choosing a.txt and an unnamable path shows the box and returns an empty list.
  std::vector<Text> chosen;
  for (const std::string& path : native) {
    std::optional<Text> gbk = NameFromNative(path);
    if (!gbk) {
      ShowUnnamablePath(*this);
      return {};
    }
    chosen.push_back(std::move(*gbk));
  }
  return chosen;
}

// Off the window thread, a box that goes away unanswered returns 0, the same code an OK click
// gives.
int QtDesktop::ShowMessage(const Text& text, int style, const Text& title) {
  const std::string text_utf8 = GbkToUtf8(text);
  const std::string title_utf8 = GbkToUtf8(title);
  if (main_thread::IsCurrent()) {
    int code = 0;
    runner_.ShowMessage(QStringFromUtf8(text_utf8), QStringFromUtf8(title_utf8), style, true,
                        [&](int button) { code = button; });
    return code;
  }
  return main_thread::AskOnWindowThread<int>(
      [q = queue_, text_utf8, title_utf8, style](std::function<void(int)> answer) {
        DialogQueue::Add(
            q, [q, text_utf8, title_utf8, style, answer](std::function<void()> closed) {
              q->runner->ShowMessage(QStringFromUtf8(text_utf8), QStringFromUtf8(title_utf8), style,
                                     false, [answer, closed](int button) {
                                       answer(button);
                                       closed();
                                     });
            });
      },
      0);  // a box that went away unanswered: as if OK
}

// Never waits, even on the window thread: the Add is posted, so the box queues behind open dialogs
// and the call returns first.
void QtDesktop::ShowNotice(const Text& text, int style, const Text& title) {
  main_thread::Post(
      [q = queue_, text_utf8 = GbkToUtf8(text), title_utf8 = GbkToUtf8(title), style] {
        DialogQueue::Add(q, [q, text_utf8, title_utf8, style](std::function<void()> closed) {
          q->runner->ShowMessage(QStringFromUtf8(text_utf8), QStringFromUtf8(title_utf8), style,
                                 false, [closed](int) { closed(); });
        });
      });
}

void QtDesktop::ShellOpen(const Text& path) {
  std::optional<std::string> native = NativeName(path);
  if (!native || native->empty()) return;
  // Resolved now, on the calling thread, since the current directory may change before the posted
  // work runs: in /tmp/x, a.txt becomes /tmp/x/a.txt.
  if ((*native)[0] != '/') {
    char folder[PATH_MAX];
    if (!getcwd(folder, sizeof folder)) return;
    *native = std::string(folder) + "/" + *native;
  }
  // Not queued as a dialog, so opening a file waits for no open dialog.
  main_thread::Post([q = queue_, file = std::move(*native)] {
    if (!q->runner) return;
    q->runner->OpenUrl(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(file))));
  });
}

Clock& QtDesktop::GetClock() { return SystemClock::Instance(); }

// Only the desktop is asked of Qt, on the window thread; an empty or unnamable location gives an
// empty Text, and a found one gets a trailing slash.
Text QtDesktop::SpecialFolder(Folder folder) {
  if (folder != Folder::kDesktop) return SpecialFolderPath(folder);
  std::string native;
  main_thread::Call([&] {
    native = NativeBytes(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
  });
  if (native.empty()) return Text();
  std::optional<Text> gbk = NameFromNative(native);
  if (!gbk) return Text();
  if (gbk->back() != '/') gbk->push_back('/');
  return *gbk;
}

}  // namespace xiti
