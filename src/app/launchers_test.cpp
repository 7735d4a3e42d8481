// SPDX-License-Identifier: Apache-2.0
// Every button of the window reaching its operation: the window-thread
// operations at the click, the four launchers as background tasks whose
// dialogs leave the window free.
#include "app/launchers.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include "app/fake_dialog_runner.h"
#include "app/main_window.h"
#include "app/qt_connection_host.h"
#include "app/qt_desktop.h"
#include "app/qt_fields.h"
#include "app/tasks.h"
#include "app/wired_window.h"
#include "bank/bank.h"
#include "bank/displays.h"
#include "bank/presets.h"
#include "test_support.h"
#include "toolkit/codec.h"

namespace xiti {

using testing::FakeDialogRunner;
using testing::MemoryFields;

namespace {

// Turns a UTF-8 view, such as a control name, into a QString; the length is passed, so no
// terminating null is needed.
QString Q(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The fields a style preset writes; presets compares exactly these after the click.
constexpr std::string_view kFormatFields[] = {field::题标编辑框, field::左包裹答案符号,
                                              field::右包裹答案符号, field::填写格式编辑框};

}  // namespace

// init gives each test a fresh current folder, data folder and window. cleanup drains dialogs and
// tasks before anything is destroyed.
class LaunchersTest : public QObject {
  Q_OBJECT

 private:
  // Made the current folder, so sheets written by generating land here.
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<QTemporaryDir> data_dir_;  // the sheet records, never the user's
  std::unique_ptr<testing::WiredWindow> wired_;

  // A failing QVERIFY here returns only from Click; the failure is still recorded and the test
  // goes on.
  void Click(std::string_view button) {
    QPushButton* b = wired_->window.Button(button);
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
  }
  Text Status() { return wired_->fields.GetFieldText(field::提示编辑框); }

 private slots:
  // The current folder and XITI_DATA_DIR are set before the window is built. Clearing the bank
  // makes every test start without one, which generateWritesAndOpensASheet relies on.
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(QDir::setCurrent(dir_->path()));
    data_dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(data_dir_->isValid());
    qputenv("XITI_DATA_DIR", data_dir_->path().toUtf8());
    ReplaceBank(nullptr);
    wired_ = std::make_unique<testing::WiredWindow>();
    QVERIFY(QTest::qWaitForWindowExposed(&wired_->window));
  }
  void cleanup() {
    // Tasks use the window's parts: let every one end first.
    while (wired_->runner.OpenCount() > 0 || RunningTaskCount() > 0) {
      wired_->runner.AnswerOldest();
      QTest::qWait(5);
    }
    // The window goes before the folders, and the variable is unset before its folder is removed.
    wired_.reset();
    dir_.reset();
    qunsetenv("XITI_DATA_DIR");
    data_dir_.reset();
  }

  void presets_data() {
    QTest::addColumn<int>("preset");
    QTest::addColumn<QString>("button");
    QTest::newRow("1") << 1 << Q(control::样式1);
    QTest::newRow("2") << 2 << Q(control::样式2);
    QTest::newRow("3") << 3 << Q(control::样式3);
  }

  // Filling every format field with "-" first means a field the click left alone fails the
  // compare. A task count of zero shows a preset runs on the window thread at the click.
  void presets() {
    QFETCH(int, preset);
    QFETCH(QString, button);
    MemoryFields expected;
    ApplyStylePreset(expected, preset);
    for (std::string_view f : kFormatFields) wired_->fields.SetFieldText(f, "-");
    Click(button.toStdString());
    for (std::string_view f : kFormatFields) {
      QCOMPARE(wired_->fields.GetFieldText(f), expected.GetFieldText(f));
    }
    QCOMPARE(RunningTaskCount(), 0);
  }

  // No file is queued and dialogs answer at once, so the dialog is cancelled. It was asked for on
  // the window thread, hence modal_here.
  void importWithTheDialogCancelledLoadsTheBuiltInBank() {
    Click(control::导入题库);
    QCOMPARE(Status(), "已导入默认"_gbk);
    const size_t lines = CurrentBank()->Count();
    QVERIFY(lines > 0);
    // The imported count must equal the built-in bank's CRLF-separated lines and also appear in
    // the count field.
    QCOMPARE(CountSplit(DefaultBankBytes(), "\r\n"), lines);
    QCOMPARE(wired_->fields.GetFieldText(field::抽提数编辑框),
             NumberToText(static_cast<int32_t>(lines)));
    QCOMPARE(wired_->runner.requests().size(), size_t{1});
    QVERIFY(wired_->runner.requests()[0].modal_here);
    QCOMPARE(wired_->runner.requests()[0].text,
             QString::fromUtf8("生成,核对习题答案使用.取消为默认题库."));
  }

  void recognisedFormatsFillTheTextArea() {
    MemoryFields expected;
    ShowRecognisedFormats(expected);
    Click(control::核对检查按钮);
    QCOMPARE(wired_->fields.GetFieldText(field::样本编辑框),
             expected.GetFieldText(field::样本编辑框));
    QVERIFY(wired_->window.SampleBox()->toPlainText().startsWith(QString::fromUtf8("可识别格式:")));
  }

  // Only the first line is compared, so the rest of the sample may differ.
  void sampleShowsTheBankLayout() {
    MemoryFields expected;
    testing::FakeDesktop fake;
    ShowSample(expected, fake);
    const Text first_line = SplitText(expected.GetFieldText(field::样本编辑框), "\r\n")[0];
    Click(control::样本按钮);
    QCOMPARE(SplitText(wired_->fields.GetFieldText(field::样本编辑框), "\r\n")[0], first_line);
  }

