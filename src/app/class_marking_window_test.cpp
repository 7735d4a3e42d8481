// SPDX-License-Identifier: Apache-2.0
// 核对答案 in the window with several sheets chosen: each sheet marked, the
// class files written beside them and the report opened; a second class
// replaces only our own files and goes beside a teacher's own under a
// suffix; sheets marked before are marked again only
// when the teacher says yes.
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/fake_dialog_runner.h"
#include "app/launchers.h"
#include "app/main_window.h"
#include "app/qt_connection_host.h"
#include "app/qt_desktop.h"
#include "app/qt_fields.h"
#include "app/tasks.h"
#include "app/wired_window.h"
#include "bank/bank.h"
#include "feedback/outcome_texts.h"
#include "marking/class_outputs.h"
#include "marking/marking.h"
#include "test_support.h"
#include "toolkit/codec.h"
#include "toolkit/desktop.h"

namespace xiti {

using testing::FakeDialogRunner;
using testing::G;

namespace {

constexpr std::string_view kBank =
    "一加一等于几?//2//3//4//5\r\n一年有几个月?//12//10//11//13\r\n一周有几天?//7//5//6//8\r\n";
// The same bank with the second question's key changed to 11.
constexpr std::string_view kFixedBank =
    "一加一等于几?//2//3//4//5\r\n一年有几个月?//11//10//12//13\r\n一周有几天?//7//5//6//8\r\n";

// A sheet of the three questions with the pupil's three codes; the right
// ones are B, C and A.
std::string SheetText(const std::string& codes) {
  return "1:一加一等于几?(" + codes.substr(0, 1) + ")\r\nA:3  B:2  C:4  D:5  \r\n" +
         "2:一年有几个月?(" + codes.substr(1, 1) + ")\r\nA:10  B:11  C:12  D:13  \r\n" +
         "3:一周有几天?(" + codes.substr(2, 1) + ")\r\nA:7  B:5  C:6  D:8  \r\n";
}

QString Q(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

class ClassMarkingWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<testing::WiredWindow> wired_;

  QString PathOf(std::string_view name) const { return dir_->filePath(Q(name)); }
  void Write(std::string_view name, std::string_view utf8) const {
    QFile f(PathOf(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    const Text bytes = G(utf8);
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }
  QByteArray Read(std::string_view name) const {
    QFile f(PathOf(name));
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.readAll();
  }
  bool Exists(std::string_view name) const { return QFile::exists(PathOf(name)); }
  Text Status() { return wired_->fields.GetFieldText(field::提示编辑框); }
  // The text area with its CR LF line ends as LF.
  QString Area() {
    return Q(GbkToUtf8(wired_->fields.GetFieldText(field::样本编辑框)))
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  }

  // Chooses the named sheets in the dialog of one click of 核对答案 and
  // waits until the marking has ended.
  void MarkSheets(std::initializer_list<std::string_view> names) {
    QStringList paths;
    for (std::string_view name : names) paths << PathOf(name);
    wired_->runner.QueueFiles(paths);
    const size_t asked = wired_->runner.requests().size();
    QTest::mouseClick(wired_->window.Button(control::核对答案), Qt::LeftButton);
    QTRY_VERIFY(wired_->runner.requests().size() > asked);
    QTRY_COMPARE(RunningTaskCount(), 0);
  }
  // The message boxes asked for since the request numbered from.
  std::vector<FakeDialogRunner::Request> BoxesSince(size_t from) const {
    std::vector<FakeDialogRunner::Request> boxes;
    for (size_t i = from; i < wired_->runner.requests().size(); ++i) {
      if (!wired_->runner.requests()[i].file) boxes.push_back(wired_->runner.requests()[i]);
    }
    return boxes;
  }

 private slots:
  void initTestCase() {
    // The sheets here are written by hand, as from another computer: no
    // record of them is looked for.
    qputenv("XITI_NO_RECORDS", "1");
  }
  void cleanupTestCase() { qunsetenv("XITI_NO_RECORDS"); }

  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(QDir::setCurrent(dir_->path()));
    ReplaceBank(std::make_shared<const BankSnapshot>(G(kBank)));
    wired_ = std::make_unique<testing::WiredWindow>();
    QVERIFY(QTest::qWaitForWindowExposed(&wired_->window));
  }
  void cleanup() {
    QTRY_COMPARE(RunningTaskCount(), 0);
    wired_.reset();
    ReplaceBank(nullptr);
    dir_.reset();
  }

  void severalSheetsWriteTheClassFilesAndOpenTheReport() {
    Write("a.txt", SheetText("BCA"));
    Write("b.txt", SheetText("BCB"));
    Write("c.txt", SheetText("BAB"));
    Write("d.txt", SheetText("DAB"));
    MarkSheets({"a.txt", "b.txt", "c.txt", "d.txt"});
    QVERIFY2(Status() == MarkedStatus(), qPrintable(Q(GbkToUtf8(Status())) + "\n" + Area()));
    // Each sheet is marked as one sheet is.
    QCOMPARE(Read("已批阅a.txt"),
             QByteArray(G("你的答案全部正确！\r\n" + SheetText("BCA")).c_str()));
    QCOMPARE(
        Read("已批阅d.txt"),
        QByteArray(
            G("你的答案:1:D,2:A,3:B,\r\n正确答案:1:B,2:C,3:A,\r\n" + SheetText("DAB")).c_str()));
    for (std::string_view gone : {"a.txt", "b.txt", "c.txt", "d.txt"}) QVERIFY(!Exists(gone));

    // The three files, each ours by its first line, and the report opened.
    struct File {
      std::string_view name;
      ClassOutput kind;
    };
    for (const File& f :
         {File{"成绩.csv", ClassOutput::kSummary}, File{"题目分析.csv", ClassOutput::kItemStats},
          File{"班级报告.html", ClassOutput::kReport}}) {
      const QByteArray bytes = Read(f.name);
      QVERIFY2(IsOurClassOutput(f.kind, bytes.toStdString()), f.name.data());
    }
    QVERIFY(Read("成绩.csv").contains("d.txt"));
    QVERIFY(Read("班级报告.html").contains("</html>"));
    QTRY_COMPARE(wired_->runner.opened().size(), size_t{1});
    QCOMPARE(wired_->runner.opened()[0], QUrl::fromLocalFile(PathOf("班级报告.html")));

    // The text area: the number of sheets, the mean, KR-20, the most missed.
    const QString area = Area();
    QVERIFY2(area.contains(Q("习题份数: 4")), qPrintable(area));
    QVERIFY2(area.contains(Q("平均得分: 50%")), qPrintable(area));
    QVERIFY2(area.contains(Q("KR-20: 0.")), qPrintable(area));
    QVERIFY2(area.contains(Q("错得最多的题目:\n  [3] 一周有几天?  答对 25%")), qPrintable(area));
    QVERIFY2(area.contains(Q("已写入:成绩.csv 题目分析.csv 班级报告.html")), qPrintable(area));
    // No question was asked: none of the sheets was marked before.
    QVERIFY(BoxesSince(0).empty());
  }

  // While a class is marked the status counts its sheets, in order, each
  // text one the status field was measured for; the end shows the outcome.
  void theStatusCountsTheSheetsMarked() {
    constexpr int kSheets = 6;
    std::vector<std::string> names;
    for (int i = 0; i < kSheets; ++i) {
      names.push_back("s" + std::to_string(i) + ".txt");
      Write(names.back(), SheetText(i % 2 == 0 ? "BCA" : "DAB"));
    }
    QStringList statuses;
    QObject::connect(wired_->window.Edit(field::提示编辑框), &QLineEdit::textChanged,
                     [&statuses](const QString& text) { statuses << text; });
    QStringList paths;
    for (const std::string& name : names) paths << PathOf(name);
    wired_->runner.QueueFiles(paths);
    QTest::mouseClick(wired_->window.Button(control::核对答案), Qt::LeftButton);
    QTRY_COMPARE(Status(), MarkedStatus());
    QTRY_COMPARE(RunningTaskCount(), 0);

    QStringList counted;
    for (const QString& status : statuses) {
      if (status.startsWith(Q("批阅"))) counted << status;
    }
    QStringList expected;
    for (int k = 1; k <= kSheets; ++k) {
      expected << Q(GbkToUtf8(MarkingProgressStatus(k, kSheets)));
    }
    QVERIFY2(!counted.isEmpty(), qPrintable(statuses.join(QLatin1Char('|'))));
    // Each count is one of the run's, later than the one before.
    qsizetype at = -1;
    for (const QString& status : counted) {
      const qsizetype k = expected.indexOf(status);
      QVERIFY2(k > at, qPrintable(statuses.join(QLatin1Char('|'))));
      at = k;
    }
    QCOMPARE(statuses.last(), Q(GbkToUtf8(MarkedStatus())));
  }

  void aSecondClassReplacesOurFilesAndGoesBesideAForeignOne() {
    Write("a.txt", SheetText("BCA"));
    Write("b.txt", SheetText("BAB"));
    MarkSheets({"a.txt", "b.txt"});
    QCOMPARE(Status(), MarkedStatus());
    QVERIFY(Read("成绩.csv").contains("a.txt"));
    const QByteArray first_report = Read("班级报告.html");

    Write("e.txt", SheetText("BCB"));
    Write("f.txt", SheetText("DAB"));
    MarkSheets({"e.txt", "f.txt"});
    QCOMPARE(Status(), MarkedStatus());
    const QByteArray summary = Read("成绩.csv");
    QVERIFY(summary.contains("f.txt"));
    QVERIFY(!summary.contains("a.txt"));
    QVERIFY(Read("班级报告.html") != first_report);
    QVERIFY(Read("班级报告.html").contains("</html>"));
    QTRY_COMPARE(wired_->runner.opened().size(), size_t{2});

    // The teacher's own analysis took a name meanwhile: the next class's
    // three files go beside it under one suffix, and the text area says so.
    Write("题目分析.csv", "题目,备注\r\n1,太难\r\n");
    const QByteArray foreign = Read("题目分析.csv");
    Write("g.txt", SheetText("BCA"));
    Write("h.txt", SheetText("DAB"));
    Write("i.txt", SheetText("BCA"));
    MarkSheets({"g.txt", "h.txt", "i.txt"});
    QCOMPARE(Status(), MarkedStatus());
    QCOMPARE(Read("题目分析.csv"), foreign);
    QCOMPARE(Read("成绩.csv"), summary);
    QVERIFY(Read("成绩(1).csv").contains("i.txt"));
    QVERIFY(Read("题目分析(1).csv").contains("一周有几天"));
    QVERIFY(Read("班级报告(1).html").contains("</html>"));
    const QString area = Area();
    QVERIFY2(
        area.contains(Q("题目分析.csv:同名文件不是本程序生成的,未覆盖,改为写入:题目分析(1).csv")),
        qPrintable(area));
    QVERIFY2(area.contains(Q("已写入:成绩(1).csv 题目分析(1).csv 班级报告(1).html")),
             qPrintable(area));
    QVERIFY2(area.contains(Q("习题份数: 3")), qPrintable(area));
    QTRY_COMPARE(wired_->runner.opened().size(), size_t{3});
    QCOMPARE(wired_->runner.opened()[2], QUrl::fromLocalFile(PathOf("班级报告(1).html")));
    // Every sheet of the classes was marked; nothing else is in the folder.
    QStringList names = QDir(dir_->path()).entryList(QDir::Files);
    names.sort();
    QStringList expected = {Q("已批阅a.txt"),    Q("已批阅b.txt"), Q("已批阅e.txt"),
                            Q("已批阅f.txt"),    Q("已批阅g.txt"), Q("已批阅h.txt"),
                            Q("已批阅i.txt"),    Q("成绩.csv"),    Q("班级报告.html"),
                            Q("题目分析.csv"),   Q("成绩(1).csv"), Q("班级报告(1).html"),
                            Q("题目分析(1).csv")};
    expected.sort();
    QCOMPARE(names, expected);
  }

  // With the sheet records on, the class is the folder: a second batch of
  // sheets marked into it joins the first in the class files.
  void aSecondBatchJoinsTheClassOfItsFolder() {
    QTemporaryDir data;
    QVERIFY(data.isValid());
    qunsetenv("XITI_NO_RECORDS");
    qputenv("XITI_DATA_DIR", data.path().toUtf8());
    Write("a.txt", SheetText("BCA"));
    Write("b.txt", SheetText("BAB"));
    MarkSheets({"a.txt", "b.txt"});
    Write("e.txt", SheetText("BCB"));
    Write("f.txt", SheetText("DAB"));
    MarkSheets({"e.txt", "f.txt"});
    qputenv("XITI_NO_RECORDS", "1");
    qunsetenv("XITI_DATA_DIR");
    QCOMPARE(Status(), MarkedStatus());
    const QByteArray summary = Read("成绩.csv");
    for (const char* name : {"已批阅a.txt", "已批阅b.txt", "e.txt", "f.txt"}) {
      QVERIFY2(summary.contains(name), name);  // the summary is UTF-8
    }
    const QString area = Area();
    QVERIFY2(area.contains(Q("习题份数: 4")), qPrintable(area));
  }

  void aClassOfWhichNoSheetCouldBeJudgedKeepsTheEarlierFiles() {
    Write("a.txt", SheetText("BCA"));
    Write("b.txt", SheetText("BAB"));
    MarkSheets({"a.txt", "b.txt"});
    const QByteArray summary = Read("成绩.csv");
    QTRY_COMPARE(wired_->runner.opened().size(), size_t{1});
    Write("x.txt", "not a sheet\r\n");
    Write("y.txt", "1:谁也不知道?(A)\r\nA:1  B:2  C:3  D:4  \r\n");
    MarkSheets({"x.txt", "y.txt"});
    QCOMPARE(Status(), MarkFailedStatus());
    QCOMPARE(Read("成绩.csv"), summary);
    QVERIFY2(Area().contains(Q("x.txt:无法识别题目,题目序号:1,未批阅")), qPrintable(Area()));
    QVERIFY2(Area().contains(Q("y.txt:无法识别答案,题目序号:1,未批阅")), qPrintable(Area()));
    QVERIFY2(Area().contains(Q("习题份数: 0")), qPrintable(Area()));
    QVERIFY2(!Area().contains(Q("已写入")), qPrintable(Area()));
    QCOMPARE(wired_->runner.opened().size(), size_t{1});
    QCOMPARE(Read("x.txt"), QByteArray("not a sheet\r\n"));
  }

  void sheetsMarkedBeforeAreMarkedAgainOnlyOnYes_data() {
    QTest::addColumn<bool>("several");
    QTest::addColumn<int>("button");
    QTest::newRow("one sheet, yes") << false << kButtonYes;
    QTest::newRow("one sheet, no") << false << kButtonNo;
    QTest::newRow("one sheet, cancel") << false << kButtonCancel;
    QTest::newRow("several, yes") << true << kButtonYes;
    QTest::newRow("several, no") << true << kButtonNo;
    QTest::newRow("several, cancel") << true << kButtonCancel;
  }

  void sheetsMarkedBeforeAreMarkedAgainOnlyOnYes() {
    QFETCH(bool, several);
    QFETCH(int, button);
    Write("a.txt", SheetText("BBA"));
    Write("b.txt", SheetText("BCA"));
    MarkSheets({"a.txt", "b.txt"});
    const QByteArray a_before = Read("已批阅a.txt");
    const QByteArray b_before = Read("已批阅b.txt");
    QCOMPARE(a_before,
             QByteArray(G("你的答案:2:B,\r\n正确答案:2:C,\r\n" + SheetText("BBA")).c_str()));
    // The key of question 2 was wrong: 11 is right.
    ReplaceBank(std::make_shared<const BankSnapshot>(G(kFixedBank)));
    Write("c.txt", SheetText("BBA"));
    const Text status_before = Status();
    const QString area_before = Area();

    const size_t from = wired_->runner.requests().size();
    wired_->runner.QueueButton(button);
    if (several) {
      MarkSheets({"已批阅a.txt", "已批阅b.txt", "c.txt"});
    } else {
      MarkSheets({"已批阅a.txt"});
    }
    // One question, whatever the number of sheets marked before.
    const std::vector<FakeDialogRunner::Request> boxes = BoxesSince(from);
    QCOMPARE(boxes.size(), size_t{1});
    QCOMPARE(boxes[0].style, kStyleYesNoCancelQuestion);
    QVERIFY2(boxes[0].text.contains(Q("重新批阅")), qPrintable(boxes[0].text));
    if (several) QVERIFY2(boxes[0].text.contains(Q("有2份")), qPrintable(boxes[0].text));

    if (button == kButtonYes) {
      // The new report replaces the old one; every other byte and the name
      // are kept.
      QCOMPARE(Read("已批阅a.txt"),
               QByteArray(G("你的答案全部正确！\r\n" + SheetText("BBA")).c_str()));
      if (several) {
        QCOMPARE(Read("已批阅b.txt"),
                 QByteArray(G("你的答案:2:C,\r\n正确答案:2:B,\r\n" + SheetText("BCA")).c_str()));
        QVERIFY(Exists("已批阅c.txt"));
        QCOMPARE(Status(), MarkedStatus());
        QVERIFY2(Area().contains(Q("习题份数: 3")), qPrintable(Area()));
      } else {
        QCOMPARE(Status(), MarkedStatus());
        QCOMPARE(Area(), Q("你的答案全部正确！\n已重新批阅,文件名不变:已批阅a.txt\n"));
      }
      QVERIFY(!Exists("已批阅已批阅a.txt"));
      return;
    }
    // No and Cancel: the sheets marked before stay as they were.
    QCOMPARE(Read("已批阅a.txt"), a_before);
    QCOMPARE(Read("已批阅b.txt"), b_before);
    QVERIFY(!Exists("已批阅已批阅a.txt"));
    if (button == kButtonCancel) {
      // Nothing is marked and the fields keep what they showed.
      QVERIFY(Exists("c.txt"));
      QVERIFY(!Exists("已批阅c.txt"));
      QCOMPARE(Status(), status_before);
      QCOMPARE(Area(), area_before);
      return;
    }
    // No: the text area says plainly that they were left as they are; the
    // sheet not marked before is marked.
    const QString left_a = Q("已批阅a.txt:已批阅过,未重新批阅,文件未改动\n");
    QVERIFY2(!Area().contains(Q("无法识别")), qPrintable(Area()));
    if (several) {
      QVERIFY(Exists("已批阅c.txt"));
      QCOMPARE(Status(), MarkedStatus());
      QVERIFY2(Area().startsWith(left_a + Q("已批阅b.txt:已批阅过,未重新批阅,文件未改动\n")),
               qPrintable(Area()));
      QVERIFY2(Area().endsWith(Q("已改名为:已批阅c.txt\n")), qPrintable(Area()));
    } else {
      QCOMPARE(Status(), LeftAsMarkedStatus());
      QCOMPARE(Area(), left_a);
    }
  }
};

}  // namespace xiti

QTEST_MAIN(xiti::ClassMarkingWindowTest)
#include "class_marking_window_test.moc"
