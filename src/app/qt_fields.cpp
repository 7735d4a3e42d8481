// SPDX-License-Identifier: Apache-2.0
#include "app/qt_fields.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include "app/main_thread.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "feedback/text_area_end.h"

namespace xiti {

QtFields::QtFields(MainWindow& window) : window_(window) {
  // The initial texts as exact bytes (the text area's CR LF among them).
  for (const FieldDefault& d : FieldDefaults()) {
    QString shown;
    if (Shown(d.name, &shown)) written_[std::string(d.name)] = {InitialFieldText(d.name), shown};
  }
}

Text QtFields::GetFieldText(std::string_view name) {
  Text result;
  main_thread::Call([&] { result = GetHere(name); });
  return result;
}

void QtFields::SetFieldText(std::string_view name, std::string_view text) {
  main_thread::Call([&] { SetHere(name, text); });
}

void QtFields::AppendFieldTexts(std::string_view name, std::span<const std::string_view> texts) {
  main_thread::Call([&] { AppendHere(name, texts); });
}

bool QtFields::Shown(std::string_view name, QString* shown) {
  if (name == field::MainWindow) {
    *shown = window_.windowTitle();
    return true;
  }
  if (name == field::样本编辑框) {
    shown->clear();  // not compared: the text area keeps the written bytes
    return true;
  }
  if (QLineEdit* edit = window_.Edit(name)) {
    *shown = edit->text();
    return true;
  }
  return false;
}

Text QtFields::GetHere(std::string_view name) {
  if (name == field::样本编辑框) {
    // Read-only for the user: what the program wrote is what it holds.
    auto it = written_.find(name);
    return it == written_.end() ? Text() : it->second.gbk;
  }
  QString shown;
  if (!Shown(name, &shown)) return Text();
  auto it = written_.find(name);
  if (it != written_.end() && it->second.shown == shown) return it->second.gbk;
  return GbkFromQString(shown);
}

void QtFields::SetHere(std::string_view name, std::string_view text) {
  const QString q = QStringFromGbk(text);
  if (name == field::MainWindow) {
    window_.setWindowTitle(q);
  } else if (name == field::样本编辑框) {
    window_.SampleBox()->setPlainText(PlainLines(q));
    written_[std::string(name)] = {Text(text), QString()};
    ShowLastLine();
    return;
  } else if (QLineEdit* edit = window_.Edit(name)) {
    edit->setText(q);
    // A text wider than the field shows its start, never a cut-off one.
    edit->setCursorPosition(0);
  } else {
    return;
  }
  QString shown;
  Shown(name, &shown);
  written_[std::string(name)] = {Text(text), shown};
}

void QtFields::AppendHere(std::string_view name, std::span<const std::string_view> texts) {
  if (name != field::样本编辑框) {
    // One-line fields: the same as writing the joined text.
    Text joined = GetHere(name);
    for (std::string_view t : texts) joined.append(t);
    SetHere(name, joined);
    return;
  }
  Text& gbk = written_[std::string(name)].gbk;
  QPlainTextEdit* box = window_.SampleBox();
  for (std::string_view t : texts) {
    // The caret goes to the end whatever the user selected, the end is
    // scrolled into view and the text goes in there.
    QTextCursor cursor = box->textCursor();
    cursor.movePosition(QTextCursor::End);
    box->setTextCursor(cursor);
    box->ensureCursorVisible();
    const bool after_cr = !gbk.empty() && gbk.back() == '\r';
    cursor.insertText(PlainLines(QStringFromGbk(t), after_cr));
    box->setTextCursor(cursor);
    box->ensureCursorVisible();
    gbk.append(t);
  }
  ShowLastLine();
}

void QtFields::ShowLastLine() {
  QPlainTextEdit* box = window_.SampleBox();
  const Text& gbk = written_[std::string(field::样本编辑框)].gbk;
  // The lines before it as the box holds them (one character per line end).
  const qsizetype at =
      PlainLines(QStringFromGbk(std::string_view(gbk).substr(0, LastTextLineStart(gbk)))).size();
  // The box scrolls by shown lines: a wrapped line counts each of its rows.
  QScrollBar* bar = box->verticalScrollBar();
  bar->setValue(bar->maximum());
  const QTextBlock line = box->document()->findBlock(static_cast<int>(at));
  if (line.isValid() && line.firstLineNumber() < bar->value())
    bar->setValue(line.firstLineNumber());
}

}  // namespace xiti
