// SPDX-License-Identifier: Apache-2.0
// The real window under load, on the offscreen platform: the buttons are
// clicked round after round while the marking and duplicate-line tasks of
// earlier clicks still run and reach the window through its fields. Every
// sheet is marked once and every result file is there and right.
//
// Only the dialogs are stood in for: a person answering each one by its
// prompt.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/launchers.h"
#include "app/main_window.h"
#include "app/qt_connection_host.h"
#include "app/qt_fields.h"
#include "app/tasks.h"
#include "bank/bank.h"
#include "stress_material.h"
#include "test_support.h"
#include "toolkit/codec.h"

namespace xiti {
namespace {

using testing::G;
using testing::U;

// Answers each open-file dialog by its prompt: the next sheet for marking,
// the bank for the import, the line file for the duplicate tools.
class PromptDesktop : public Desktop {
 public:
  PromptDesktop(std::deque<Text> sheets, Text bank, Text lines, Text temp_folder)
      : sheets_(std::move(sheets)),
        bank_(std::move(bank)),
        lines_(std::move(lines)),
        temp_folder_(std::move(temp_folder)) {}

  std::optional<Text> ChooseFile(const Text& prompt) override {
    static const Text kSheetPrompt = "读入习题"_gbk;
    static const Text kBankPrompt = "生成,核对习题答案使用.取消为默认题库."_gbk;
    std::lock_guard<std::mutex> lock(mu_);
    if (prompt == kSheetPrompt) {
      if (sheets_.empty()) return std::nullopt;
      Text next = sheets_.front();
      sheets_.pop_front();
      ++sheets_chosen_;
      return next;
    }
    return prompt == kBankPrompt ? bank_ : lines_;
  }
  int ShowMessage(const Text&, int, const Text&) override {
    std::lock_guard<std::mutex> lock(mu_);
    ++messages_;
    return 0;
  }
  void ShellOpen(const Text&) override {}
  Clock& GetClock() override { return clock_; }
  Text SpecialFolder(Folder folder) override {
    return folder == Folder::kTemp ? temp_folder_ : Text();
  }

  int messages() {
    std::lock_guard<std::mutex> lock(mu_);
    return messages_;
  }
  int sheets_chosen() {
    std::lock_guard<std::mutex> lock(mu_);
    return sheets_chosen_;
  }

 private:
  std::mutex mu_;
  std::deque<Text> sheets_;
  const Text bank_;
  const Text lines_;
  const Text temp_folder_;
  FixedClock clock_{4242};
  int messages_ = 0;
  int sheets_chosen_ = 0;
};

constexpr int kRounds = 6;
constexpr int kMarkClicksPerRound = 4;

class QtStressTest : public testing::TempFolderTest {};

TEST_F(QtStressTest, ButtonsClickedWhileTasksRun) {
  int argc = 1;
  char name[] = "xiti_qt_stress_tests";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);

  ASSERT_EQ(mkdir(Path("sheets").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Path("temp").c_str(), 0755), 0);
  std::deque<Text> sheets;
  for (int i = 0; i < kRounds * kMarkClicksPerRound; ++i) {
    const std::string path = Path("sheets/s" + std::to_string(i) + ".txt");
    WriteFile(path, testing::MakeStressSheet(i).bytes);
    sheets.push_back(G(path));
  }
  WriteFile(Path("bank.txt"), testing::StressBank(5));
  const std::string lines = testing::StressLines(2000, 3);
  WriteFile(Path("lines.txt"), lines);
  ReplaceBank(std::make_shared<const BankSnapshot>(testing::StressBank(0)));

  MainWindow window;
  QtFields fields(window);
  QtConnectionHost host;
  PromptDesktop desktop(sheets, GbkPath("bank.txt"), GbkPath("lines.txt"), GbkPath("temp/"));
  ConnectOperations(window, fields, desktop, host);
  auto click = [&](std::string_view button) {
    QPushButton* b = window.Button(button);
    ASSERT_NE(b, nullptr) << std::string(button);
    b->click();
  };

  for (int round = 0; round < kRounds; ++round) {
    for (int k = 0; k < kMarkClicksPerRound; ++k) click(control::核对答案);
    click(control::删除文本重复);
    click(control::取出文本重复);
    // On the window thread, while the tasks wait on it for their fields.
    click(control::导入题库);
    click(control::样本按钮);
    click(control::核对检查按钮);
    app.processEvents();
  }
  // The tasks finish through the window's event loop.
  while (RunningTaskCount() > 0) {
    app.processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  app.processEvents();

  // A click of a button whose task still runs is ignored, so the sheets
  // chosen are the first ones, each marked whole; the others are untouched.
  const int chosen = desktop.sheets_chosen();
  EXPECT_GE(chosen, 1);
  for (int i = 0; i < kRounds * kMarkClicksPerRound; ++i) {
    const testing::StressSheet sheet = testing::MakeStressSheet(i);
    if (i < chosen) {
      EXPECT_EQ(ReadFile(Path("sheets/已批阅s" + std::to_string(i) + ".txt")),
                sheet.report + sheet.bytes)
          << i;
    } else {
      EXPECT_EQ(ReadFile(Path("sheets/s" + std::to_string(i) + ".txt")), sheet.bytes) << i;
    }
  }
  int marked = 0;
  for (const auto& e : std::filesystem::directory_iterator(Path("sheets"))) {
    marked += e.path().filename().string().rfind("已批阅", 0) == 0;
  }
  EXPECT_EQ(marked, chosen);

  const std::string removed = testing::ExpectedDuplicateResult(lines, DuplicateMode::kRemove);
  const std::string extracted = testing::ExpectedDuplicateResult(lines, DuplicateMode::kExtract);
  int removed_files = 0, extracted_files = 0, files = 0;
  for (const auto& e : std::filesystem::directory_iterator(Path("temp"))) {
    const std::string bytes = ReadFile(e.path().string());
    removed_files += bytes == removed;
    extracted_files += bytes == extracted;
    ++files;
  }
  // Each tool ran at least once and at most once per round, every result
  // whole.
  EXPECT_GE(removed_files, 1);
  EXPECT_LE(removed_files, kRounds);
  EXPECT_GE(extracted_files, 1);
  EXPECT_LE(extracted_files, kRounds);
  EXPECT_EQ(files, removed_files + extracted_files);
  EXPECT_EQ(desktop.messages(), 0);
  EXPECT_EQ(CurrentBank()->Count(), static_cast<size_t>(testing::kStressQuestions));
  EXPECT_EQ(fields.GetFieldText(field::抽提数编辑框), NumberToText(testing::kStressQuestions));
  EXPECT_EQ(ReadFile(Path("lines.txt")), lines);
}

}  // namespace
}  // namespace xiti
