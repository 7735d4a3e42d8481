// SPDX-License-Identifier: Apache-2.0
#include "app/main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <climits>

#include "app/qt_text.h"
#include "app/visual_style.h"
#include "toolkit/fields.h"

namespace xiti {
namespace {

enum class Kind { Label, Edit, DigitEdit, StatusEdit, Sample, Button, TabButton };

struct Control {
  Kind kind;
  std::string_view name;
  int x, y, w, h;
  const char* caption;  // labels and buttons; edit boxes take their initial text
};

// Row by row as the controls stand in the window.
constexpr Control kControls[] = {
    {Kind::Label, "标签6", 1, 2, 90, 24, "操作提示:"},
    {Kind::StatusEdit, field::提示编辑框, 94, 2, 82, 24, nullptr},
    {Kind::Button, control::导入题库, 177, 2, 110, 24, "导入题库"},
    {Kind::Label, "标签7", 289, 2, 50, 24, "生成数:"},
    {Kind::DigitEdit, field::生成数编辑框, 341, 2, 30, 24, nullptr},
    {Kind::TabButton, control::样式1, 374, 2, 84, 24, "样式配置一"},
    {Kind::Label, "标签1", 1, 31, 90, 24, "题目分隔符:"},
    {Kind::Edit, field::题库分隔符, 93, 31, 40, 24, nullptr},
    {Kind::Label, "标签2", 135, 31, 40, 24, "题标:"},
    {Kind::Edit, field::题标编辑框, 177, 31, 110, 24, nullptr},
    {Kind::Label, "标签5", 289, 31, 50, 24, "取题数:"},
    {Kind::DigitEdit, field::抽提数编辑框, 341, 31, 30, 24, nullptr},
    {Kind::TabButton, control::样式2, 374, 31, 84, 24, "样式配置二"},
    {Kind::Label, "标签9", 1, 59, 90, 24, "包裹答案符号:"},
    {Kind::Edit, field::左包裹答案符号, 93, 59, 40, 24, nullptr},
    {Kind::Label, "标签8", 135, 59, 40, 24, "答案"},
    {Kind::Edit, field::右包裹答案符号, 178, 59, 40, 24, nullptr},
    {Kind::Button, control::样本按钮, 220, 59, 70, 24, "生成样本"},
    {Kind::Button, control::生成习题, 292, 59, 80, 24, "生成习题"},
    {Kind::TabButton, control::样式3, 374, 59, 84, 24, "样式配置三"},
    {Kind::Sample, field::样本编辑框, 1, 88, 370, 50, nullptr},
    {Kind::TabButton, control::删除文本重复, 374, 88, 84, 24, "删除文本重复"},
    {Kind::TabButton, control::取出文本重复, 374, 115, 84, 24, "取出文本重复"},
    {Kind::Label, "标签4", 1, 142, 70, 24, "答题格式:"},
    {Kind::Edit, field::填写格式编辑框, 73, 142, 115, 24, nullptr},
    {Kind::Button, control::核对检查按钮, 190, 142, 90, 24, "检查核对识别"},
    {Kind::Button, control::核对答案, 282, 142, 90, 24, "进行核对答案"},
    {Kind::TabButton, control::下载更新, 374, 142, 84, 24, "下载更新"},
};

QString Name(std::string_view name) {
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

QString InitialText(std::string_view name) {
  for (const FieldDefault& d : FieldDefaults()) {
    if (d.name == name)
      return QString::fromUtf8(d.utf8_text.data(), static_cast<qsizetype>(d.utf8_text.size()));
  }
  return QString();
}

// Typed keys that give a printable character other than a digit or "-" are
// swallowed; editing keys, shortcuts with Ctrl (pasting among them) and
// input-method text pass.
class DigitKeyFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
    const QString text = key->text();
    bool printable = false;
    for (QChar c : text) {
      if (c.isPrint()) printable = true;
    }
    if (!printable) return false;
    for (QChar c : text) {
      if (!((c >= u'0' && c <= u'9') || c == u'-')) return true;
    }
    return false;
  }
};

// A tooltip that shows text exactly, line breaks and all, never as markup.
QString PlainToolTip(const QString& text) {
  if (text.isEmpty()) return QString();
  return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

QPalette Colours(const QPalette& base, QColor text, QColor background) {
  QPalette p = base;
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(group, QPalette::WindowText, text);
    p.setColor(group, QPalette::Text, text);
    p.setColor(group, QPalette::Window, background);
    p.setColor(group, QPalette::Base, background);
  }
  return p;
}

}  // namespace

