// SPDX-License-Identifier: Apache-2.0
#include "app/launchers.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTextBlock>
#include <memory>

#include "app/main_thread.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "app/tasks.h"
#include "feedback/named_files.h"
#include "feedback/progress.h"
#include "feedback/window_controls.h"

namespace xiti {
namespace {

// The window's Progress, living as long as the window; while work runs the
// cursor over the window is the busy one (the window still takes clicks).
class WindowProgress : public QObject {
 public:
  WindowProgress(MainWindow& window, Fields& fields) : QObject(&window), progress_(fields) {
    QPointer<WindowProgress> self(this);
    progress_.SetBusyListener([self] {
      main_thread::Post([self] {
        if (!self) return;
        auto* w = static_cast<QWidget*>(self->parent());
        if (self->progress_.Busy()) {
          w->setCursor(Qt::BusyCursor);
        } else {
          w->unsetCursor();
        }
      });
    });
  }

  Progress& progress() { return progress_; }

 private:
  Progress progress_;
};

// Whether a status fits the status field whole, measured on the window
// thread; once the field is gone any status does.
StatusFits StatusFieldFits(MainWindow& window) {
  QPointer<QLineEdit> edit(window.Edit(field::提示编辑框));
  return [edit](const Text& status) {
    bool fits = true;
    main_thread::Call([&] {
      if (!edit) return;
      const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
      const QMargins margins = edit->textMargins();
      // A line edit keeps 2 pixels free at either end of its text.
      const int room = edit->width() - 2 * frame - margins.left() - margins.right() - 4;
      fits = QFontMetrics(edit->font()).horizontalAdvance(QStringFromGbk(status)) <= room;
    });
    return fits;
  };
}

// A double-click on a line of the text area that names a file opens the
// file; the click still selects a word as it always has.
class OpenNamedFileOnDoubleClick : public QObject {
 public:
  OpenNamedFileOnDoubleClick(QPlainTextEdit& box, Desktop& desktop)
      : QObject(&box), box_(box), desktop_(desktop) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonDblClick) return false;
    const auto* click = static_cast<QMouseEvent*>(event);
    if (click->button() != Qt::LeftButton) return false;
    const QTextBlock line = box_.cursorForPosition(click->position().toPoint()).block();
    OpenFileNamedOnLine(desktop_, GbkFromQString(line.text()));
    return false;
  }

 private:
  QPlainTextEdit& box_;
  Desktop& desktop_;
};

}  // namespace

void ConnectOperations(MainWindow& window, Fields& fields, Desktop& desktop, ConnectionHost& host) {
  Progress& progress = (new WindowProgress(window, fields))->progress();
  // One context for every click, living as long as the window.
  auto context =
      std::make_shared<ClickContext>(ClickContext{fields, desktop, host, progress, StartTask});
  context->status_fits = StatusFieldFits(window);
  for (const ButtonClick& click : ButtonClicks()) {
    QPushButton* button = window.Button(click.button);
    if (!button) continue;
    const ClickAction action = click.action;
    QObject::connect(button, &QPushButton::clicked, &window,
                     [context, action] { PerformClick(action, *context); });
  }
  if (QPlainTextEdit* box = window.SampleBox()) {
    box->viewport()->installEventFilter(new OpenNamedFileOnDoubleClick(*box, desktop));
  }
}

}  // namespace xiti
