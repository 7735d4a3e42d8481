// SPDX-License-Identifier: Apache-2.0
// Start-up folder, background tasks and the release of shared state.
#include "app/startup.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <future>
#include <optional>
#include <thread>

#include "app/tasks.h"
#include "bank/bank.h"
#include "toolkit/dialogs.h"

namespace xiti {

// Each test gets a fresh temporary folder holding program, documents and home folders and a plain
// file named "a file".
class StartupTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;

  // The path inside the test folder, whether it exists or not.
  std::string Folder(const char* name) { return dir_->filePath(name).toStdString(); }

  // Makes name inside the test's folder this process's temp folder until
  // cleanup.
  void UseTempFolder(const char* name) {
    // Only the first call in a test saves TMPDIR, so a second call cannot overwrite the saved
    // value with the test's own.
    if (!tmpdir_changed_) {
      tmpdir_changed_ = true;
      if (qEnvironmentVariableIsSet("TMPDIR")) old_tmpdir_ = qgetenv("TMPDIR");
    }
    const QString folder = dir_->filePath(name);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(qputenv("TMPDIR", QFile::encodeName(folder)));
    // On Unix QDir::tempPath follows TMPDIR; this checks that the change took effect.
    QCOMPARE(QDir(QDir::tempPath()).canonicalPath(), QDir(folder).canonicalPath());
  }

  bool tmpdir_changed_ = false;
  std::optional<QByteArray> old_tmpdir_;  // nullopt: TMPDIR was not set

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // "a file" is the candidate for the row whose own folder is a file.
    for (const char* f : {"program", "documents", "home"}) QVERIFY(QDir(dir_->path()).mkdir(f));
    QFile file(dir_->filePath("a file"));
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
  void cleanup() {
    // Leaves the test folder before it is deleted, since EnterStartFolder may have moved into it.
    QDir::setCurrent(QDir::rootPath());
    if (tmpdir_changed_) {
      if (old_tmpdir_) {
        qputenv("TMPDIR", *old_tmpdir_);
      } else {
        qunsetenv("TMPDIR");
      }
      tmpdir_changed_ = false;
      old_tmpdir_.reset();
    }
    // Gives back the write permission that readOnlyOwnFolderIsSkipped removed, so the folder can
    // be deleted.
    chmod(Folder("program").c_str(), 0755);
    dir_.reset();
  }

  void startFolder_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("documents");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("chosen");
    // Names are relative to the test folder; an empty name becomes an empty candidate, which is
    // skipped.
    QTest::newRow("own folder") << "program"
                                << "documents"
                                << "home"
                                << "program";
    QTest::newRow("own folder gone") << "missing"
                                     << "documents"
                                     << "home"
                                     << "documents";
    QTest::newRow("own folder is a file") << "a file"
                                          << "documents"
                                          << "home"
                                          << "documents";
    QTest::newRow("no documents folder") << "missing"
                                         << ""
                                         << "home"
                                         << "home";
    QTest::newRow("documents missing") << "missing"
                                       << "missing too"
                                       << "home"
                                       << "home";
    // When no candidate is usable, the program's own folder is returned all the same, even though
    // it is missing.
    QTest::newRow("nothing usable") << "missing"
                                    << ""
                                    << ""
                                    << "missing";
  }

  void startFolder() {
    QFETCH(QString, program);
    QFETCH(QString, documents);
    QFETCH(QString, home);
    QFETCH(QString, chosen);
    auto path = [&](const QString& name) {
      return name.isEmpty() ? std::string() : dir_->filePath(name).toStdString();
    };
    // temp_folder keeps its empty default, so no candidate is excluded for lying under it.
    QCOMPARE(ChooseStartFolder(path(program), path(documents), path(home)), path(chosen));
  }

  void readOnlyOwnFolderIsSkipped() {
    if (geteuid() == 0) QSKIP("the superuser may write into any folder");
    // Without write permission, access with W_OK fails, so the documents folder comes next.
    QCOMPARE(chmod(Folder("program").c_str(), 0555), 0);
    QVERIFY(!IsWritableFolder(Folder("program")));
    QCOMPARE(ChooseStartFolder(Folder("program"), Folder("documents"), Folder("home")),
             Folder("documents"));
  }

  // The checkout, and so this program, may lie anywhere, the temp folder
  // included: the test gives the program a temp folder of its own.
  void startsInItsOwnFolder() {
    const QString own = QCoreApplication::applicationDirPath();
    if (!IsWritableFolder(QFile::encodeName(own).toStdString())) {
      QSKIP("this program's own folder is not writable here");
    }
    UseTempFolder("tmp");
    // A failed QVERIFY inside the helper returns only from the helper, so the test must stop here
    // itself.
    if (QTest::currentTestFailed()) return;
    // Starting somewhere else makes the check at 806 prove that a move happened.
    QVERIFY(QDir::setCurrent(dir_->path()));
    QVERIFY(EnterStartFolder());
    QCOMPARE(QDir::currentPath(), QDir(own).canonicalPath());
  }

  // Started by the command-line program, the window starts in that
  // program's folder, and does not hand the variable on.
  void startsInTheFolderOfTheProgramThatStartedIt() {
    UseTempFolder("tmp");
    if (QTest::currentTestFailed()) return;
    QVERIFY(QDir::setCurrent(dir_->path()));
    // A writable folder outside the temp folder, other than this program's.
    const QString starter = QDir(dir_->filePath("program")).canonicalPath();
    QVERIFY(qputenv("XITI_PROGRAM_FOLDER", QFile::encodeName(starter)));
    QVERIFY(EnterStartFolder());
    QCOMPARE(QDir::currentPath(), starter);
    // ProgramFolder removes the variable once it has read it.
    QVERIFY(!qEnvironmentVariableIsSet("XITI_PROGRAM_FOLDER"));
  }

  void aTaskRunsOnItsOwnThread() {
    std::promise<std::thread::id> ran;
    std::future<std::thread::id> id = ran.get_future();
    std::promise<void> release;
    std::shared_future<void> go = release.get_future().share();
    const int before = RunningTaskCount();
    // go is captured by value, so the task keeps its own shared_future and blocks until release is
    // set.
    QVERIFY(StartTask([&ran, go] {
      ran.set_value(std::this_thread::get_id());
      go.wait();
    }));
    // The click returns at once: the task is still running.
    QCOMPARE(id.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    QVERIFY(id.get() != std::this_thread::get_id());
    QCOMPARE(RunningTaskCount(), before + 1);
    release.set_value();
    // The count drops only after the task's thread has finished; QTRY polls until it does.
    QTRY_COMPARE(RunningTaskCount(), before);
  }

  void releaseGlobalsEmptiesTheBankAndPath() {
    ReplaceBank(std::make_shared<const BankSnapshot>(Text("q//a//b//c//d\r\n")));
    SetLastOpenedPath("/tmp/bank.txt");
    QCOMPARE(CurrentBank()->Count(), size_t{1});
    ReleaseGlobals();
    // After the release CurrentBank still returns a bank, but an empty one.
    QVERIFY(CurrentBank());
    QCOMPARE(CurrentBank()->Count(), size_t{0});
    QCOMPARE(LastOpenedPath(), Text());
  }
};

}  // namespace xiti

// No GUI is needed, only a QCoreApplication.
QTEST_GUILESS_MAIN(xiti::StartupTest)
#include "startup_test.moc"