QIcon AppIcon() {
  QPixmap pixmap(48, 48);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // A sheet of paper with a folded corner...
  QPainterPath sheet;
  sheet.moveTo(8, 3);
  sheet.lineTo(32, 3);
  sheet.lineTo(41, 12);
  sheet.lineTo(41, 45);
  sheet.lineTo(8, 45);
  sheet.closeSubpath();
  p.setPen(QPen(QColor(70, 70, 70), 1.5));
  p.setBrush(QColor(255, 252, 235));
  p.drawPath(sheet);
  p.setBrush(QColor(220, 215, 190));
  p.drawPolygon(QPolygonF({QPointF(32, 3), QPointF(32, 12), QPointF(41, 12)}));
  // ...with question lines and answer brackets...
  p.setPen(QPen(QColor(60, 110, 190), 2));
  for (int y = 17; y <= 37; y += 7) p.drawLine(QPointF(13, y), QPointF(28, y));
  p.setPen(QPen(QColor(60, 60, 60), 1.5));
  for (int y = 17; y <= 37; y += 7) {
    p.drawArc(QRectF(30, y - 3, 3, 6), 90 * 16, 180 * 16);
    p.drawArc(QRectF(34, y - 3, 3, 6), -90 * 16, 180 * 16);
  }
  // ...and a red tick of the marker.
  p.setPen(QPen(QColor(220, 30, 30), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  QPainterPath tick;
  tick.moveTo(20, 33);
  tick.lineTo(27, 41);
  tick.lineTo(44, 20);
  p.drawPath(tick);
  p.end();
  return QIcon(pixmap);
}

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(Name(field::MainWindow));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(kClientWidth, kClientHeight);
  setWindowTitle(InitialText(field::MainWindow));
  setWindowIcon(AppIcon());
  setPalette(Colours(palette(), Qt::red, Qt::black));
  setAutoFillBackground(true);

  auto* digits = new DigitKeyFilter(this);
  QWidget* previous_tab = nullptr;
  auto chain_tab = [&](QWidget* w) {
    if (previous_tab) setTabOrder(previous_tab, w);
    previous_tab = w;
  };

  for (const Control& c : kControls) {
    QWidget* w = nullptr;
    switch (c.kind) {
      case Kind::Label: {
        auto* label = new QLabel(QString::fromUtf8(c.caption), this);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setLineWidth(1);
        label->setAlignment(Qt::AlignCenter);
        label->setPalette(Colours(label->palette(), Qt::red, Qt::black));
        label->setAutoFillBackground(true);
        w = label;
        break;
      }
      case Kind::Edit:
      case Kind::DigitEdit:
      case Kind::StatusEdit: {
        auto* edit = new QLineEdit(InitialText(c.name), this);
        edit->setMaxLength(INT_MAX);
        edit->setAlignment(Qt::AlignCenter);
        edit->setPalette(Colours(edit->palette(), Qt::yellow, Qt::black));
        edit->setFocusPolicy(Qt::StrongFocus);
        if (c.kind == Kind::StatusEdit) {
          edit->setReadOnly(true);
          // The narrow field clips long counts; the tooltip shows them whole.
          edit->setToolTip(PlainToolTip(edit->text()));
          connect(edit, &QLineEdit::textChanged, edit,
                  [edit](const QString& text) { edit->setToolTip(PlainToolTip(text)); });
        }
        if (c.kind == Kind::DigitEdit) edit->installEventFilter(digits);
        chain_tab(edit);
        w = edit;
        break;
      }
      case Kind::Sample: {
        sample_ = new QPlainTextEdit(this);
        sample_->setPlainText(PlainLines(InitialText(c.name)));
        sample_->setReadOnly(true);
        sample_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        sample_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        sample_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        sample_->setTabChangesFocus(true);
        sample_->setFocusPolicy(Qt::ClickFocus);
        sample_->setPalette(Colours(sample_->palette(), Qt::black, Qt::white));
        sample_->document()->setDocumentMargin(1);
        // Three lines show; the wheel and, once clicked, the arrow and page
        // keys scroll the rest into view, and the tooltip holds all of it.
        sample_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        sample_->setToolTip(PlainToolTip(sample_->toPlainText()));
        connect(sample_, &QPlainTextEdit::textChanged, sample_,
                [box = sample_] { box->setToolTip(PlainToolTip(box->toPlainText())); });
        w = sample_;
        break;
      }
      case Kind::Button:
      case Kind::TabButton: {
        auto* button = new QPushButton(QString::fromUtf8(c.caption), this);
        button->setAutoDefault(false);
        button->setFocusPolicy(c.kind == Kind::TabButton ? Qt::StrongFocus : Qt::ClickFocus);
        if (c.kind == Kind::TabButton) chain_tab(button);
        w = button;
        break;
      }
    }
    w->setObjectName(Name(c.name));
    w->setGeometry(c.x, c.y, c.w, c.h);
  }

  ApplyVisualStyle(this);
  CentreOnScreen();
  // The window opens ready for typing in its first editable field.
  if (QLineEdit* first = Edit(field::生成数编辑框)) first->setFocus(Qt::OtherFocusReason);
}

QLineEdit* MainWindow::Edit(std::string_view name) const {
  return findChild<QLineEdit*>(Name(name), Qt::FindDirectChildrenOnly);
}

QPushButton* MainWindow::Button(std::string_view name) const {
  return findChild<QPushButton*>(Name(name), Qt::FindDirectChildrenOnly);
}

void MainWindow::CentreOnScreen() {
  QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!s) return;
  const QRect g = s->geometry();
  move(g.x() + (g.width() - kOuterWidth) / 2, g.y() + (g.height() - kOuterHeight) / 2);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  emit Closed();
}

}  // namespace xiti
