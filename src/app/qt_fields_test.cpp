// SPDX-License-Identifier: Apache-2.0
// The window's fields as the core sees them: exact GBK texts, appending at
// the end, and calls from many threads at once.
#include "app/qt_fields.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>
#include <atomic>
#include <thread>

#include "app/main_window.h"
#include "toolkit/codec.h"

namespace xiti {

// Each test runs against a real MainWindow that is shown on screen, with a fresh window and a
// fresh QtFields made by init and dropped by cleanup.
class QtFieldsTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<QtFields> fields_;

 private slots:
  void init() {
    window_ = std::make_unique<MainWindow>();
    // QtFields is made before the window is shown, and its constructor records the default texts,
    // so every test starts from the defaults.
    fields_ = std::make_unique<QtFields>(*window_);
    window_->show();
    // Waiting until the window is on screen gives the text area a size and its scroll bar a range,
    // which appendScrollsToTheEnd depends on.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  void cleanup() {
    // QtFields holds a reference to the window, so it goes first.
    fields_.reset();
    window_.reset();
  }

  void initialTextsAreTheDefaults() {
    for (const FieldDefault& d : FieldDefaults()) {
      QCOMPARE(fields_->GetFieldText(d.name), InitialFieldText(d.name));
    }
    // The text area's default ends in CR LF although the widget holds only LF: the read gives back
    // the bytes kept at construction, not the widget text.
    QCOMPARE(fields_->GetFieldText(field::样本编辑框).substr(0, 4), "如果"_gbk);
    QVERIFY(fields_->GetFieldText(field::样本编辑框).ends_with("\r\n"));
  }

