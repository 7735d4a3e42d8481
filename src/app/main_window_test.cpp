// SPDX-License-Identifier: Apache-2.0
// The main window: its controls, looks, key filters and tab stops.
#include "app/main_window.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>
#include <set>

#include "app/visual_style.h"
#include "toolkit/fields.h"

namespace xiti {
namespace {

// Same UTF-8 conversion as the window uses for names and texts.
QString Q(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Types each character as a key press and release that carries it.
void Type(QWidget* w, const QString& text) {
  // ASCII characters use the upper-case key code, since Qt's letter keys share the capital's code
  // ('a' gives key 65 with text "a"); other characters use Key_unknown, and only the text tells
  // the filter what was typed.
  for (QChar c : text) {
    const int key = c.unicode() < 128 ? int(QChar(c).toUpper().unicode()) : int(Qt::Key_unknown);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    // sendEvent delivers at once and passes through installed event filters, so DigitKeyFilter
    // sees each press.
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
  }
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  // Each test gets a new window from init and loses it in cleanup, so texts and focus do not carry
  // over between tests.
  std::unique_ptr<MainWindow> window_;

  QLineEdit* Edit(std::string_view name) { return window_->Edit(name); }

 private slots:
  void init() {
    window_ = std::make_unique<MainWindow>();
    window_->show();
    // Focus, grabbing and screen checks need a window that the windowing system has really shown.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  void cleanup() { window_.reset(); }

  // One row per control: object name, kind, geometry and caption; the captions of edits and the
  // text area are empty and are not compared.
  void controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    struct Row {
      const char* name;
      const char* kind;
      int x, y, w, h;
      const char* caption;
    };
    const Row rows[] = {
        {"标签6", "label", 1, 2, 90, 24, "操作提示:"},
        {"提示编辑框", "edit", 94, 2, 82, 24, ""},
        {"导入题库", "button", 177, 2, 110, 24, "导入题库"},
        {"标签7", "label", 289, 2, 50, 24, "生成数:"},
        {"生成数编辑框", "edit", 341, 2, 30, 24, ""},
        {"样式1", "button", 374, 2, 84, 24, "样式配置一"},
        {"标签1", "label", 1, 31, 90, 24, "题目分隔符:"},
        {"题库分隔符", "edit", 93, 31, 40, 24, ""},
        {"标签2", "label", 135, 31, 40, 24, "题标:"},
        {"题标编辑框", "edit", 177, 31, 110, 24, ""},
        {"标签5", "label", 289, 31, 50, 24, "取题数:"},
        {"抽提数编辑框", "edit", 341, 31, 30, 24, ""},
        {"样式2", "button", 374, 31, 84, 24, "样式配置二"},
        {"标签9", "label", 1, 59, 90, 24, "包裹答案符号:"},
        {"左包裹答案符号", "edit", 93, 59, 40, 24, ""},
        {"标签8", "label", 135, 59, 40, 24, "答案"},
        {"右包裹答案符号", "edit", 178, 59, 40, 24, ""},
        {"样本按钮", "button", 220, 59, 70, 24, "生成样本"},
        {"生成习题", "button", 292, 59, 80, 24, "生成习题"},
        {"样式3", "button", 374, 59, 84, 24, "样式配置三"},
        {"样本编辑框", "text", 1, 88, 370, 50, ""},
        {"删除文本重复", "button", 374, 88, 84, 24, "删除文本重复"},
        {"取出文本重复", "button", 374, 115, 84, 24, "取出文本重复"},
        {"标签4", "label", 1, 142, 70, 24, "答题格式:"},
        {"填写格式编辑框", "edit", 73, 142, 115, 24, ""},
        {"核对检查按钮", "button", 190, 142, 90, 24, "检查核对识别"},
        {"核对答案", "button", 282, 142, 90, 24, "进行核对答案"},
        {"下载更新", "button", 374, 142, 84, 24, "下载更新"},
    };
    for (const Row& r : rows) {
      QTest::newRow(r.name) << QString::fromUtf8(r.name) << QString::fromUtf8(r.kind)
                            << QRect(r.x, r.y, r.w, r.h) << QString::fromUtf8(r.caption);
    }
  }

  void controls() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    // findChild searches recursively by default, but object names are unique here, so it finds the
    // control itself.
    QWidget* w = window_->findChild<QWidget*>(name);
    QVERIFY(w);
    QCOMPARE(w->geometry(), geometry);
    QVERIFY(w->isVisible());
    QVERIFY(w->isEnabled());
    if (kind == "label") {
      auto* label = qobject_cast<QLabel*>(w);
      QVERIFY(label);
      QCOMPARE(label->text(), caption);
      QCOMPARE(label->alignment(), Qt::AlignCenter);
      QCOMPARE(label->frameShadow(), QFrame::Sunken);
      QCOMPARE(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
      QCOMPARE(label->palette().color(QPalette::Window), QColor(0, 0, 0));
    } else if (kind == "button") {
      auto* button = qobject_cast<QPushButton*>(w);
      QVERIFY(button);
      QCOMPARE(button->text(), caption);
    } else if (kind == "edit") {
      auto* edit = qobject_cast<QLineEdit*>(w);
      QVERIFY(edit);
      QCOMPARE(edit->alignment(), Qt::AlignCenter);
      QCOMPARE(edit->palette().color(QPalette::Text), QColor(255, 255, 0));
      QCOMPARE(edit->palette().color(QPalette::Base), QColor(0, 0, 0));
      QVERIFY(edit->maxLength() > 1000000);
    } else {
      auto* box = qobject_cast<QPlainTextEdit*>(w);
      QVERIFY(box);
      QVERIFY(box->isReadOnly());
      QCOMPARE(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
      QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
      QCOMPARE(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
      QCOMPARE(box->palette().color(QPalette::Text), QColor(0, 0, 0));
      QCOMPARE(box->palette().color(QPalette::Base), QColor(255, 255, 255));
    }
  }

  void everyControlIsInTheTable() {
    // 28 visible controls, nothing more, nothing less.
    int count = 0;
    // Only direct children count; inner widgets such as the text area's viewport are grandchildren
    // and are left out.
    for (QWidget* w : window_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      QVERIFY2(!w->objectName().isEmpty(), "a control without a name");
      ++count;
    }
    // 28 is the number of rows in controls_data, so no control is missing from the table and none
    // is extra.
    QCOMPARE(count, 28);
  }

  void initialTexts() {
    QCOMPARE(window_->windowTitle(), QString::fromUtf8("生成打乱习题,自动判断核对习题对错。"));
    // Every default except the window title has to belong to an edit or the text area; the area's
    // default is compared with CRLF turned into LF.
    for (const FieldDefault& d : FieldDefaults()) {
      if (d.name == field::MainWindow) continue;
      if (d.name == field::样本编辑框) {
        QCOMPARE(window_->SampleBox()->toPlainText(),
                 Q(d.utf8_text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        continue;
      }
      QVERIFY2(Edit(d.name), d.name.data());
      QCOMPARE(Edit(d.name)->text(), Q(d.utf8_text));
    }
    QCOMPARE(Edit(field::提示编辑框)->text(), QString::fromUtf8("未导入题库"));
    QCOMPARE(Edit(field::抽提数编辑框)->text(), QStringLiteral("30"));
  }

  void window() {
    // 460 x 171 is the client size; the 465 x 200 used in the centring test is the outer size with
    // the frame.
    QCOMPARE(window_->size(), QSize(460, 171));
    // Equal minimum and maximum sizes show that setFixedSize took effect.
    QCOMPARE(window_->minimumSize(), window_->maximumSize());
    const Qt::WindowFlags flags = window_->windowFlags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowStaysOnTopHint));
    QCOMPARE(window_->palette().color(QPalette::Window), QColor(0, 0, 0));
    QVERIFY(window_->windowIcon().availableSizes().contains(QSize(48, 48)));
    const QImage icon = window_->windowIcon().pixmap(48, 48).toImage();
    QVERIFY(icon.hasAlphaChannel());
    QCOMPARE(icon.pixelColor(0, 0).alpha(), 0);  // drawn, not an empty square
    QVERIFY(icon.pixelColor(24, 40).alpha() > 0);
  }

  void centredOnTheScreen() {
    const QRect screen = window_->screen()->geometry();
    // Recomputes CentreOnScreen's formula from the outer size of 465 x 200.
    QCOMPARE(window_->pos(), QPoint(screen.x() + (screen.width() - 465) / 2,
                                    screen.y() + (screen.height() - 200) / 2));
  }

  void digitBoxesTakeOnlyTypedDigitsAndMinus_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    // The same four cases run on both digit edits.
    for (const char* f : {"生成数编辑框", "抽提数编辑框"}) {
      const QString name = QString::fromUtf8(f);
      QTest::newRow((std::string(f) + " letters").c_str()) << name << "abcXYZ"
                                                           << "";
      QTest::newRow((std::string(f) + " digits and minus").c_str()) << name << "-0123456789"
                                                                    << "-0123456789";
      // Letters, '.', ' ' and '+' are swallowed, so "1a2.3 4+" leaves "1234".
      QTest::newRow((std::string(f) + " mixed").c_str()) << name << "1a2.3 4+"
                                                         << "1234";
      QTest::newRow((std::string(f) + " full-width digit").c_str())
          << name << QString::fromUtf8("１2") << "2";
    }
  }

  void digitBoxesTakeOnlyTypedDigitsAndMinus() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, after);
    QLineEdit* edit = window_->findChild<QLineEdit*>(field);
    // Cleared first because the edits start with default text, such as "30" in 抽提数编辑框.
    edit->clear();
    edit->setFocus();
    Type(edit, typed);
    QCOMPARE(edit->text(), after);
  }

  void digitBoxesStillEditAndPaste() {
    QLineEdit* edit = Edit(field::生成数编辑框);
    edit->setFocus();
    // With the cursor at the end, one Backspace empties the field, which fits a one-character
    // default.
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), QString());
    QGuiApplication::clipboard()->setText(QStringLiteral("x9y"));
    // The Ctrl chord passes the filter, so pasted letters stay.
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->text(), QStringLiteral("x9y"));
    // Text from an input method is not a typed key either.
    QInputMethodEvent composed;
    composed.setCommitString(QString::fromUtf8("五"));
    QApplication::sendEvent(edit, &composed);
    QCOMPARE(edit->text(), QString::fromUtf8("x9y五"));
  }

  void otherBoxesTakeAnyText() {
    for (std::string_view name : {field::题库分隔符, field::题标编辑框, field::左包裹答案符号,
                                  field::右包裹答案符号, field::填写格式编辑框}) {
      QLineEdit* edit = Edit(name);
      edit->clear();
      // The edits without the filter keep letters, digits and punctuation alike.
      QTest::keyClicks(edit, QStringLiteral("a1-|/"));
      QCOMPARE(edit->text(), QStringLiteral("a1-|/"));
      edit->clear();
      QCOMPARE(edit->text(), QString());
    }
  }

  void statusAndTextAreaAreReadOnly() {
    QLineEdit* status = Edit(field::提示编辑框);
    QVERIFY(status->isReadOnly());
    const QString before = status->text();
    // A read-only edit ignores typed text and Backspace alike.
    QTest::keyClicks(status, QStringLiteral("abc"));
    QTest::keyClick(status, Qt::Key_Backspace);
    QCOMPARE(status->text(), before);

    QPlainTextEdit* box = window_->SampleBox();
    const QString text = box->toPlainText();
    box->setFocus();
    // Keys go to both the viewport and the area itself, since either may get them; neither changes
    // the text.
    QTest::keyClicks(box->viewport(), QStringLiteral("abc"));
    QTest::keyClicks(box, QStringLiteral("abc"));
    QTest::keyClick(box, Qt::Key_Delete);
    QCOMPARE(box->toPlainText(), text);
  }

  void tabStops() {
    // 14 names: 8 edits and 6 buttons; the other buttons and the text area take focus only by
    // click.
    const std::set<QString> expected = {
        "提示编辑框",     "生成数编辑框",   "题库分隔符",     "题标编辑框", "抽提数编辑框",
        "左包裹答案符号", "右包裹答案符号", "填写格式编辑框", "样式1",      "样式2",
        "样式3",          "删除文本重复",   "取出文本重复",   "下载更新"};
    std::set<QString> tab_focus;
    for (QWidget* w : window_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      // StrongFocus includes TabFocus, ClickFocus does not.
      if (w->focusPolicy() & Qt::TabFocus) tab_focus.insert(w->objectName());
    }
    QCOMPARE(tab_focus, expected);
    // Tab walks through all of them and comes back.
    Edit(field::提示编辑框)->setFocus();
    // QTRY waits because focus can arrive late through the windowing system.
    QTRY_COMPARE(QApplication::focusWidget(), Edit(field::提示编辑框));
    std::set<QString> visited;
    // 14 presses start from the status edit; if the chain is one closed cycle, every name is
    // visited and focus returns to the start.
    for (size_t i = 0; i < expected.size(); ++i) {
      visited.insert(QApplication::focusWidget()->objectName());
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(visited, expected);
    QCOMPARE(QApplication::focusWidget(), Edit(field::提示编辑框));
  }

  void flatStyleIsOnFromTheStart() {
    // Style 3 is in place from construction; it covers buttons and edits but not labels, and index
    // 4, like 0, gives an empty sheet.
    QCOMPARE(window_->styleSheet(), QString::fromLatin1(VisualStyleSheet(3)));
    QVERIFY(window_->styleSheet().contains("QPushButton"));
    QVERIFY(window_->styleSheet().contains("QLineEdit"));
    QVERIFY(!window_->styleSheet().contains("QLabel"));
    ApplyVisualStyle(window_.get(), 0);
    QCOMPARE(window_->styleSheet(), QString());
    ApplyVisualStyle(window_.get(), 1);
    QCOMPARE(window_->styleSheet(), QString::fromLatin1(VisualStyleSheet(1)));
    QCOMPARE(QString::fromLatin1(VisualStyleSheet(4)), QString());
    // The style keeps each kind's colours.
    const QImage shot = window_->grab().toImage();
    QCOMPARE(shot.pixelColor(window_->Edit(field::题标编辑框)->geometry().topLeft() + QPoint(3, 3)),
             QColor(0, 0, 0));
    QCOMPARE(shot.pixelColor(window_->SampleBox()->geometry().bottomRight() - QPoint(4, 4)),
             QColor(255, 255, 255));
  }

  void closingSaysSo() {
    QSignalSpy closed(window_.get(), &MainWindow::Closed);
    window_->close();
    // One close gives exactly one Closed signal.
    QCOMPARE(closed.count(), 1);
  }
};

}  // namespace xiti

// QTEST_MAIN creates the QApplication that the widgets need and runs every private slot as a test.
QTEST_MAIN(xiti::MainWindowTest)
#include "main_window_test.moc"
