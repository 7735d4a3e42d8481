// SPDX-License-Identifier: Apache-2.0
#include "app/launchers.h"

#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>

#include "app/main_thread.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "app/tasks.h"
#include "bank/bank.h"
#include "bank/displays.h"
#include "bank/presets.h"
#include "feedback/click_actions.h"
#include "feedback/named_files.h"
#include "feedback/progress.h"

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
  Fields* f = &fields;
  Desktop* d = &desktop;
  ConnectionHost* h = &host;
  Progress* p = &(new WindowProgress(window, fields))->progress();
  auto on_click = [&window](std::string_view name, auto handler) {
    if (QPushButton* button = window.Button(name)) {
      QObject::connect(button, &QPushButton::clicked, &window, handler);
    }
  };

  // On the window thread.
  on_click(control::导入题库, [f, d] { ImportBank(*f, *d); });
  on_click(control::样本按钮, [f, d] { ShowSample(*f, *d); });
  on_click(control::核对检查按钮, [f] { ShowRecognisedFormats(*f); });
  on_click(control::样式1, [f] { ApplyStylePreset(*f, 1); });
  on_click(control::样式2, [f] { ApplyStylePreset(*f, 2); });
  on_click(control::样式3, [f] { ApplyStylePreset(*f, 3); });
  on_click(control::生成习题, [f, d] { GenerateClick(*f, *d); });
  if (QPlainTextEdit* box = window.SampleBox()) {
    box->viewport()->installEventFilter(new OpenNamedFileOnDoubleClick(*box, desktop));
  }

  // As background tasks, one per click.
  on_click(control::核对答案, [f, d, p] { StartTask([f, d, p] { MarkClick(*f, *d, *p); }); });
  on_click(control::删除文本重复, [f, d, p] {
    StartTask([f, d, p] { DuplicatesClick(*f, *d, *p, DuplicateMode::kRemove); });
  });
  on_click(control::取出文本重复, [f, d, p] {
    StartTask([f, d, p] { DuplicatesClick(*f, *d, *p, DuplicateMode::kExtract); });
  });
  on_click(control::下载更新, [f, d, h, p] { UpdateClick(*f, *d, *h, *p, StartTask); });
}

}  // namespace xiti