  void writtenTextsReadBackExactly_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QByteArray>("text");
    const QByteArray chinese = QByteArray::fromStdString("题库错误"_gbk);
    const QByteArray invalid("\x81\x20x\xff", 4);  // not GBK: shown as replacement marks
    for (std::string_view f :
         {field::提示编辑框, field::题标编辑框, field::样本编辑框, field::MainWindow}) {
      const std::string name(f);
      // The size is passed explicitly because a string_view need not end in a NUL; toStdString at
      // 251 turns the UTF-8 name back into the same bytes.
      const QString q = QString::fromUtf8(f.data(), static_cast<qsizetype>(f.size()));
      QTest::newRow((name + " chinese").c_str()) << q << chinese;
      QTest::newRow((name + " empty").c_str()) << q << QByteArray();
      QTest::newRow((name + " not gbk").c_str()) << q << invalid;
      // CR LF, a lone CR, a lone LF and CR LF again: the text area shows each as one LF, yet every
      // byte must come back.
      QTest::newRow((name + " line ends").c_str()) << q << QByteArray("a\r\nb\rc\n\r\n");
    }
  }

  void writtenTextsReadBackExactly() {
    QFETCH(QString, field);
    QFETCH(QByteArray, text);
    const std::string name = field.toStdString();
    fields_->SetFieldText(name, text.toStdString());
    // For the text area GetHere returns the kept bytes directly; for the other fields the widget
    // still shows what was recorded right after the write, so the kept bytes win over converting
    // the widget text.
    QCOMPARE(QByteArray::fromStdString(fields_->GetFieldText(name)), text);
  }

  void widgetsShowTheTexts() {
    fields_->SetFieldText(field::提示编辑框, "已导入默认"_gbk);
    QCOMPARE(window_->Edit(field::提示编辑框)->text(), QString::fromUtf8("已导入默认"));
    fields_->SetFieldText(field::MainWindow, "最新版本1.3压缩包下载完毕！"_gbk);
    QCOMPARE(window_->windowTitle(), QString::fromUtf8("最新版本1.3压缩包下载完毕！"));
    fields_->SetFieldText(field::样本编辑框, "一\r\n二\r\n"_gbk);
    QCOMPARE(window_->SampleBox()->toPlainText(), QString::fromUtf8("一\n二\n"));
  }

  void userEditsAreRead() {
    // After this write the widget cannot give the bytes back; once the user changes the text, the
    // widget no longer matches what was recorded, so its text is converted instead.
    fields_->SetFieldText(field::题标编辑框, "\x81\x20"_gbk);  // not showable exactly
    QLineEdit* edit = window_->Edit(field::题标编辑框);
    edit->clear();
    QInputMethodEvent typed;  // Chinese comes from an input method
    typed.setCommitString(QString::fromUtf8("甲:,乙:"));
    QApplication::sendEvent(edit, &typed);
    QCOMPARE(fields_->GetFieldText(field::题标编辑框), "甲:,乙:"_gbk);
    edit->clear();
    // An emptied field also differs from what was recorded, so it reads as empty, not as the old
    // bytes.
    QCOMPARE(fields_->GetFieldText(field::题标编辑框), "");
  }

  void unknownNamesAreIgnored() {
    // A button's name: the check at 281 shows that its label stays as it was.
    fields_->SetFieldText("导入题库", "x");
    fields_->SetFieldText("nothing", "x");
    QCOMPARE(fields_->GetFieldText("nothing"), "");
    QCOMPARE(window_->Button("导入题库")->text(), QString::fromUtf8("导入题库"));
  }

  void appendGoesToTheEndWhateverIsSelected() {
    QPlainTextEdit* box = window_->SampleBox();
    fields_->SetFieldText(field::样本编辑框, "first line\r\nsecond line\r\n");
    QTextCursor selection = box->textCursor();
    // Selects characters 2 to 8, so the append must ignore the user's selection.
    selection.setPosition(2);
    selection.setPosition(8, QTextCursor::KeepAnchor);
    box->setTextCursor(selection);
    QVERIFY(box->textCursor().hasSelection());

    // One piece is empty, and the CR LF is split across the third and fourth pieces: after_cr
    // drops the fourth piece's leading LF, so 296 shows a single break while the kept bytes hold
    // both.
    fields_->AppendFieldText(field::样本编辑框, {"题目"_gbk, "", "x\r", "\ny\r\n"});
    QCOMPARE(fields_->GetFieldText(field::样本编辑框),
             "first line\r\nsecond line\r\n题目x\r\ny\r\n"_gbk);
    QCOMPARE(box->toPlainText(), QString::fromUtf8("first line\nsecond line\n题目x\ny\n"));
    QVERIFY(!box->textCursor().hasSelection());
    // characterCount includes the final paragraph separator, so minus one is the position after
    // the last character.
    QCOMPARE(box->textCursor().position(), box->document()->characterCount() - 1);
  }

  void appendScrollsToTheEnd() {
    QPlainTextEdit* box = window_->SampleBox();
    fields_->SetFieldText(field::样本编辑框, "");
    for (int i = 0; i < 40; ++i) {
      // Forty lines are more than the box shows, so the bar gets a range.
      fields_->AppendFieldText(field::样本编辑框, {"line ", NumberToText(i), "\r\n"});
    }
    QScrollBar* bar = box->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
  }

  void appendToAOneLineField() {
    // On a one-line field an append reads the text, joins the pieces and writes the result: "/"
    // then "/" and "题" give "//题".
    fields_->SetFieldText(field::题库分隔符, "/");
    fields_->AppendFieldText(field::题库分隔符, {"/", "题"_gbk});
    QCOMPARE(fields_->GetFieldText(field::题库分隔符), "//题"_gbk);
  }

  void callsFromManyThreadsAreWholeSteps() {
    // Threads write and read whole texts and append lines while the window
    // thread keeps running its event loop.
    constexpr int kThreads = 4;
    // 4 threads by 150 rounds give 600 appended lines.
    constexpr int kRounds = 150;
    fields_->SetFieldText(field::样本编辑框, "");
    std::atomic<int> finished{0};
    std::atomic<int> torn{0};
    // Long texts, Chinese and ASCII, that differ in every byte.
    std::vector<Text> texts;
    for (int t = 0; t < kThreads; ++t) {
      Text s;
      // Odd threads repeat two ASCII letters 200 times and even threads repeat "题"; the thread
      // number at the end makes all four texts differ.
      for (int i = 0; i < 200; ++i) s += t % 2 ? Text(2, static_cast<char>('a' + t)) : "题"_gbk;
      texts.push_back(s + NumberToText(t));
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kRounds; ++i) {
          fields_->SetFieldText(field::题标编辑框, texts[t]);
          const Text seen = fields_->GetFieldText(field::题标编辑框);
          // Reading another thread's whole text is fine; only a text that matches none of them
          // counts as torn.
          if (std::find(texts.begin(), texts.end(), seen) == texts.end()) torn.fetch_add(1);
          fields_->AppendFieldText(field::样本编辑框,
                                   {"t", NumberToText(t), " ", NumberToText(i), "\r\n"});
        }
        finished.fetch_add(1);
      });
    }
    // This polling keeps the window thread's event loop running so the workers' calls get carried
    // out; joining first would block the window thread while the workers wait on it.
    QTRY_COMPARE_WITH_TIMEOUT(finished.load(), kThreads, 120000);
    for (std::thread& t : threads) t.join();
    QCOMPARE(torn.load(), 0);

    // Every line arrived whole, once, and each thread's lines in its order.
    const TextList lines = SplitText(fields_->GetFieldText(field::样本编辑框), "\r\n");
    QCOMPARE(static_cast<int>(lines.size()), kThreads * kRounds);
    std::vector<int> next(kThreads, 0);
    for (const Text& line : lines) {
      // substr(1) drops the leading "t", leaving the thread and round numbers.
      const TextList parts = SplitText(line.substr(1), " ");
      QCOMPARE(static_cast<int>(parts.size()), 2);
      const int t = TextToInt(parts[0]);
      // Each thread's rounds must appear in the order 0, 1, 2 and so on, with none missing.
      QCOMPARE(TextToInt(parts[1]), next[t]);
      ++next[t];
    }
    // One block per line plus the empty block after the last line break: 601.
    QCOMPARE(window_->SampleBox()->document()->blockCount(), kThreads * kRounds + 1);
  }
};

}  // namespace xiti

QTEST_MAIN(xiti::QtFieldsTest)
#include "qt_fields_test.moc"
