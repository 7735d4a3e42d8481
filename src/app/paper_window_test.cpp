// SPDX-License-Identifier: Apache-2.0
// The paper route in the window: 生成习题 also writes the printable page of
// the run, which a double-click on its line in the text area opens; a file
// of answers typed from the printed sheets, chosen with 核对答案, marks the
// class exactly as the same answers written into the text sheets do.
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>
#include <map>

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
#include "records/sheet_records.h"
#include "test_support.h"
#include "toolkit/codec.h"

namespace xiti {

using testing::FakeDialogRunner;
using testing::G;

namespace {

// Each question's right option comes first in the bank.
constexpr std::string_view kBank =
    "一加一等于几?//2//3//4//5\r\n一年有几个月?//12//10//11//13\r\n一周有几天?//7//5//6//8\r\n"
    "水的化学式是?//H2O//CO2//O2//NaCl\r\n";

QString Q(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

class PaperWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<testing::WiredWindow> wired_;

  QString PathOf(std::string_view name) const { return dir_->filePath(Q(name)); }
  void WriteBytes(std::string_view name, const QByteArray& bytes) const {
    QFile f(PathOf(name));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  QByteArray Read(std::string_view name) const {
    QFile f(PathOf(name));
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.readAll();
  }
  Text Status() { return wired_->fields.GetFieldText(field::提示编辑框); }
  QString Area() {
    return Q(GbkToUtf8(wired_->fields.GetFieldText(field::样本编辑框)))
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  }
  QStringList Files() const {
    QStringList names = QDir(dir_->path()).entryList(QDir::Files);
    names.sort();
    return names;
  }

  // Generates count sheets of every question with a click of 生成习题 and
  // gives the codes the printable page shows, in sheet order.
  QStringList Generate(int count) {
    wired_->fields.SetFieldText(field::生成数编辑框, NumberToText(count));
    wired_->fields.SetFieldText(field::抽提数编辑框, "4");
    QTest::mouseClick(wired_->window.Button(control::生成习题), Qt::LeftButton);
    // The sheets are written on a task.
    if (!QTest::qWaitFor([] { return RunningTaskCount() == 0; }, 20000)) return {};
    const QString page = QString::fromUtf8(Read("可打印的习题.html"));
    QStringList codes;
    const QRegularExpression code(QStringLiteral("<div class=\"code\">([^<]+)</div>"));
    for (auto it = code.globalMatch(page); it.hasNext();) codes << it.next().captured(1);
    return codes;
  }

  // The answer codes of sheet n: for each question, as pattern says at its
  // place ('r' right, 'w' wrong, '-' blank), its label letter.
  QString AnswersFor(int n, const QString& pattern) {
    const QString sheet =
        Q(GbkToUtf8(Read("打乱的习题[" + std::to_string(n) + "].txt").toStdString()));
    const QStringList lines = sheet.split(QStringLiteral("\r\n"));
    std::map<QString, QString> right;
    for (const QString& line : Q(kBank).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
      const QStringList fields = line.split(QStringLiteral("//"));
      right[fields[0]] = fields[1];
    }
    QString answers;
    for (int q = 0; q < pattern.size(); ++q) {
      const QString question = lines[2 * q].section(u':', 1).chopped(2);
      const QStringList options = lines[2 * q + 1].split(QStringLiteral("  "), Qt::SkipEmptyParts);
      QString right_label, wrong_label;
      for (const QString& option : options) {
        const QString label = option.section(u':', 0, 0);
        if (option.section(u':', 1) == right[question]) {
          right_label = label;
        } else if (wrong_label.isEmpty()) {
          wrong_label = label;
        }
      }
      answers += pattern[q] == u'r' ? right_label : pattern[q] == u'w' ? wrong_label : "-";
    }
    return answers;
  }

  // Writes answers into sheet n between its wrappers, as a pupil would.
  void AnswerSheet(int n, const QString& answers) {
    const std::string name = "打乱的习题[" + std::to_string(n) + "].txt";
    QString sheet = Q(GbkToUtf8(Read(name).toStdString()));
    QStringList lines = sheet.split(QStringLiteral("\r\n"));
    for (int q = 0; q < answers.size(); ++q) {
      const QString code = answers[q] == u'-' ? QString() : QString(answers[q]);
      lines[2 * q].replace(QStringLiteral("()"), "(" + code + ")");
    }
    const Text gbk = Utf8ToGbk(lines.join(QStringLiteral("\r\n")).toStdString());
    WriteBytes(name, QByteArray(gbk.data(), static_cast<qsizetype>(gbk.size())));
  }

  // Chooses the named files in the dialog of one click of 核对答案 and waits
  // until the marking has ended.
  void Mark(const QStringList& names) {
    QStringList paths;
    for (const QString& name : names) paths << dir_->filePath(name);
    wired_->runner.QueueFiles(paths);
    const size_t asked = wired_->runner.requests().size();
    QTest::mouseClick(wired_->window.Button(control::核对答案), Qt::LeftButton);
    QTRY_VERIFY(wired_->runner.requests().size() > asked);
    QTRY_COMPARE(RunningTaskCount(), 0);
  }

  // Double-clicks line (0-based) of the text area, scrolled into view.
  void DoubleClickLine(int line) {
    QPlainTextEdit* box = wired_->window.SampleBox();
    const QTextCursor at(box->document()->findBlockByNumber(line));
    box->setTextCursor(at);
    box->ensureCursorVisible();
    QRect spot = box->cursorRect(at);
    spot.translate(4, 0);
    QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, spot.center());
  }

 private slots:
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

  void generationWritesThePrintablePageWhichADoubleClickOpens() {
    const QStringList codes = Generate(3);
    QCOMPARE(Status(), G("生成完毕3"));
    QCOMPARE(codes.size(), 3);
    QVERIFY(Read("可打印的习题.html").contains("1.____"));
    // The text as before, and one line more that names the page.
    const Text folder = Concat(Utf8ToGbk(dir_->path().toStdString()), "/");
    const Text page = Concat(folder, "可打印的习题.html"_gbk);
    QCOMPARE(
        wired_->fields.GetFieldText(field::样本编辑框),
        Concat(GeneratedSheetsText(3, folder), "可打印的习题(双击此行打开):"_gbk, page, "\r\n"));
    // Three sheets are not opened one by one; the page only when asked for.
    QCOMPARE(wired_->runner.opened().size(), size_t{0});

    DoubleClickLine(0);  // the count of sheets names no file
    DoubleClickLine(1);  // the folder is no file to open
    QCOMPARE(wired_->runner.opened().size(), size_t{0});
    DoubleClickLine(2);
    QTRY_COMPARE(wired_->runner.opened().size(), size_t{1});
    QCOMPARE(wired_->runner.opened().back(), QUrl::fromLocalFile(PathOf("可打印的习题.html")));

    // A page of the teacher's own under that name stays as it is, and the
    // line says so.
    const QByteArray own = "<html><body>my notes</body></html>\n";
    WriteBytes("可打印的习题.html", own);
    Generate(1);
    QCOMPARE(Read("可打印的习题.html"), own);
    QVERIFY2(Area().endsWith(Q("可打印的习题.html:同名文件不是本程序生成的,未覆盖\n")),
             qPrintable(Area()));
  }

  void typedAnswersMarkTheClassAsTheSameAnswersInTheSheets() {
    const QStringList codes = Generate(3);
    QCOMPARE(codes.size(), 3);
    const QStringList patterns = {"rrrr", "wrrw", "rw-r"};
    QStringList answers;
    for (int n = 1; n <= 3; ++n) answers << AnswersFor(n, patterns[n - 1]);
    // As a teacher types them: lower case, a blank as "_", with the
    // column names first.
    const QString csv =
        QStringLiteral("姓名,代码,答案\r\n张三,%1,%2\r\n李四,%3,%4\r\n王五,%5,%6\r\n")
            .arg(codes[0], answers[0].toLower(), codes[1], answers[1], codes[2],
                 QString(answers[2]).replace(u'-', u'_'));
    const QByteArray typed = csv.toUtf8();
    WriteBytes("答案.csv", typed);
    const QStringList before = Files();
    QCOMPARE(wired_->runner.opened().size(), size_t{0});  // several sheets: none opened
    const size_t opened = wired_->runner.opened().size();

    Mark({Q("答案.csv")});
    QVERIFY2(Status() == MarkedStatus(), qPrintable(Area()));
    // Only read: the answers file and the sheets are as they were.
    QCOMPARE(Read("答案.csv"), typed);
    QStringList now = before;
    now << Q("成绩.csv") << Q("班级报告.html") << Q("题目分析.csv");
    now.sort();
    QCOMPARE(Files(), now);
    for (const char* pupil : {"张三", "李四", "王五"}) {
      QVERIFY2(Read("成绩.csv").contains(pupil), pupil);
    }
    QVERIFY(IsOurClassOutput(ClassOutput::kItemStats, Read("题目分析.csv").toStdString()));
    QTRY_COMPARE(wired_->runner.opened().size(), opened + 1);
    QCOMPARE(wired_->runner.opened().back(), QUrl::fromLocalFile(PathOf("班级报告.html")));
    const QString typed_area = Area();
    QVERIFY2(typed_area.contains(Q("习题份数: 3")), qPrintable(typed_area));
    QVERIFY2(typed_area.contains(Q("已写入:成绩.csv 题目分析.csv 班级报告.html")),
             qPrintable(typed_area));
    const QByteArray typed_items = Read("题目分析.csv");

    // The same answers written into the sheets and marked as sheets.
    for (int n = 1; n <= 3; ++n) AnswerSheet(n, answers[n - 1]);
    Mark({Q("打乱的习题[1].txt"), Q("打乱的习题[2].txt"), Q("打乱的习题[3].txt")});
    QVERIFY2(Status() == MarkedStatus(), qPrintable(Area()));
    QCOMPARE(Area(), typed_area);
    QCOMPARE(Read("题目分析.csv"), typed_items);
  }

  // What a marking flags shows in the text area: two pupils handing in
  // copies of one sheet, a third with a report typed in front.
  void flaggedSheetsAreNamedInTheTextArea() {
    Generate(2);
    AnswerSheet(1, AnswersFor(1, QStringLiteral("rrww")));
    AnswerSheet(2, AnswersFor(2, QStringLiteral("rwrw")));
    const QByteArray first = Read("打乱的习题[1].txt");
    WriteBytes("li.txt", first);
    WriteBytes("zhang.txt", first);
    const Text head = G("你的答案全部正确！\r\n");
    WriteBytes("wang.txt", QByteArray(head.data(), static_cast<qsizetype>(head.size())) +
                               Read("打乱的习题[2].txt"));
    Mark({QStringLiteral("li.txt"), QStringLiteral("zhang.txt"), QStringLiteral("wang.txt")});
    const QString area = Area();
    QVERIFY2(area.contains(Q("标记:li.txt:雷同(与 zhang.txt 用同一份习题)\n")), qPrintable(area));
    QVERIFY2(area.contains(Q("标记:zhang.txt:雷同(与 li.txt 用同一份习题)\n")), qPrintable(area));
    QVERIFY2(area.contains(Q("标记:wang.txt:伪造的批阅结果\n")), qPrintable(area));
    // The typed head stays in front of the pupil's text, below our report.
    QVERIFY(Read("已批阅wang.txt").startsWith(QByteArray(G("你的答案:2:").c_str())));
    QVERIFY(Read("成绩.csv").contains(Q("雷同").toUtf8()));
  }

  void aRowThatCannotBeMarkedIsListedAndTheOthersGoOn() {
    const QStringList codes = Generate(2);
    QCOMPARE(codes.size(), 2);
    QString swapped = codes[0];
    std::swap(swapped[0], swapped[1]);
    if (swapped == codes[0]) std::swap(swapped[1], swapped[2]);
    const QString unknown = QString::fromStdString(SheetCode("ZZZZZZ", 7));
    const QString right = AnswersFor(1, "rrrr");
    const QString csv = QStringLiteral(
                            "张三,%1,%2\r\n赵六,%3,ABCD\r\n钱七,%4,ABCD\r\n孙八,%5,ABCDA\r\n"
                            "周九,%5,AB\r\n")
                            .arg(codes[0], right, swapped, unknown, codes[1]);
    // In GBK, as a spreadsheet of a Chinese desktop saves it.
    const Text gbk = Utf8ToGbk(csv.toStdString());
    const QByteArray typed(gbk.data(), static_cast<qsizetype>(gbk.size()));
    WriteBytes("class.CSV", typed);

    Mark({Q("class.CSV")});
    QCOMPARE(Status(), MarkFailedStatus());
    QCOMPARE(Read("class.CSV"), typed);
    const QString area = Area();
    for (const QString& line :
         {Q("class.CSV 第2行(赵六):习题代码\"") + swapped +
              Q("\"的校验字符不符(有字符输错,或相邻两个字符颠倒),未批阅"),
          Q("class.CSV 第3行(钱七):没有习题代码为\"") + unknown + Q("\"的出题记录,未批阅"),
          Q("class.CSV 第4行(孙八):输入了5个答案,习题只有4题,未批阅"),
          Q("class.CSV 第5行(周九):只输入了2个答案(共4题),其余按未答计")}) {
      QVERIFY2(area.contains(line + "\n"), qPrintable(line + "\n--\n" + area));
    }
    QVERIFY2(!area.contains(Q("张三")), qPrintable(area));
    // The two rows marked make the class.
    QVERIFY2(area.contains(Q("已写入:成绩.csv 题目分析.csv 班级报告.html")), qPrintable(area));
    QVERIFY(Read("成绩.csv").contains("张三"));
    QVERIFY(Read("成绩.csv").contains("周九"));

    // A spreadsheet of another layout is no file of typed answers: it is
    // marked as a sheet, which it is not, and stays as it was.
    WriteBytes("名单.csv", "姓名,班级\r\n张三,一班\r\n");
    Mark({Q("名单.csv")});
    QCOMPARE(Status(), G("无法识别题目"));
    QCOMPARE(Read("名单.csv"), QByteArray("姓名,班级\r\n张三,一班\r\n"));
  }
};

}  // namespace xiti

QTEST_MAIN(xiti::PaperWindowTest)
#include "paper_window_test.moc"
