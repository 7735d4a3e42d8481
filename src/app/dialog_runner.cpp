// SPDX-License-Identifier: Apache-2.0
#include "app/dialog_runner.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMessageBox>
#include <memory>

#include "app/qt_text.h"
#include "toolkit/dialogs.h"

namespace xiti {
namespace {

constexpr int kSystemModal = 0x1000;
constexpr int kYesNoCancel = 3;
constexpr int kYesNo = 4;
constexpr int kCancel = 2;
constexpr int kYes = 6;
constexpr int kNo = 7;

QMessageBox::Icon IconOf(int style) {
  switch (style & 0xF0) {
    case 0x10:
      return QMessageBox::Critical;
    case 0x20:
      return QMessageBox::Question;
    case 0x30:
      return QMessageBox::Warning;
    case 0x40:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

// As on Windows, "*.*" stands for every file. Qt reads it literally (a name
// with a dot), so when the filter is chosen the dialog's file model is given
// "*" instead, while the filter keeps its text.
void ListEveryFileForAllFiles(QFileDialog* dialog, const QString& all_files) {
  QObject::connect(dialog, &QFileDialog::filterSelected, dialog,
                   [dialog, all_files](const QString& filter) {
                     if (filter != all_files) return;
                     if (auto* model = dialog->findChild<QFileSystemModel*>()) {
                       model->setNameFilters({QStringLiteral("*")});
                     }
                   });
}

// The open-file dialog in mode (one file or several); done gets the chosen
// paths, none when cancelled.
void ShowFileDialog(QWidget* owner, const QString& title, const QString& prompt, bool modal_here,
                    QFileDialog::FileMode mode, std::function<void(QStringList)> done) {
  QStringList filters;
  for (const FileFilter& filter : FileDialogFilters(GbkFromQString(prompt))) {
    filters << QStringFromGbk(filter.label);
  }
  const QString all_files = filters.last();
  // Owned by the main window either way, so it stays in front of it.
  auto* dialog = new QFileDialog(owner);
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  if (!title.isEmpty()) dialog->setWindowTitle(title);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(mode);
  // Where the last choice moved the process, and where the next sheets go;
  // not the folder last browsed in a dialog.
  dialog->setDirectory(QDir::currentPath());
  ListEveryFileForAllFiles(dialog, all_files);
  dialog->setNameFilters(filters);
  dialog->selectFile(prompt);
  auto answer = [dialog](int result) -> QStringList {
    if (result != QDialog::Accepted) return {};
    return dialog->selectedFiles();
  };
  if (modal_here) {
    std::unique_ptr<QFileDialog> owned(dialog);
    const int result = dialog->exec();
    QStringList chosen = answer(result);
    owned.reset();
    done(std::move(chosen));
    return;
  }
  // A task's dialog blocks no window: the main window keeps taking clicks.
  dialog->setWindowModality(Qt::NonModal);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::finished, dialog,
                   [answer, done = std::move(done)](int result) { done(answer(result)); });
  dialog->show();
}

}  // namespace

void QtDialogRunner::ChooseFile(const QString& title, const QString& prompt, bool modal_here,
                                std::function<void(std::optional<QString>)> done) {
  ShowFileDialog(owner_, title, prompt, modal_here, QFileDialog::ExistingFile,
                 [done = std::move(done)](const QStringList& files) {
                   if (files.isEmpty()) {
                     done(std::nullopt);
                   } else {
                     done(files.first());
                   }
                 });
}

void QtDialogRunner::ChooseFiles(const QString& title, const QString& prompt, bool modal_here,
                                 std::function<void(QStringList)> done) {
  ShowFileDialog(owner_, title, prompt, modal_here, QFileDialog::ExistingFiles, std::move(done));
}

void QtDialogRunner::ShowMessage(const QString& text, const QString& title, int style,
                                 bool modal_here, std::function<void(int)> done) {
  const bool system_modal = (style & kSystemModal) != 0;
  const bool yes_no = (style & 0xF) == kYesNo;
  const bool with_cancel = (style & 0xF) == kYesNoCancel;
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  if (yes_no) buttons = QMessageBox::Yes | QMessageBox::No;
  if (with_cancel) buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  // Owned by the main window either way, so it stays in front of it.
  auto* box = new QMessageBox(IconOf(style), title, text, buttons, owner_);
  box->setTextFormat(Qt::PlainText);  // texts may come from a web page
  if (yes_no) box->setDefaultButton(QMessageBox::No);
  // Esc and the close button answer Cancel, as on Windows.
  if (with_cancel) {
    box->setDefaultButton(QMessageBox::Cancel);
    box->setEscapeButton(QMessageBox::Cancel);
  }
  // The button's code as a Windows message box gives it.
  auto code = [box, yes_no, with_cancel] {
    if (!yes_no && !with_cancel) return 0;
    if (box->clickedButton() == box->button(QMessageBox::Yes)) return kYes;
    if (with_cancel && box->clickedButton() != box->button(QMessageBox::No)) return kCancel;
    return kNo;
  };
  if (modal_here) {
    box->setWindowModality(system_modal ? Qt::ApplicationModal : Qt::WindowModal);
    if (system_modal) box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    std::unique_ptr<QMessageBox> owned(box);
    box->exec();
    const int button = code();
    owned.reset();
    done(button);
    return;
  }
  // A task's box, like a message box of another thread on Windows, blocks
  // no window: the main window keeps taking clicks, its close box included
  // (a modal box would make the window system drop that click).
  box->setWindowModality(Qt::NonModal);
  if (system_modal) box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  box->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(box, &QDialog::finished, box,
                   [code, done = std::move(done)](int) { done(code()); });
  box->show();
}

void QtDialogRunner::OpenUrl(const QUrl& url) { QDesktopServices::openUrl(url); }

}  // namespace xiti
