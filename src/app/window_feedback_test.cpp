// SPDX-License-Identifier: Apache-2.0
// The window as a teacher meets it, with the real dialogs in Chinese: where
// the file dialogs open, their titles, buttons and filter, what the window
// shows after marking and generation and while an update runs, the first
// focus, and the tooltips of the clipped fields.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "app/dialog_runner.h"
#include "app/launchers.h"
#include "app/main_window.h"
#include "app/qt_connection_host.h"
#include "app/qt_desktop.h"
#include "app/qt_fields.h"
#include "app/qt_text.h"
#include "app/tasks.h"
#include "app/translations.h"
#include "bank/bank.h"
#include "feedback/outcome_texts.h"
#include "feedback/window_controls.h"
#include "test_http_server.h"
#include "test_support.h"
#include "toolkit/codec.h"
#include "update/update.h"

namespace xiti {

using testing::G;
using testing::Hold;
using testing::HttpResponse;
using testing::ScriptedServer;
using testing::Send;

namespace {

QString Q(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

constexpr std::string_view kBank = "一加一等于几?//2//3//4//5\r\n一年有几个月?//12//10//11//13\r\n";

QFileDialog* OpenFileDialog() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) return d;
  }
  return nullptr;
}

QMessageBox* OpenMessageBox() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* m = qobject_cast<QMessageBox*>(w); m && m->isVisible()) return m;
  }
  return nullptr;
}

// The names the dialog's file list shows.
QStringList ListedNames(QFileDialog* dialog) {
  QStringList names;
  auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
  if (!list || !list->model()) return names;
  const QModelIndex root = list->rootIndex();
  for (int r = 0; r < list->model()->rowCount(root); ++r) {
    names << list->model()->index(r, 0, root).data().toString();
  }
  return names;
}

// A file or folder that nobody may change while this lives: immutable for
// the superuser, who writes through any permission, else read-only. why is
// the system's word for the refusal.
class Unwritable {
 public:
  explicit Unwritable(const QString& path) : path_(path.toStdString()) {
    struct stat st {};
    if (stat(path_.c_str(), &st) != 0) return;
    mode_ = st.st_mode & 07777;
    if (geteuid() != 0) {
      done_ = chmod(path_.c_str(), S_ISDIR(st.st_mode) ? 0555 : 0444) == 0;
      why = strerror(EACCES);
      return;
    }
    const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    int flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_IMMUTABLE_FL;
      done_ = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    immutable_ = true;
    why = strerror(EPERM);
  }
  ~Unwritable() {
    if (!done_) return;
    if (!immutable_) {
      chmod(path_.c_str(), mode_);
      return;
    }
    const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_IMMUTABLE_FL;
      ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    if (fd >= 0) close(fd);
  }
  Unwritable(const Unwritable&) = delete;
  Unwritable& operator=(const Unwritable&) = delete;

  bool done() const { return done_; }
  std::string why;

 private:
  std::string path_;
  mode_t mode_ = 0;
  bool immutable_ = false;
  bool done_ = false;
};

bool SameFolder(const QString& a, const QString& b) {
  return QDir(a).canonicalPath() == QDir(b).canonicalPath();
}

// The real dialogs; only files handed to the desktop are recorded instead of
// launching a program.
class RecordingShellDialogs : public QtDialogRunner {
 public:
  using QtDialogRunner::QtDialogRunner;
  void OpenUrl(const QUrl& url) override { opened.push_back(url); }
  std::vector<QUrl> opened;
};

}  // namespace

class WindowFeedbackTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> start_;
  std::unique_ptr<QTemporaryDir> other_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<QtFields> fields_;
  std::unique_ptr<RecordingShellDialogs> dialogs_;
  std::unique_ptr<QtDesktop> desktop_;
  std::unique_ptr<QtConnectionHost> host_;

  void Click(std::string_view button) {
    QPushButton* b = window_->Button(button);
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
  }
  Text Field(std::string_view name) { return fields_->GetFieldText(name); }
  static void Write(const QString& path, const Text& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }
  // Types path into the dialog's name box and presses its Open button.
  static void Choose(QFileDialog* dialog, const QString& path) {
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    name->setText(path);
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QVERIFY(buttons);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
  }
  // Whether the text area shows the start of its last line with text, and
  // the text's end unless that line is longer than the area.
  bool ShowsLastLineFromItsStart() const {
    QPlainTextEdit* area = window_->SampleBox();
    QTextBlock line = area->document()->lastBlock();
    while (line.isValid() && line.text().trimmed().isEmpty()) line = line.previous();
    if (!line.isValid()) return false;
    const QRect shown = area->viewport()->rect();
    const QRect start = area->cursorRect(QTextCursor(line));
    if (!shown.contains(start)) return false;
    QTextCursor end(area->document());
    end.movePosition(QTextCursor::End);
    if (shown.contains(area->cursorRect(end))) return true;
    // Longer than the area: its first row is the first one shown.
    return area->cursorForPosition(QPoint(1, 1)).block() == line;
  }
  // Closes what tasks left open; true once no task runs.
  static bool SettleTasks() {
    if (QFileDialog* d = OpenFileDialog()) d->reject();
    if (QMessageBox* m = OpenMessageBox()) m->accept();
    return RunningTaskCount() == 0;
  }

 private slots:
  void initTestCase() {
    QVERIFY(InstallChineseQtTranslations());
    // The sheets marked here are written by hand, as a pupil's sheet from
    // another computer would be: no record of them is looked for.
    qputenv("XITI_NO_RECORDS", "1");
  }
  void cleanupTestCase() { qunsetenv("XITI_NO_RECORDS"); }

  void init() {
    start_ = std::make_unique<QTemporaryDir>();
    other_ = std::make_unique<QTemporaryDir>();
    QVERIFY(start_->isValid() && other_->isValid());
    QVERIFY(QDir::setCurrent(start_->path()));
    ReplaceBank(nullptr);
    window_ = std::make_unique<MainWindow>();
    fields_ = std::make_unique<QtFields>(*window_);
    dialogs_ = std::make_unique<RecordingShellDialogs>(window_.get());
    desktop_ = std::make_unique<QtDesktop>(*dialogs_);
    host_ = std::make_unique<QtConnectionHost>();
    ConnectOperations(*window_, *fields_, *desktop_, *host_);
    window_->show();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  }

  void cleanup() {
    QTRY_VERIFY_WITH_TIMEOUT(SettleTasks(), 20000);
    FinishUpdate();
    host_.reset();
    desktop_.reset();
    dialogs_.reset();
    fields_.reset();
    window_.reset();
    ReplaceBank(nullptr);
    start_.reset();
    other_.reset();
  }

  void dialogsOpenInTheCurrentFolderAndSpeakChinese() {
    Write(other_->filePath("bank.txt"), G(kBank));
    Write(other_->filePath("README"), G("no dot in this name"));
    Write(other_->filePath("bank.gift"), G("::q1:: 1+1=? {=2 ~3}\n"));

    // No bank yet: marking imports one first, from the folder it starts in.
    Click(control::核对答案);
    QFileDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = OpenFileDialog()));
    QCOMPARE(dialog->windowTitle(), Q("导入题库"));
    QVERIFY(SameFolder(dialog->directory().path(), start_->path()));
    auto* look_in = dialog->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
    QVERIFY(look_in);
    QVERIFY(SameFolder(look_in->currentText(), start_->path()));
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QVERIFY(buttons);
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), Q("取消"));
    QCOMPARE(buttons->button(QDialogButtonBox::Open)->text(), Q("打开(&O)"));

    // Text files first, then every bank format; the all-files filter keeps
    // its text and lists a name without a dot.
    const QStringList filters = {Q("文本文件(*.txt)"), Q("题库(*.txt *.csv *.gift *.aiken)"),
                                 Q("所有文件(*.*)")};
    QCOMPARE(dialog->nameFilters(), filters);
    dialog->setDirectory(other_->path());
    QTRY_VERIFY(ListedNames(dialog).contains(QStringLiteral("bank.txt")));
    QVERIFY(!ListedNames(dialog).contains(QStringLiteral("README")));
    QVERIFY(!ListedNames(dialog).contains(QStringLiteral("bank.gift")));
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QVERIFY(types);
    types->setFocus();
    QTest::keyClick(types, Qt::Key_Down);  // as a person picks the second filter
    QCOMPARE(types->currentText(), filters[1]);
    QCOMPARE(dialog->selectedNameFilter(), filters[1]);
    QTRY_VERIFY(ListedNames(dialog).contains(QStringLiteral("bank.gift")));
    QVERIFY(!ListedNames(dialog).contains(QStringLiteral("README")));
    QTest::keyClick(types, Qt::Key_Down);
    QCOMPARE(types->currentText(), filters[2]);
    QCOMPARE(dialog->selectedNameFilter(), filters[2]);
    QTRY_VERIFY(ListedNames(dialog).contains(QStringLiteral("README")));
    QVERIFY(ListedNames(dialog).contains(QStringLiteral("bank.txt")));

    // Choosing the bank in the other folder makes that folder current...
    Choose(dialog, other_->filePath("bank.txt"));
    QTRY_COMPARE(Field(field::提示编辑框), "可生成习题"_gbk);
    QTRY_COMPARE(RunningTaskCount(), 0);
    QVERIFY(SameFolder(QDir::currentPath(), other_->path()));

    // ...and the next dialog opens there, titled for marking.
    Click(control::核对答案);
    QTRY_VERIFY((dialog = OpenFileDialog()));
    QCOMPARE(dialog->windowTitle(), Q("选择要批阅的习题"));
    QVERIFY(SameFolder(dialog->directory().path(), other_->path()));
    QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(), Q("读入习题"));
    // Answers typed into a table are among what marking reads.
    QCOMPARE(dialog->nameFilters(),
             QStringList({Q("文本文件(*.txt)"), Q("答案(*.csv)"), Q("所有文件(*.*)")}));
    dialog->reject();
    QTRY_COMPARE(RunningTaskCount(), 0);

    for (std::string_view tool : {control::删除文本重复, control::取出文本重复}) {
      Click(tool);
      QTRY_VERIFY((dialog = OpenFileDialog()));
      QCOMPARE(dialog->windowTitle(), Q("选择要处理的文本文件"));
      QCOMPARE(dialog->nameFilters(), QStringList({Q("文本文件(*.txt)"), Q("所有文件(*.*)")}));
      QVERIFY(SameFolder(dialog->directory().path(), other_->path()));
      dialog->reject();
      QTRY_COMPARE(RunningTaskCount(), 0);
    }
  }

  void markingAndGenerationAnswerInTheWindow() {
    ReplaceBank(std::make_shared<const BankSnapshot>(G(kBank)));
    Click(control::生成习题);
    QTRY_COMPARE(Field(field::提示编辑框), "生成完毕1"_gbk);
    QTRY_COMPARE(RunningTaskCount(), 0);
    const Text folder = Concat(Utf8ToGbk(QDir::currentPath().toStdString()), "/");
    QCOMPARE(Field(field::样本编辑框),
             Concat(GeneratedSheetsText(1, folder),
                    PrintableSheetsLine({Concat(folder, PrintableSheetsFileName()),
                                         PrintableFileStatus::kWritten})));
    QVERIFY(window_->SampleBox()->toPlainText().contains(QDir::currentPath()));
    QTRY_COMPARE(dialogs_->opened.size(), size_t{1});

    Write(start_->filePath("卷.txt"), G("1:一加一等于几?(B)\r\nA:3  B:2  C:4  D:5  \r\n"
                                        "2:一年有几个月?(A)\r\nA:10  B:11  C:12  D:13  \r\n"));
    Click(control::核对答案);
    QFileDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = OpenFileDialog()));
    Choose(dialog, start_->filePath("卷.txt"));
    QTRY_COMPARE(Field(field::提示编辑框), "已批阅"_gbk);
    QTRY_COMPARE(Field(field::样本编辑框),
                 G("你的答案:2:A,\r\n正确答案:2:C,\r\n已改名为:已批阅卷.txt\r\n"));
    QVERIFY(QFile::exists(start_->filePath("已批阅卷.txt")));
    QTRY_COMPARE(window_->cursor().shape(), Qt::ArrowCursor);
  }

  // A sheet that cannot be changed, or one in a folder that cannot be
  // written: the text area names the sheet and says why, the file stays.
  void aSheetThatCannotBeWrittenSaysWhy() {
    ReplaceBank(std::make_shared<const BankSnapshot>(G(kBank)));
    const Text sheet = G("1:一加一等于几?(B)\r\nA:3  B:2  C:4  D:5  \r\n");
    for (const bool folder : {true, false}) {
      const QString path = other_->filePath(Q("卷.txt"));
      Write(path, sheet);
      std::optional<Unwritable> locked;
      locked.emplace(folder ? other_->path() : path);
      if (!locked->done()) QSKIP("this file system cannot make a file unwritable");
      fields_->SetFieldText(field::样本编辑框, "");
      Click(control::核对答案);
      QFileDialog* dialog = nullptr;
      QTRY_VERIFY((dialog = OpenFileDialog()));
      Choose(dialog, path);
      QTRY_COMPARE(Field(field::提示编辑框), "批阅未完成"_gbk);
      QTRY_COMPARE(RunningTaskCount(), 0);
      const QString area = QStringFromGbk(Field(field::样本编辑框));
      QVERIFY2(area.contains(Q("卷.txt:")), qPrintable(area));
      QVERIFY2(area.contains(Q("：") + Q(locked->why)), qPrintable(area));
      locked.reset();
      QFile read(path);
      QVERIFY(read.open(QIODevice::ReadOnly));
      QCOMPARE(read.readAll(), QByteArray(sheet.data(), static_cast<qsizetype>(sheet.size())));
      QVERIFY(!QFile::exists(other_->filePath(Q("已批阅卷.txt"))));
    }
  }

  // A task's dialog belongs to the window and stays in front of it, yet
  // blocks nothing: the window takes other clicks, and a second click of
  // the busy button opens no second dialog and says why.
  void aTaskDialogIsTheWindowsAndInFront() {
    ReplaceBank(std::make_shared<const BankSnapshot>(G(kBank)));
    Click(control::核对答案);
    QFileDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = OpenFileDialog()));
    QCOMPARE(dialog->parentWidget(), window_.get());
    QVERIFY(dialog->isWindow());
    QCOMPARE(dialog->windowModality(), Qt::NonModal);
    Click(control::核对答案);
    QCOMPARE(Field(field::提示编辑框), "批阅尚未结束"_gbk);
    int open_dialogs = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<QFileDialog*>(w) && w->isVisible()) ++open_dialogs;
    }
    QCOMPARE(open_dialogs, 1);
    const QString labels = window_->Edit(field::题标编辑框)->text();
    Click(control::样式2);
    QVERIFY(window_->Edit(field::题标编辑框)->text() != labels);
    dialog->reject();
    QTRY_COMPARE(RunningTaskCount(), 0);
  }

  void severalSheetsAreNotOpenedOneByOne() {
    ReplaceBank(std::make_shared<const BankSnapshot>(G(kBank)));
    window_->Edit(field::生成数编辑框)->setText(QStringLiteral("5"));
    Click(control::生成习题);
    QTRY_COMPARE(Field(field::提示编辑框), "生成完毕5"_gbk);
    QTRY_COMPARE(RunningTaskCount(), 0);
    QVERIFY(QFile::exists(start_->filePath(Q("打乱的习题[5].txt"))));
    QVERIFY(Field(field::样本编辑框).starts_with(G("已生成5份习题")));
    QVERIFY(dialogs_->opened.empty());
    // The printable page the text area names still opens on a double-click.
    QVERIFY(ShowsLastLineFromItsStart());
    // A picture to look at, when asked for.
    if (const QString shots = qEnvironmentVariable("XITI_WINDOW_SHOTS"); !shots.isEmpty()) {
      QVERIFY(window_->grab().save(shots + QStringLiteral("/window-after-generating-5.png")));
    }
  }

  // Bad, then good: nothing of the bad bank stays in the text area.
  void aGoodImportReplacesWhatABadOneLeft() {
    Write(start_->filePath("bad.txt"), G("一加一等于几?//2//3\r\n"));
    Write(start_->filePath("bank.txt"), G(kBank));
    for (const char* name : {"bad.txt", "bank.txt"}) {
      // The import's dialog is modal on the window thread: answered from
      // the event loop it runs, once it shows.
      const QString path = start_->filePath(Q(name));
      QTimer chooser;
      QObject::connect(&chooser, &QTimer::timeout, [&] {
        if (QFileDialog* dialog = OpenFileDialog()) {
          chooser.stop();
          Choose(dialog, path);
        }
      });
      chooser.start(10);
      Click(control::导入题库);
      QVERIFY(!chooser.isActive());
    }
    QCOMPARE(Field(field::提示编辑框), "可生成习题"_gbk);
    QCOMPARE(Field(field::样本编辑框), G("已导入题库:bank.txt,题数:2\r\n"));
  }

  // After each write the text area shows its last line; one longer than the
  // area shows from its start.
  void theTextAreaShowsItsLastLine() {
    const std::string long_line = "可打印的习题(双击此行打开):/" + std::string(300, 'x') + ".html";
    const struct {
      const char* name;
      std::vector<std::string> appended;  // after the text set first
    } cases[] = {
        {"short lines", {"第一行\r\n第二行\r\n第三行\r\n第四行\r\n第五行\r\n"}},
        {"long last line", {"已生成2份习题\r\n", "/tmp/\r\n", long_line + "\r\n"}},
        {"long line set", {}},
        {"blank lines after", {"一\r\n二\r\n三\r\n四\r\n", "\r\n\r\n\r\n\r\n"}},
    };
    for (const auto& c : cases) {
      const bool set_only = c.appended.empty();
      fields_->SetFieldText(field::样本编辑框, set_only ? G("第一行\r\n" + long_line) : "");
      for (const std::string& text : c.appended) {
        fields_->AppendFieldText(field::样本编辑框, {G(text)});
      }
      QVERIFY2(ShowsLastLineFromItsStart(), c.name);
    }
  }

  void aSlowUpdateShowsItsProgress() {
    QTemporaryDir home;
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Desktop")));
    const QByteArray old_home = qgetenv("HOME");
    auto restore_home = qScopeGuard([&] { qputenv("HOME", old_home); });
    qputenv("HOME", home.path().toUtf8());  // the package goes to its Desktop
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DESKTOP_DIR");
    ScriptedServer page_server;
    ScriptedServer package_server;
    const std::string link = package_server.Url("/d/pkg_v1.3.zip");
    page_server.Serve(
        {Hold(),
         Send(HttpResponse("200 OK", G("<ul><li><a href=\"http://elsewhere/\">[河北]"
                                       "互联港湾下载</a> <a href=\"") +
                                         link + G("\">下载</a></li><li>联通/网通</li></ul>")))});
    const std::string package(40000, 'p');
    const std::string response = HttpResponse("200 OK", package,
                                              "Content-Type: application/zip\r\nContent-Length: " +
                                                  std::to_string(package.size()) + "\r\n");
    package_server.Serve({Send(response.substr(0, 20000)), Hold(), Send(response.substr(20000))});
    qputenv("XITI_RELEASE_URL", QByteArray::fromStdString(page_server.Url("/soft/46461.html")));

    Click(control::下载更新);
    QCOMPARE(Field(field::提示编辑框), CheckingUpdateStatus());
    QTRY_COMPARE(window_->cursor().shape(), Qt::BusyCursor);
    QVERIFY(page_server.WaitForRequests(1));
    QCOMPARE(Field(field::提示编辑框), CheckingUpdateStatus());
    QVERIFY(window_->Button(control::下载更新)->isEnabled());

    // A second click starts nothing and says so.
    Click(control::下载更新);
    QVERIFY(Field(field::样本编辑框).ends_with(UpdateAlreadyRunningLine()));
    QCOMPARE(page_server.Requests().size(), size_t{1});

    page_server.Release();
    QTRY_VERIFY(Field(field::提示编辑框).starts_with("下载"_gbk));
    QCOMPARE(window_->cursor().shape(), Qt::BusyCursor);
    package_server.Release();
    QTRY_COMPARE(Field(field::MainWindow), "最新版本1.3压缩包下载完毕！"_gbk);
    QTRY_COMPARE(Field(field::提示编辑框), "未导入题库"_gbk);  // as before the click
    QTRY_COMPARE(window_->cursor().shape(), Qt::ArrowCursor);
    QTRY_COMPARE(dialogs_->opened.size(), size_t{1});
    qunsetenv("XITI_RELEASE_URL");
  }

  void messageBoxesSpeakChinese() {
    // An earlier update's success is not left in the caption.
    fields_->SetFieldText(field::MainWindow, "最新版本1.3压缩包下载完毕！"_gbk);
    // No page to read: the update tells so in a message box.
    qputenv("XITI_RELEASE_URL",
            QByteArray::fromStdString(
                "http://127.0.0.1:" + std::to_string(ScriptedServer::RefusedPort()) + "/"));
    Click(control::下载更新);
    QCOMPARE(Field(field::MainWindow), InitialFieldText(field::MainWindow));
    QMessageBox* box = nullptr;
    QTRY_VERIFY((box = OpenMessageBox()));
    QCOMPARE(box->button(QMessageBox::Ok)->text(), Q("确定"));
    box->accept();
    QTRY_COMPARE(RunningTaskCount(), 0);
    QTRY_COMPARE(Field(field::提示编辑框), "未导入题库"_gbk);
    qunsetenv("XITI_RELEASE_URL");
  }

  void theCloseBoxWorksWhileAnUpdateBoxIsOpen() {
    qputenv("XITI_RELEASE_URL",
            QByteArray::fromStdString(
                "http://127.0.0.1:" + std::to_string(ScriptedServer::RefusedPort()) + "/"));
    auto unset = qScopeGuard([] { qunsetenv("XITI_RELEASE_URL"); });
    Click(control::下载更新);
    QMessageBox* box = nullptr;
    QTRY_VERIFY((box = OpenMessageBox()));
    // No window is blocked, so the window system passes the close box's
    // click on to the main window.
    QCOMPARE(QGuiApplication::modalWindow(), nullptr);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(box->windowModality(), Qt::NonModal);
    QSignalSpy closed(window_.get(), &MainWindow::Closed);
    QVERIFY(window_->windowHandle());
    QVERIFY(window_->windowHandle()->close());
    QCOMPARE(closed.count(), 1);
    QVERIFY(!window_->isVisible());
  }

  void focusStartsInTheFirstEditableField() {
    QCOMPARE(QApplication::focusWidget(), window_->Edit(field::生成数编辑框));
  }

  // Every status text the window adds fits the status field whole; a
  // longer one shows its start.
  void statusTextsFitOrShowTheirStart() {
    QLineEdit* status = window_->Edit(field::提示编辑框);
    const int frame = status->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, status);
    const QMargins margins = status->textMargins();
    // Qt's line edit keeps 2 pixels free at either end of its text.
    const int room = status->width() - 2 * frame - margins.left() - margins.right() - 4;
    const QFontMetrics metrics(status->font());
    for (const Text& text : WidestAddedStatusTexts()) {
      const QString shown = QStringFromGbk(text);
      QVERIFY2(
          metrics.horizontalAdvance(shown) <= room,
          qPrintable(shown +
                     QStringLiteral(" %1 > %2").arg(metrics.horizontalAdvance(shown)).arg(room)));
    }
    fields_->SetFieldText(field::提示编辑框, "结果数:1713762000"_gbk);
    QCOMPARE(status->cursorPosition(), 0);
    // The first character stands at the field's left end.
    QCOMPARE(status->cursorPositionAt(QPoint(frame + margins.left() + 3, status->height() / 2)), 0);
  }

  // A count too wide for the status field shows its start there and is
  // also the text area's last line, whole.
  void aLongCountIsAlsoWrittenInTheTextArea() {
    constexpr int kLines = 100000;
    std::string lines;
    for (int i = 0; i < kLines; ++i) lines += "line" + std::to_string(i) + "\r\n";
    Write(other_->filePath("lines.txt"), Text(lines));
    const Text count = "结果数:100000"_gbk;
    QLineEdit* status = window_->Edit(field::提示编辑框);
    QVERIFY(QFontMetrics(status->font()).horizontalAdvance(QStringFromGbk(count)) >
            status->width());
    fields_->SetFieldText(field::样本编辑框, G("之前的一行"));

    Click(control::删除文本重复);
    QFileDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = OpenFileDialog()));
    Choose(dialog, other_->filePath("lines.txt"));
    QTRY_COMPARE(RunningTaskCount(), 0);
    QCOMPARE(Field(field::提示编辑框), count);
    QCOMPARE(status->cursorPosition(), 0);
    QCOMPARE(Field(field::样本编辑框), Concat(G("之前的一行\r\n"), count));
    QVERIFY(ShowsLastLineFromItsStart());

    // A status that fits adds nothing.
    Write(other_->filePath("short.txt"), G("a\r\nb\r\na\r\n"));
    Click(control::删除文本重复);
    QTRY_VERIFY((dialog = OpenFileDialog()));
    Choose(dialog, other_->filePath("short.txt"));
    QTRY_COMPARE(RunningTaskCount(), 0);
    QCOMPARE(Field(field::提示编辑框), "结果数:2"_gbk);
    QCOMPARE(Field(field::样本编辑框), Concat(G("之前的一行\r\n"), count));
  }

  void clippedTextsShowWhole() {
    QLineEdit* status = window_->Edit(field::提示编辑框);
    QCOMPARE(status->width(), 82);
    fields_->SetFieldText(field::提示编辑框, "结果数:1829422"_gbk);
    QVERIFY(status->toolTip().contains(Q("结果数:1829422")));

    // Four lines in a three-line area: the wheel and the keys reach them all,
    // and the tooltip holds the whole text.
    QPlainTextEdit* area = window_->SampleBox();
    QCOMPARE(area->size(), QSize(370, 50));
    fields_->SetFieldText(field::样本编辑框, "");
    fields_->AppendFieldText(field::样本编辑框, {G("第一行\r\n第二行\r\n第三行\r\n第四行<b>")});
    QScrollBar* bar = area->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());  // the caret's end is in view
    QWheelEvent up(QPointF(10, 10), area->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area->viewport(), &up);
    QCOMPARE(bar->value(), 0);
    QTest::mouseClick(area->viewport(), Qt::LeftButton);
    QTest::keyClick(area, Qt::Key_PageDown);
    QCOMPARE(bar->value(), bar->maximum());
    QTest::keyClick(area, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(bar->value(), 0);
    QVERIFY(area->toolTip().contains(Q("第一行")));
    QVERIFY(area->toolTip().contains(Q("第四行&lt;b&gt;")));
  }
};

}  // namespace xiti

QTEST_MAIN(xiti::WindowFeedbackTest)
#include "window_feedback_test.moc"