  // The first click has no bank: its task's dialog is cancelled, the built-in bank is imported and
  // nothing is opened. The second click writes sheet [1] in the current folder, opens it through
  // OpenUrl and leaves one .run record under the data folder.
  void generateWritesAndOpensASheet() {
    // Without a bank the first click imports one (here the built-in bank).
    // The sheets are written on a task, whose dialog leaves the window free.
    Click(control::生成习题);
    QTRY_COMPARE(Status(), "已导入默认"_gbk);
    QTRY_COMPARE(RunningTaskCount(), 0);
    QCOMPARE(wired_->runner.requests().size(), size_t{1});
    QVERIFY(!wired_->runner.requests()[0].modal_here);
    QVERIFY(wired_->runner.opened().empty());
    Click(control::生成习题);
    QTRY_COMPARE(RunningTaskCount(), 0);
    const QString sheet = dir_->filePath(QString::fromUtf8("打乱的习题[1].txt"));
    QVERIFY(QFileInfo(sheet).isFile());
    QVERIFY(Status().starts_with("生成完毕"_gbk));
    QTRY_COMPARE(wired_->runner.opened().size(), size_t{1});
    QCOMPARE(wired_->runner.opened()[0], QUrl::fromLocalFile(sheet));
    // What the sheet asks is kept for marking, away from the sheet.
    QCOMPARE(QDir(data_dir_->filePath("records")).entryList({"*.run"}).size(), 1);
  }

  // With at_once off, the task waits in its dialog. The style click shows the window still works,
  // and the second marking click is refused without a second dialog.
  void markingRunsAsATaskAndItsDialogLeavesTheWindowFree() {
    LoadDefaultBank(wired_->fields);
    wired_->runner.SetAnswerAtOnce(false);
    Click(control::核对答案);
    QTRY_COMPARE(wired_->runner.OpenCount(), 1);
    QVERIFY(!wired_->runner.requests()[0].modal_here);
    QCOMPARE(wired_->runner.requests()[0].text, QString::fromUtf8("读入习题"));
    QCOMPARE(RunningTaskCount(), 1);

    // The window takes clicks while the task waits in its dialog.
    Click(control::样式2);
    MemoryFields expected;
    ApplyStylePreset(expected, 2);
    QCOMPARE(wired_->fields.GetFieldText(field::题标编辑框),
             expected.GetFieldText(field::题标编辑框));
    // A second click while the first runs opens no second dialog; the
    // status says why until the first ends.
    const Text status = Status();
    Click(control::核对答案);
    QCOMPARE(Status(), "批阅尚未结束"_gbk);
    QCOMPARE(RunningTaskCount(), 1);
    QCOMPARE(wired_->runner.OpenCount(), 1);

    wired_->runner.AnswerOldest();
    QTRY_COMPARE(RunningTaskCount(), 0);
    QCOMPARE(wired_->runner.requests().size(), size_t{1});
    QCOMPARE(Status(), status);
    // Once it has ended, the button starts a run again.
    Click(control::核对答案);
    QTRY_COMPARE(wired_->runner.OpenCount(), 1);
    QCOMPARE(wired_->runner.requests().size(), size_t{2});
    QCOMPARE(wired_->runner.requests()[1].text, QString::fromUtf8("读入习题"));
    wired_->runner.AnswerOldest();
    QTRY_COMPARE(RunningTaskCount(), 0);
  }

  void lineToolsRunAsTasks_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("prompt");
    QTest::newRow("remove") << Q(control::删除文本重复)
                            << QString::fromUtf8("需删除文中重复文本文件");
    QTest::newRow("extract") << Q(control::取出文本重复)
                             << QString::fromUtf8("需取出文中重复文本文件");
  }

  // The input holds line b twice, so both tools have a duplicate to act on. Answering with its
  // path lets the task finish and open its output file.
  void lineToolsRunAsTasks() {
    QFETCH(QString, button);
    QFETCH(QString, prompt);
    const QString input = dir_->filePath("lines.txt");
    QFile f(input);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("b\r\na\r\nb\r\n");
    f.close();
    wired_->runner.SetAnswerAtOnce(false);
    Click(button.toStdString());
    QTRY_COMPARE(wired_->runner.OpenCount(), 1);
    QVERIFY(!wired_->runner.requests()[0].modal_here);
    QCOMPARE(wired_->runner.requests()[0].text, prompt);
    wired_->runner.AnswerOldest(input);
    QTRY_COMPARE(RunningTaskCount(), 0);
    QTRY_COMPARE(wired_->runner.opened().size(), size_t{1});
    QVERIFY(QFileInfo(wired_->runner.opened()[0].toLocalFile()).isFile());
  }

  void updateRunsAsATask() {
    // A release page address where nothing listens: the check tells the
    // user from its task.
    QTcpServer probe;
    // Listening and then closing yields a local port where nothing listens, so the check fails to
    // connect. The 60 s timeout leaves room for that failure to surface.
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    qputenv("XITI_RELEASE_URL",
            QByteArray("http://127.0.0.1:") + QByteArray::number(port) + "/soft/46461.html");
    wired_->runner.SetAnswerAtOnce(false);
    Click(control::下载更新);
    QTRY_COMPARE_WITH_TIMEOUT(wired_->runner.OpenCount(), 1, 60000);
    const auto& message = wired_->runner.requests()[0];
    QVERIFY(!message.file);
    QVERIFY(!message.modal_here);
    // The failure is reported in a message box that is not modal here and carries the system-modal
    // information style.
    QCOMPARE(message.style, kStyleSystemModalInfo);
    wired_->runner.AnswerOldest();
    QTRY_COMPARE(RunningTaskCount(), 0);
    qunsetenv("XITI_RELEASE_URL");
  }
};

}  // namespace xiti

QTEST_MAIN(xiti::LaunchersTest)
#include "launchers_test.moc"
