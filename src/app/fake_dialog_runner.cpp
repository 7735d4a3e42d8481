// SPDX-License-Identifier: Apache-2.0
#include "app/fake_dialog_runner.h"

namespace xiti::testing {

// Pops the front scripted answer. An empty script and a queued nullopt both give a cancel, so an
// unscripted dialog still answers.
std::optional<QString> FakeDialogRunner::NextFile() {
  if (files_.empty()) return std::nullopt;
  const auto [chosen, path] = files_.front();
  files_.pop_front();
  if (!chosen) return std::nullopt;
  return path;
}

// A queued list wins. Without one it falls back to the single-file script: a chosen path becomes a
// one-element list, a cancel an empty list.
QStringList FakeDialogRunner::NextFiles() {
  if (several_.empty()) {
    const std::optional<QString> one = NextFile();
    return one ? QStringList{*one} : QStringList{};
  }
  QStringList paths = std::move(several_.front());
  several_.pop_front();
  return paths;
}

// Unscripted boxes: low four bits 4 mean Yes and No, answered No. For example 0x1004 gives 4, so
// 7; style 3 (Yes, No and Cancel) gives 0.
int FakeDialogRunner::NextButton(int style) {
  if (buttons_.empty()) return (style & 0xF) == 4 ? 7 : 0;
  const int code = buttons_.front();
  buttons_.pop_front();
  return code;
}

void FakeDialogRunner::ChooseFiles(const QString& title, const QString& prompt, bool modal_here,
                                   std::function<void(QStringList)> done) {
  requests_.push_back({true, prompt, title, 0, modal_here});
  if (modal_here || at_once_) {
    done(NextFiles());
    return;
  }
  // A dialog left open ignores several_; AnswerOldest's single path (or cancel) becomes the list,
  // as with NextFiles' fallback.
  open_.push_back([done = std::move(done)](std::optional<QString> path) {
    done(path ? QStringList{*path} : QStringList{});
  });
}

void FakeDialogRunner::ChooseFile(const QString& title, const QString& prompt, bool modal_here,
                                  std::function<void(std::optional<QString>)> done) {
  requests_.push_back({true, prompt, title, 0, modal_here});
  if (modal_here || at_once_) {
    done(NextFile());
    return;
  }
  open_.push_back(std::move(done));
}

void FakeDialogRunner::ShowMessage(const QString& text, const QString& title, int style,
                                   bool modal_here, std::function<void(int)> done) {
  requests_.push_back({false, text, title, style, modal_here});
  // The button is taken from the script when the box is asked for, not when it closes, so
  // AnswerOldest's path never changes it.
  const int button = NextButton(style);
  if (modal_here || at_once_) {
    done(button);
    return;
  }
  open_.push_back([button, done = std::move(done)](std::optional<QString>) { done(button); });
}

void FakeDialogRunner::AnswerOldest(std::optional<QString> path) {
  if (open_.empty()) return;
  // The closer is moved out and popped before it runs, so a done that opens another dialog only
  // appends to open_.
  auto close = std::move(open_.front());
  open_.pop_front();
  close(std::move(path));
}

}  // namespace xiti::testing
