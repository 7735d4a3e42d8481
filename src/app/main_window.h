// SPDX-License-Identifier: Apache-2.0
// The main window: one fixed-size black window with the settings as edit
// boxes, a status field, a text area and the buttons that start every
// operation. Each control carries its own name as its Qt object name.
//
// The window only shows and takes input; QtFields reads and writes its texts
// and the launchers connect its buttons. Window thread only.
#pragma once

#include <QIcon>
#include <QWidget>
#include <string_view>

#include "feedback/window_controls.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace xiti {

// The program's icon, 48 x 48 with alpha, drawn at start.
QIcon AppIcon();

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  // The inside of the window; the whole window with its frame is meant to be
  // 465 x 200.
  static constexpr int kClientWidth = kWindowClientWidth;
  static constexpr int kClientHeight = kWindowClientHeight;
  static constexpr int kOuterWidth = kWindowOuterWidth;
  static constexpr int kOuterHeight = kWindowOuterHeight;

  explicit MainWindow(QWidget* parent = nullptr);

  // The one-line edit boxes by name (nullptr for another name).
  QLineEdit* Edit(std::string_view name) const;
  // The multi-line text area 样本编辑框.
  QPlainTextEdit* SampleBox() const { return sample_; }
  QPushButton* Button(std::string_view name) const;

  // Places the window in the middle of its screen.
  void CentreOnScreen();

 signals:
  // The user closed the window.
  void Closed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QPlainTextEdit* sample_ = nullptr;
};

}  // namespace xiti
