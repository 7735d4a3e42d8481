// SPDX-License-Identifier: Apache-2.0
// The desktop in the window: dialogs on the window thread and for background
// tasks, the real dialogs' settings, the shell and the folders.
#include "app/qt_desktop.h"

#include <unistd.h>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <future>
#include <thread>

#include "app/fake_dialog_runner.h"
#include "toolkit/codec.h"

namespace xiti {

using testing::FakeDialogRunner;

namespace {

// A zero-length wait polls the future without blocking, so the QTRY loops keep the window thread's
// events running while a task waits.
template <typename T>
bool Ready(const std::future<T>& f) {
  return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// First visible file dialog among the top-level widgets, or null; used both to find a dialog just
// opened and to see that it has gone.
QFileDialog* OpenFileDialog() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) return d;
  }
  return nullptr;
}

// The same search for a visible message box.
QMessageBox* OpenMessageBox() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* m = qobject_cast<QMessageBox*>(w); m && m->isVisible()) return m;
  }
  return nullptr;
}

}  // namespace

// Each test gets, through init and cleanup, a fresh temporary directory as the current directory,
// a fake runner that records each request, and a desktop over it.
class QtDesktopTest : public QObject {
  Q_OBJECT

 private:
  // Held by pointer so each test can build and destroy them in a set order.
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<FakeDialogRunner> runner_;
  std::unique_ptr<QtDesktop> desktop_;

