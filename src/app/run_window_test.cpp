// SPDX-License-Identifier: Apache-2.0
// The whole windowed program: it starts in its own folder and ends at once
// when the window closes, while tasks wait in a dialog and in field calls.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

class RunWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // The program is a copy in a folder of its own, named as a teacher might
  // name one, and its temp folder lies elsewhere: it starts in its own
  // folder wherever the checkout is (a folder under the temp folder would
  // send it to the documents folder).
  void closingTheWindowEndsTheProgram() {
    QTemporaryDir place;
    QVERIFY(place.isValid());
    const QString folder = place.filePath(QStringLiteral("程序 目录"));
    const QString temp = place.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir().mkpath(temp));
    const QString copy = folder + QStringLiteral("/exit probe");
    const QString probe =
        QCoreApplication::applicationDirPath() + "/" + QStringLiteral(XITI_EXIT_PROBE_FROM_TEST);
    QVERIFY2(QFile::copy(probe, copy), qPrintable(probe));
    QProcess program;
    program.setProgram(copy);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), temp);
    environment.remove(QStringLiteral("XITI_PROGRAM_FOLDER"));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(temp);
    program.start();
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    // A program that does not end fails here instead of hanging the tests.
    QVERIFY2(program.waitForFinished(120000), "the program did not end after its window closed");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    QVERIFY2(out.contains("start folder: " + QDir(folder).canonicalPath() + "\n"), qPrintable(out));
    QVERIFY2(out.contains("closing\n"), qPrintable(out));
  }
};

QTEST_GUILESS_MAIN(RunWindowTest)
#include "run_window_test.moc"
