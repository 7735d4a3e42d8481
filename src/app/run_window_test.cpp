// SPDX-License-Identifier: Apache-2.0
// The whole windowed program: it starts in its own folder and ends at once
// when the window closes, while tasks wait in a dialog and in field calls.
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

class RunWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void closingTheWindowEndsTheProgram() {
    QProcess program;
    program.setProgram(QStringLiteral(XITI_EXIT_PROBE));
    program.setWorkingDirectory(QDir::tempPath());
    program.start();
    QVERIFY(program.waitForStarted());
    // A program that does not end fails here instead of hanging the tests.
    QVERIFY2(program.waitForFinished(120000), "the program did not end after its window closed");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    const QString folder = QFileInfo(QStringLiteral(XITI_EXIT_PROBE)).absolutePath();
    QVERIFY2(out.contains("start folder: " + folder + "\n"), qPrintable(out));
    QVERIFY2(out.contains("closing\n"), qPrintable(out));
  }
};

QTEST_GUILESS_MAIN(RunWindowTest)
#include "run_window_test.moc"
