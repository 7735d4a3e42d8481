// SPDX-License-Identifier: Apache-2.0
// The desktop's dialogs and the shell behind one small interface, so that
// tests can answer dialogs and observe opened files without a person or a
// desktop program.
//
// Every member is called on the window thread only. A dialog reports its
// answer through done, exactly once: with modal_here before the call returns
// (a modal dialog of the window thread), otherwise later, when the user
// closes a dialog that does not block the main window.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class QWidget;

namespace xiti {

class DialogRunner {
 public:
  virtual ~DialogRunner() = default;

  // The open-file dialog titled title (the platform's title when empty), with
  // prompt in its file-name box; done gets the chosen file's path, or nullopt
  // when cancelled.
  virtual void ChooseFile(const QString& title, const QString& prompt, bool modal_here,
                          std::function<void(std::optional<QString>)> done) = 0;

  // The open-file dialog that lets the user choose several files of one
  // folder; done gets their paths, none when cancelled.
  virtual void ChooseFiles(const QString& title, const QString& prompt, bool modal_here,
                           std::function<void(QStringList)> done) = 0;

  // A message box; done gets the button code (0 for OK; 6 for Yes, 7 for
  // No and 2 for Cancel). style is the message-box flag word (icon; the
  // buttons Yes and No with 4 as its low bits, Yes, No and Cancel with 3;
  // and 0x1000 for one that stays above everything;
  // on the window thread it also blocks the whole application, while a
  // background task's box never blocks a window).
  virtual void ShowMessage(const QString& text, const QString& title, int style, bool modal_here,
                           std::function<void(int)> done) = 0;

  // Asks the desktop to open a file with its application; returns at once.
  virtual void OpenUrl(const QUrl& url) = 0;
};

// The real dialogs: QFileDialog, QMessageBox and QDesktopServices. Every
// dialog belongs to owner (may be null), so it stays in front of the main
// window; those of the window thread are modal, those asked for by
// background tasks block no window, so the main window keeps taking clicks
// while they are open. The file dialog is Qt's own on every desktop,
// so that its texts follow the installed translations: it opens in the
// process's current folder, where sheets are written, lists the kinds of
// file the prompt's operation reads (see FileDialogFilters), and its last
// filter "所有文件(*.*)" lists every file, also those without a dot in their
// names.
class QtDialogRunner : public DialogRunner {
 public:
  explicit QtDialogRunner(QWidget* owner) : owner_(owner) {}

  void ChooseFile(const QString& title, const QString& prompt, bool modal_here,
                  std::function<void(std::optional<QString>)> done) override;
  void ChooseFiles(const QString& title, const QString& prompt, bool modal_here,
                   std::function<void(QStringList)> done) override;
  void ShowMessage(const QString& text, const QString& title, int style, bool modal_here,
                   std::function<void(int)> done) override;
  void OpenUrl(const QUrl& url) override;

 private:
  QWidget* owner_;
};

}  // namespace xiti
