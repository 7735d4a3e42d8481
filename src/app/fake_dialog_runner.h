// SPDX-License-Identifier: Apache-2.0
// A DialogRunner for tests: it records every dialog and opened file and
// answers from a script instead of a person, at once or when the test says.
//
// Window thread only, like every DialogRunner.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/dialog_runner.h"

namespace xiti::testing {

class FakeDialogRunner : public DialogRunner {
 public:
  struct Request {
    bool file = false;  // open-file dialog, else message box
    QString text;       // the prompt, or the message
    QString title;      // the dialog's title
    int style = 0;
    bool modal_here = false;
  };

  // Answers for the next open-file dialogs, in order; without one a dialog is
  // cancelled (when answered at once).
  void QueueFile(std::optional<QString> path) {
    files_.emplace_back(path.has_value(), path.value_or(QString()));
  }
  // The answer for the next dialog that lets several files be chosen; without
  // one it takes the next single answer (QueueFile).
  void QueueFiles(QStringList paths) { several_.push_back(std::move(paths)); }
  // The button code of the next message boxes, in order; without one a box
  // answers OK (0), or No (7) when it asks Yes or No.
  void QueueButton(int code) { buttons_.push_back(code); }
  // false: dialogs of background tasks stay open until Answer*; dialogs of
  // the window thread are always answered at once.
  void SetAnswerAtOnce(bool at_once) { at_once_ = at_once; }

  // Dialogs still open (asked for by tasks, not yet answered).
  int OpenCount() const { return static_cast<int>(open_.size()); }
  // Closes the oldest open dialog: a file dialog with path (nullopt:
  // cancelled), a message box with OK.
  void AnswerOldest(std::optional<QString> path = std::nullopt);

  const std::vector<Request>& requests() const { return requests_; }
  const std::vector<QUrl>& opened() const { return opened_; }

  void ChooseFile(const QString& title, const QString& prompt, bool modal_here,
                  std::function<void(std::optional<QString>)> done) override;
  void ChooseFiles(const QString& title, const QString& prompt, bool modal_here,
                   std::function<void(QStringList)> done) override;
  void ShowMessage(const QString& text, const QString& title, int style, bool modal_here,
                   std::function<void(int)> done) override;
  void OpenUrl(const QUrl& url) override { opened_.push_back(url); }

 private:
  std::optional<QString> NextFile();
  QStringList NextFiles();
  int NextButton(int style);

  bool at_once_ = true;
  std::deque<std::pair<bool, QString>> files_;  // (chosen, path)
  std::deque<QStringList> several_;
  std::deque<int> buttons_;
  std::vector<Request> requests_;
  std::vector<QUrl> opened_;
  // Each open dialog's closing function.
  std::deque<std::function<void(std::optional<QString>)>> open_;
};

}  // namespace xiti::testing