  QString Path(const QString& name) { return dir_->filePath(name); }
  // QVERIFY here returns from this helper only, while the failure is still recorded for the test;
  // the one byte makes the file exist.
  void Touch(const QString& path) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
  }

 private slots:
  // The temporary directory becomes the current one, so ShellOpen's relative names resolve inside
  // it.
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(QDir::setCurrent(dir_->path()));
    runner_ = std::make_unique<FakeDialogRunner>();
    desktop_ = std::make_unique<QtDesktop>(*runner_);
  }
  // Desktop before runner, since the runner must outlive the desktop.
  void cleanup() {
    desktop_.reset();
    runner_.reset();
    dir_.reset();
  }

  // Called on the window thread, the request is marked modal here and carries the prompt converted
  // from GBK to UTF-8.
  void chooseOnTheWindowThreadIsModal() {
    const QString chosen = Path(QString::fromUtf8("题库 一.txt"));
    Touch(chosen);
    runner_->QueueFile(chosen);
    const std::optional<Text> path = desktop_->ChooseFile("读入习题"_gbk);
    QVERIFY(path);
    QCOMPARE(*path, Utf8ToGbk(chosen.toStdString()));
    QCOMPARE(runner_->requests().size(), size_t{1});
    QVERIFY(runner_->requests()[0].file);
    QVERIFY(runner_->requests()[0].modal_here);
    QCOMPARE(runner_->requests()[0].text, QString::fromUtf8("读入习题"));

    QVERIFY(!desktop_->ChooseFile("p"));  // nothing queued: cancelled
  }

  // The request comes from a std::async thread; the QTRY loop runs the window thread's events,
  // which is how the posted request opens.
  void aTaskWaitsForItsDialogWhileTheWindowRuns() {
    runner_->SetAnswerAtOnce(false);
    const QString chosen = Path("bank.txt");
    Touch(chosen);
    std::future<std::optional<Text>> answer =
        std::async(std::launch::async, [&] { return desktop_->ChooseFile("读入习题"_gbk); });
    QTRY_COMPARE(runner_->OpenCount(), 1);
    QVERIFY(!runner_->requests()[0].modal_here);
    QCOMPARE(runner_->requests()[0].text, QString::fromUtf8("读入习题"));
    // The window thread is free meanwhile: its events keep running.
    bool ran = false;
    // A zero timer firing proves the window thread is not held by the waiting task.
    QTimer::singleShot(0, [&] { ran = true; });
    QTRY_VERIFY(ran);
    QVERIFY(!Ready(answer));
    runner_->AnswerOldest(chosen);
    // AnswerOldest closes the one open dialog, which releases the waiting task.
    QTRY_VERIFY(Ready(answer));
    QCOMPARE(answer.get(), std::optional<Text>(Utf8ToGbk(chosen.toStdString())));
  }

  // The second and third requests race each other, so the loop identifies each by its file flag
  // and text instead of expecting an order.
  void dialogsOfTasksComeOneAfterTheOther() {
    runner_->SetAnswerAtOnce(false);
    Touch(Path("a.txt"));
    Touch(Path("b.txt"));
    std::future<std::optional<Text>> first =
        std::async(std::launch::async, [&] { return desktop_->ChooseFile("one"); });
    QTRY_COMPARE(runner_->OpenCount(), 1);
    std::future<int> message = std::async(
        std::launch::async, [&] { return desktop_->ShowMessage("two", kStyleTaskModalInfo, "t"); });
    std::future<std::optional<Text>> file =
        std::async(std::launch::async, [&] { return desktop_->ChooseFile("three"); });
    // The later requests wait behind the open dialog; each opens only when
    // the one before has closed.
    for (size_t shown = 1; shown <= 3; ++shown) {
      QTRY_COMPARE(runner_->requests().size(), shown);
      // Lets already posted work run, so a dialog opened too early would show up as a second open
      // one or an extra request.
      QTest::qWait(0);
      QCOMPARE(runner_->OpenCount(), 1);
      QCOMPARE(runner_->requests().size(), shown);
      const auto& r = runner_->requests().back();
      // File dialogs get a.txt for one and b.txt otherwise; the message box gets no file.
      runner_->AnswerOldest(r.file ? std::optional(Path(r.text == "one" ? "a.txt" : "b.txt"))
                                   : std::nullopt);
    }
    QTRY_VERIFY(Ready(first) && Ready(message) && Ready(file));
    QCOMPARE(runner_->OpenCount(), 0);
    QCOMPARE(first.get(), std::optional<Text>(Utf8ToGbk(Path("a.txt").toStdString())));
    QCOMPARE(message.get(), 0);
    QCOMPARE(file.get(), std::optional<Text>(Utf8ToGbk(Path("b.txt").toStdString())));
    // Only the first request's place is fixed, because the second and third started after it had
    // opened.
    QCOMPARE(runner_->requests()[0].text, QStringLiteral("one"));
  }

  // The desktop and runner go while the task still waits; its answer callback is destroyed
  // uncalled and ChooseFile returns the nullopt fallback.
  void aDialogThatGoesAwayUnansweredCountsAsCancelled() {
    runner_->SetAnswerAtOnce(false);
    std::future<std::optional<Text>> open =
        std::async(std::launch::async, [&] { return desktop_->ChooseFile("open"); });
    QTRY_COMPARE(runner_->OpenCount(), 1);
    desktop_.reset();
    runner_.reset();  // the open dialog goes with it, never answered
    QTRY_VERIFY(Ready(open));
    QCOMPARE(open.get(), std::optional<Text>());
  }

  void aPathThatGbkCannotNameIsRefused() {
    // The emoji has no GBK form, so after the file request comes a second request, the refusal
    // box.
    const QString chosen = Path(QString::fromUtf8("ok 😀.txt"));
    Touch(chosen);
    runner_->QueueFile(chosen);
    QVERIFY(!desktop_->ChooseFile("p"));
    QCOMPARE(runner_->requests().size(), size_t{2});
    const auto& message = runner_->requests()[1];
    QVERIFY(!message.file);
    QVERIFY(message.text.contains("GBK"));
    QCOMPARE(message.title, QString::fromUtf8("信息："));
    QCOMPARE(message.style, kStyleTaskModalInfo);
  }

  // Style values pass through unchanged: kStyleSystemModalInfo reaches the runner as 4160 and
  // kStyleTaskModalInfo as 64.
  void messagesKeepStyleTitleAndText() {
    QCOMPARE(desktop_->ShowMessage("软件升级失败"_gbk, kStyleSystemModalInfo, "软件升级"_gbk), 0);
    const auto& m = runner_->requests().back();
    QCOMPARE(m.text, QString::fromUtf8("软件升级失败"));
    QCOMPARE(m.title, QString::fromUtf8("软件升级"));
    QCOMPARE(m.style, 4160);
    QVERIFY(m.modal_here);

    // From a task the box is not marked modal here and the answer is still 0.
    std::future<int> answer = std::async(
        std::launch::async, [&] { return desktop_->ShowMessage("x", kStyleTaskModalInfo, "y"); });
    QTRY_VERIFY(Ready(answer));
    QCOMPARE(answer.get(), 0);
    QVERIFY(!runner_->requests().back().modal_here);
    QCOMPARE(runner_->requests().back().style, 64);
  }

  // A notice of the window thread (the download's failure) does not hold the
  // window: the call returns with the box still open and blocking nothing.
  void aNoticeOnTheWindowThreadDoesNotWait() {
    runner_->SetAnswerAtOnce(false);
    const size_t before = runner_->requests().size();
    // ShowNotice only posts, so the box opens on a later turn of the event loop, which
    // QTRY_COMPARE waits for.
    desktop_->ShowNotice("软件升级失败。"_gbk, kStyleTaskModalInfo, "软件升级"_gbk);
    QTRY_COMPARE(runner_->OpenCount(), 1);
    const auto& m = runner_->requests().back();
    QCOMPARE(runner_->requests().size(), before + 1);
    QCOMPARE(m.text, QString::fromUtf8("软件升级失败。"));
    QCOMPARE(m.title, QString::fromUtf8("软件升级"));
    QCOMPARE(m.style, 64);
    QVERIFY(!m.modal_here);
    // Closing it posts a ShowNext that finds the queue empty, so no other dialog opens.
    runner_->AnswerOldest();
    QCOMPARE(runner_->OpenCount(), 0);
    runner_->SetAnswerAtOnce(true);
  }

  void shellOpensAbsoluteFiles() {
    // Four calls give three URLs: the empty name is dropped, and both relative names resolve
    // against the temporary current directory, one of them from another thread.
    desktop_->ShellOpen("打乱的习题[1].txt"_gbk);
    desktop_->ShellOpen(Utf8ToGbk(Path(QString::fromUtf8("题 库.txt")).toStdString()));
    std::thread([&] { desktop_->ShellOpen("from a task.txt"); }).join();
    desktop_->ShellOpen("");
    // Each thread's post is made before the next call starts, so opened() keeps call order.
    QTRY_COMPARE(runner_->opened().size(), size_t{3});
    QCOMPARE(runner_->opened()[0],
             QUrl::fromLocalFile(QDir::current().filePath(QString::fromUtf8("打乱的习题[1].txt"))));
    QCOMPARE(runner_->opened()[1], QUrl::fromLocalFile(Path(QString::fromUtf8("题 库.txt"))));
    QCOMPARE(runner_->opened()[2], QUrl::fromLocalFile(Path("from a task.txt")));
    QVERIFY(runner_->opened()[0].isLocalFile());
  }

  // The desktop path gains a trailing slash, a task gets the same answer through the window
  // thread, temp comes from SpecialFolderPath as is, and the clock is the one shared instance.
  void foldersAndClock() {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QCOMPARE(desktop_->SpecialFolder(Folder::kDesktop), Utf8ToGbk(desktop.toStdString()) + "/");
    std::future<Text> from_task =
        std::async(std::launch::async, [&] { return desktop_->SpecialFolder(Folder::kDesktop); });
    QTRY_VERIFY(Ready(from_task));
    QCOMPARE(from_task.get(), desktop_->SpecialFolder(Folder::kDesktop));
    QCOMPARE(desktop_->SpecialFolder(Folder::kTemp), SpecialFolderPath(Folder::kTemp));
    QVERIFY(desktop_->SpecialFolder(Folder::kTemp).ends_with("/"));
    QCOMPARE(&desktop_->GetClock(), static_cast<Clock*>(&SystemClock::Instance()));
  }

  // The real dialogs, driven as a person would.
  void realFileDialogOfATask() {
    QWidget owner;
    QtDialogRunner real(&owner);
    const QString chosen = Path("bank.txt");
    Touch(chosen);
    // The outer optional is set once the callback has run; an empty inner one means cancelled,
    // which is checked by rejecting the second dialog.
    std::optional<std::optional<QString>> answer;
    real.ChooseFile(QString(), QString::fromUtf8("读入习题"), false,
                    [&](std::optional<QString> p) { answer = p; });
    QFileDialog* dialog = OpenFileDialog();
    QVERIFY(dialog);
    // The window's, so it stays in front of it, yet the window stays free.
    QCOMPARE(dialog->parentWidget(), &owner);
    QCOMPARE(dialog->windowModality(), Qt::NonModal);
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(dialog->nameFilters(),
             QStringList({QString::fromUtf8("文本文件(*.txt)"), QString::fromUtf8("答案(*.csv)"),
                          QString::fromUtf8("所有文件(*.*)")}));
    QCOMPARE(dialog->selectedNameFilter(), QString::fromUtf8("文本文件(*.txt)"));
    // The file-name box is found by its object name and shows the prompt as the proposed name.
    auto* name_box = dialog->findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(name_box);
    QCOMPARE(name_box->text(), QString::fromUtf8("读入习题"));
    // Nothing is answered while the dialog stays open.
    QVERIFY(!answer);
    dialog->selectFile(chosen);
    static_cast<QDialog*>(dialog)->accept();  // as the Open button does
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(*answer, std::optional<QString>(chosen));

    answer.reset();
    real.ChooseFile(QString(), "x", false, [&](std::optional<QString> p) { answer = p; });
    QVERIFY(OpenFileDialog());
    OpenFileDialog()->reject();
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(*answer, std::optional<QString>());
    QTRY_VERIFY(!OpenFileDialog());
  }

  void realFileDialogTakesSeveralFiles() {
    // No owner widget here; the checks cover the multi-file mode and the joined answer.
    QtDialogRunner real(nullptr);
    const QStringList chosen = {Path("a.txt"), Path("b.txt")};
    for (const QString& path : chosen) Touch(path);
    std::optional<QStringList> answer;
    real.ChooseFiles(QString(), QString::fromUtf8("读入习题"), false,
                     [&](QStringList paths) { answer = paths; });
    QFileDialog* dialog = OpenFileDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
    auto* name_box = dialog->findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(name_box);
    QCOMPARE(name_box->text(), QString::fromUtf8("读入习题"));
    dialog->setDirectory(QFileInfo(chosen[0]).absolutePath());
    // Quoted names in the name box select both files of the directory set above.
    name_box->setText(QStringLiteral("\"a.txt\" \"b.txt\""));  // as a person selects two
    static_cast<QDialog*>(dialog)->accept();
    QTRY_VERIFY(answer.has_value());
    QStringList got = *answer;
    // Sorted because the order of the returned paths is not part of the check.
    got.sort();
    QCOMPARE(got, chosen);

    answer.reset();
    real.ChooseFiles(QString(), "x", false, [&](QStringList paths) { answer = paths; });
    QVERIFY(OpenFileDialog());
    OpenFileDialog()->reject();
    QTRY_VERIFY(answer.has_value());
    // A rejected multi-file dialog answers with an empty list rather than no answer.
    QVERIFY(answer->isEmpty());
    QTRY_VERIFY(!OpenFileDialog());
  }

  // One row per button the test clicks.
  void realYesNoBoxGivesTheButton_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
  }

  void realYesNoBoxGivesTheButton() {
    QFETCH(bool, yes);
    QtDialogRunner real(nullptr);
    std::optional<int> code;
    real.ShowMessage(QString::fromUtf8("是否重新批阅?"), QString::fromUtf8("重新批阅"),
                     kStyleYesNoQuestion, false, [&](int c) { code = c; });
    QMessageBox* box = OpenMessageBox();
    QVERIFY(box);
    QCOMPARE(box->icon(), QMessageBox::Question);
    QCOMPARE(box->standardButtons(),
             QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No));
    // No is the default button, so Return would choose No.
    QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
    QCOMPARE(box->windowModality(), Qt::NonModal);  // a task's box blocks no window
    QTest::mouseClick(box->button(yes ? QMessageBox::Yes : QMessageBox::No), Qt::LeftButton);
    QTRY_VERIFY(code.has_value());
    QCOMPARE(*code, yes ? kButtonYes : kButtonNo);
    QTRY_VERIFY(!OpenMessageBox());
  }

  void realYesNoCancelBoxGivesTheButton_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("code");
    // Each row pairs the way the box is answered with the code expected.
    QTest::newRow("yes") << QStringLiteral("yes") << kButtonYes;
    QTest::newRow("no") << QStringLiteral("no") << kButtonNo;
    QTest::newRow("cancel") << QStringLiteral("cancel") << kButtonCancel;
    QTest::newRow("esc") << QStringLiteral("esc") << kButtonCancel;
    QTest::newRow("close button") << QStringLiteral("close") << kButtonCancel;
    // Return gives cancel because Cancel is the default button; Escape and the close button also
    // give cancel.
    QTest::newRow("enter") << QStringLiteral("enter") << kButtonCancel;
  }

  void realYesNoCancelBoxGivesTheButton() {
    QFETCH(QString, answer);
    QFETCH(int, code);
    QtDialogRunner real(nullptr);
    std::optional<int> given;
    real.ShowMessage(QString::fromUtf8("是否重新批阅?"), QString::fromUtf8("重新批阅"),
                     kStyleYesNoCancelQuestion, false, [&](int c) { given = c; });
    QMessageBox* box = OpenMessageBox();
    QVERIFY(box);
    QCOMPARE(box->icon(), QMessageBox::Question);
    QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel));
    QCOMPARE(box->defaultButton(), box->button(QMessageBox::Cancel));
    if (answer == QStringLiteral("yes")) {
      QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
    } else if (answer == QStringLiteral("no")) {
      QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
    } else if (answer == QStringLiteral("cancel")) {
      QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton);
    } else if (answer == QStringLiteral("esc")) {
      QTest::keyClick(box, Qt::Key_Escape);
    } else if (answer == QStringLiteral("enter")) {
      QTest::keyClick(box, Qt::Key_Return);
    } else {
      // close() returns true when the box accepts the close, which it reports as cancel.
      QVERIFY(box->close());
    }
    QTRY_VERIFY(given.has_value());
    QCOMPARE(*given, code);
    QTRY_VERIFY(!OpenMessageBox());
  }

  // With modal true the call returns only when the dialog closes, so closing has to be scheduled
  // first.
  void realFileDialogOnTheWindowThreadIsModal() {
    QWidget owner;
    QtDialogRunner real(&owner);
    QWidget* parent = nullptr;
    // Retried every 10 ms until the modal file dialog is the active modal widget, then its parent
    // is recorded and it is rejected from inside its own event loop.
    std::function<void()> close_it = [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) {
        QTimer::singleShot(10, close_it);
        return;
      }
      parent = dialog->parentWidget();
      dialog->reject();
    };
    QTimer::singleShot(0, close_it);
    std::optional<std::optional<QString>> answer;
    real.ChooseFile(QString(), "x", true, [&](std::optional<QString> p) { answer = p; });
    QVERIFY(answer.has_value());  // answered before the call returned
    QCOMPARE(*answer, std::optional<QString>());
    QCOMPARE(parent, &owner);
  }

  // Both styles give a non-modal box; only the system-modal style keeps the box on top.
  void realMessageBoxes_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("on_top");
    QTest::addColumn<int>("modality");
    // A task's box blocks no window: a modal one would make the window
    // system drop a click on the main window's close box.
    QTest::newRow("system-modal 4160") << 4160 << true << int(Qt::NonModal);
    QTest::newRow("task-modal 64") << 64 << false << int(Qt::NonModal);
  }

  void realMessageBoxes() {
    QFETCH(int, style);
    QFETCH(bool, on_top);
    QFETCH(int, modality);
    QtDialogRunner real(nullptr);
    std::optional<int> code;
    // Markup in the text must show literally, which the plain text format ensures.
    real.ShowMessage(QStringLiteral("<b>not html</b>"), QString::fromUtf8("软件升级"), style, false,
                     [&](int c) { code = c; });
    QMessageBox* box = OpenMessageBox();
    QVERIFY(box);
    QCOMPARE(box->icon(), QMessageBox::Information);
    QCOMPARE(box->text(), QStringLiteral("<b>not html</b>"));
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(box->windowTitle(), QString::fromUtf8("软件升级"));
    QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(bool(box->windowFlags() & Qt::WindowStaysOnTopHint), on_top);
    QCOMPARE(int(box->windowModality()), modality);
    QVERIFY(!code);
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    QTRY_VERIFY(code.has_value());
    // The OK button reports 0.
    QCOMPARE(*code, 0);
    QTRY_VERIFY(!OpenMessageBox());
  }
};

}  // namespace xiti

// QTEST_MAIN builds the application object the widgets need and runs each slot between init and
// cleanup; the moc include supplies the Q_OBJECT code of this .cpp file.
QTEST_MAIN(xiti::QtDesktopTest)
#include "qt_desktop_test.moc"
