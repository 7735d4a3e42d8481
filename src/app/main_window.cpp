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

// Builds the QString from the view's pointer and length, so the view needs no terminating null;
// the same conversion serves object names, captions and default texts.
QString Name(std::string_view name) {
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// Scans FieldDefaults for the first entry whose name matches; a name with no entry yields an empty
// QString, which then becomes an empty title or text.
QString InitialText(std::string_view name) {
  for (const FieldDefault& d : FieldDefaults()) {
    if (d.name == name) return Name(d.utf8_text);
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
  // Returning false lets an event go on to the edit, so every event other than a key press passes
  // untouched.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl and Meta chords pass whole, so Ctrl+V can paste text holding letters; the test pastes
    // "x9y" and keeps it.
    if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
    const QString text = key->text();
    bool printable = false;
    for (QChar c : text) {
      if (c.isPrint()) printable = true;
    }
    // Backspace, arrows, Tab and similar keys carry no printable text and reach the edit
    // unchanged.
    if (!printable) return false;
    // One character outside ASCII 0-9 and '-' swallows the whole press; a full-width '１' is
    // printable but outside that range, so it is dropped too.
    for (QChar c : text) {
      if (!((c >= u'0' && c <= u'9') || c == u'-')) return true;
    }
    return false;
  }
};

// A tooltip that shows text exactly, line breaks and all, never as markup.
QString PlainToolTip(const QString& text) {
  // An empty text gives an empty tooltip, which Qt does not show.
  if (text.isEmpty()) return QString();
  // WhiteSpacePre keeps line breaks and runs of spaces, and the conversion escapes characters such
  // as '<', so text like "<b>" shows as typed.
  return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

// Writes the same four roles into the Active, Inactive and Disabled groups so the colours hold
// when the window loses focus or a widget is disabled; all other roles keep base's values.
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

// The pixmap is filled transparent before drawing, so the corners keep alpha 0 while the sheet,
// lines and tick are opaque.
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
  // Steps of 7 from 17 up to 37 give three lines, at y = 17, 24 and 31.
  for (int y = 17; y <= 37; y += 7) p.drawLine(QPointF(13, y), QPointF(28, y));
  p.setPen(QPen(QColor(60, 60, 60), 1.5));
  for (int y = 17; y <= 37; y += 7) {
    // Arc angles are in sixteenths of a degree: starting at 90° and sweeping 180° draws the left
    // half of an ellipse, "(", and the arc from -90° draws the right half, ")".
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
  // CustomizeWindowHint with no maximize hint leaves only the minimize and close buttons, and the
  // fixed size blocks resizing.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(kClientWidth, kClientHeight);
  setWindowTitle(InitialText(field::MainWindow));
  setWindowIcon(AppIcon());
  setPalette(Colours(palette(), Qt::red, Qt::black));
  setAutoFillBackground(true);

  // One filter, parented to the window, serves every digit edit and is deleted with the window.
  auto* digits = new DigitKeyFilter(this);
  QWidget* previous_tab = nullptr;
  // Each control that takes a tab stop is linked after the one before it, so Tab follows the order
  // of WindowControls; the first has nothing to link to.
  auto chain_tab = [&](QWidget* w) {
    if (previous_tab) setTabOrder(previous_tab, w);
    previous_tab = w;
  };

  for (const WindowControl& c : WindowControls()) {
    QWidget* w = nullptr;
    switch (c.kind) {
      case ControlKind::kLabel: {
        auto* label = new QLabel(Name(ControlText(c)), this);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setLineWidth(1);
        label->setAlignment(Qt::AlignCenter);
        label->setPalette(Colours(label->palette(), Qt::red, Qt::black));
        label->setAutoFillBackground(true);
        w = label;
        break;
      }
      case ControlKind::kEdit:
      case ControlKind::kDigitEdit:
      case ControlKind::kStatusEdit: {
        auto* edit = new QLineEdit(Name(ControlText(c)), this);
        // Lifts QLineEdit's default limit of 32767 characters, so long texts set by code or pasted
        // are not cut.
        edit->setMaxLength(INT_MAX);
        edit->setAlignment(Qt::AlignCenter);
        edit->setPalette(Colours(edit->palette(), Qt::yellow, Qt::black));
        edit->setFocusPolicy(Qt::StrongFocus);
        if (c.kind == ControlKind::kStatusEdit) {
          edit->setReadOnly(true);
          // The narrow field clips long counts; the tooltip shows them whole.
          edit->setToolTip(PlainToolTip(edit->text()));
          // Using the edit as context ends the connection when the edit is destroyed; textChanged
          // also fires on setText, so text set by code updates the tooltip.
          connect(edit, &QLineEdit::textChanged, edit,
                  [edit](const QString& text) { edit->setToolTip(PlainToolTip(text)); });
        }
        if (c.kind == ControlKind::kDigitEdit) edit->installEventFilter(digits);
        if (c.tab == TabStop::kTaken) chain_tab(edit);
        w = edit;
        break;
      }
      case ControlKind::kTextArea: {
        sample_ = new QPlainTextEdit(this);
        sample_->setPlainText(PlainLines(Name(ControlText(c))));
        sample_->setReadOnly(true);
        sample_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        sample_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        sample_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Lets Tab leave the area instead of inserting a tab character.
        sample_->setTabChangesFocus(true);
        // ClickFocus keeps the area out of the Tab chain.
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
      case ControlKind::kButton: {
        auto* button = new QPushButton(Name(ControlText(c)), this);
        button->setAutoDefault(false);
        const bool tab = c.tab == TabStop::kTaken;
        button->setFocusPolicy(tab ? Qt::StrongFocus : Qt::ClickFocus);
        if (tab) chain_tab(button);
        w = button;
        break;
      }
    }
    // Edit and Button look controls up by this object name, so it has to match the name in the
    // table.
    w->setObjectName(Name(c.name));
    w->setGeometry(c.x, c.y, c.w, c.h);
  }

  // The style is applied after every control exists, so it reaches all of them.
  ApplyVisualStyle(this);
  CentreOnScreen();
  // The window opens ready for typing in its first editable field.
  if (QLineEdit* first = Edit(field::生成数编辑框)) first->setFocus(Qt::OtherFocusReason);
}

QLineEdit* MainWindow::Edit(std::string_view name) const {
  // Every control is a direct child, so the search stays one level deep; a name that belongs to
  // another kind of widget gives nullptr.
  return findChild<QLineEdit*>(Name(name), Qt::FindDirectChildrenOnly);
}

QPushButton* MainWindow::Button(std::string_view name) const {
  return findChild<QPushButton*>(Name(name), Qt::FindDirectChildrenOnly);
}

void MainWindow::CentreOnScreen() {
  // Falls back to the primary screen when the window has no screen yet; with no screen at all the
  // position is left unchanged.
  QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!s) return;
  const QRect g = s->geometry();
  // Centres the outer size, frame included: on a 1920 x 1080 screen at the origin, x = (1920 -
  // 465) / 2 = 727 and y = (1080 - 200) / 2 = 440, with integer division.
  move(g.x() + (g.width() - kOuterWidth) / 2, g.y() + (g.height() - kOuterHeight) / 2);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Every close is accepted, and Closed is emitted only after that.
  event->accept();
  emit Closed();
}

}  // namespace xiti
