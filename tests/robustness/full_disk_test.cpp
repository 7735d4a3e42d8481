// SPDX-License-Identifier: Apache-2.0
// Writing onto a full disk: the marked sheet, a generated sheet, a duplicate
// result and a downloaded package each fail cleanly. The user's files keep
// every byte, and no half-written or temporary file is left on the disk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bank/bank.h"
#include "generate/sheet_targets.h"
#include "generate/sheets.h"
#include "linetools/duplicates.h"
#include "marking/marking.h"
#include "small_disk.h"
#include "test_support.h"
#include "toolkit/codec.h"
#include "update/package_download.h"

namespace xiti {
namespace {

using testing::G;
using testing::U;

// Each line is a question with its options after "//". The marking test treats the first option as
// the right one, so 上海 for question 2 counts as wrong.
constexpr const char* kBank =
    "水的化学式是?//H2O//CO2//O2//NaCl\r\n"
    "中国的首都是?//北京//上海//南京//西安\r\n";

class FullDiskTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // A small disk is made at Path("disk"); where it cannot be mounted, the test is skipped with
    // the reason.
    disk_ = std::make_unique<testing::SmallDisk>(Path("disk"), 64 * 1024);
    if (!disk_->mounted()) GTEST_SKIP() << disk_->why_not();
    ReplaceBank(std::make_shared<const BankSnapshot>(G(kBank)));
  }
  void TearDown() override {
    // The working directory goes back to the temp folder before disk_ is reset, so it is not left
    // inside the small disk.
    ASSERT_EQ(chdir(folder_.c_str()), 0);
    disk_.reset();
    TempFolderTest::TearDown();
  }

  std::string OnDisk(const std::string& name) const { return disk_->folder() + "/" + name; }
  Text DiskFolder() const { return G(disk_->folder() + "/"); }
  std::vector<std::string> DiskNames() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(disk_->folder())) {
      names.push_back(e.path().filename().string());
    }
    // Sorted so the expected name lists do not depend on directory order.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Fill must take some space, or the disk would not be full for the write under test.
  void Fill() { ASSERT_GT(disk_->Fill(), 0); }

  std::unique_ptr<testing::SmallDisk> disk_;
  testing::MemoryFields fields_;
  testing::FakeDesktop desktop_{0};
};

TEST_F(FullDiskTest, MarkedSheetKeepsTheSheet) {
  const Text sheet =
      G("1:水的化学式是?(B)\r\nA:CO2  B:H2O  C:NaCl  D:O2  \r\n"
        "2:中国的首都是?(B)\r\nA:北京  B:上海  C:南京  D:西安  \r\n");
  // The sheet is written while there is still room, so only the marked result meets a full disk.
  WriteFile(OnDisk("s.txt"), sheet);
  Fill();
  const MarkingSettings settings = ReadMarkingSettings(fields_);
  const MarkResult r =
      MarkSheetFile(fields_, MarkingBankFor(CurrentBank(), settings), settings, G(OnDisk("s.txt")));
  EXPECT_EQ(r.outcome, MarkOutcome::kWriteFailed);
  // The verdict is still worked out even though it cannot be saved: question 2 answers B, 上海,
  // where the bank's first option is 北京.
  EXPECT_EQ(r.verdict.wrong, std::vector<int32_t>{2});
  // Only the filler and the untouched sheet remain, so no temporary file was left behind.
  EXPECT_EQ(DiskNames(), (std::vector<std::string>{"filler", "s.txt"}));
  EXPECT_EQ(ReadFile(OnDisk("s.txt")), sheet);
}

TEST_F(FullDiskTest, GeneratedSheetIsNotCountedAsWritten) {
  fields_.SetUtf8(field::抽提数编辑框, "2");
  const std::string name = U(SheetFileName(1));
  for (const bool older : {false, true}) {
    SCOPED_TRACE(older ? "an older sheet of the name" : "no older sheet");
    // Freeing the filler makes room for the older sheet, and Fill then takes what is left.
    std::filesystem::remove(OnDisk("filler"));
    if (older) WriteFile(OnDisk(name), "an older sheet");
    Fill();
    // Zero sheets are counted as generated when the write fails.
    EXPECT_EQ(GenerateSheetsIn(fields_, desktop_, DiskFolder()), 0);
    // Said in the status and, with the file and why, in the text area.
    EXPECT_EQ(fields_.GetFieldText(field::提示编辑框), NotGeneratedStatus());
    EXPECT_NE(
        fields_.Utf8(field::样本编辑框).find(name + ":无法写入,写入出错(磁盘可能已满),生成已停止"),
        std::string::npos)
        << fields_.Utf8(field::样本编辑框);
    EXPECT_TRUE(desktop_.opened().empty());
    if (older) {
      // An older sheet of the same name keeps its content and is not replaced by a partial one.
      EXPECT_EQ(DiskNames(), (std::vector<std::string>{"filler", name}));
      EXPECT_EQ(ReadFile(OnDisk(name)), "an older sheet");
    } else {
      EXPECT_EQ(DiskNames(), std::vector<std::string>{"filler"});
    }
  }
}

TEST_F(FullDiskTest, DuplicateResultIsRemoved) {
  std::string lines;
  // 20000 lines over 5000 values, with each line repeated four times, so both modes have a result
  // to write.
  for (int i = 0; i < 20000; ++i) lines += "line " + std::to_string(i % 5000) + "\r\n";
  WriteFile(Path("lines.txt"), lines);
  // lines.txt stays outside the small disk, and only the temp folder for results points at it, so
  // the result write is the only one that fails.
  desktop_.SetSpecialFolder(Folder::kTemp, DiskFolder());
  Fill();
  for (const DuplicateMode mode : {DuplicateMode::kRemove, DuplicateMode::kExtract}) {
    desktop_.QueueChoice(GbkPath("lines.txt"));
    const DuplicateRun run = RunDuplicateTool(fields_, desktop_, mode);
    EXPECT_TRUE(run.write_failed);
    EXPECT_TRUE(run.result_path.empty());
    EXPECT_EQ(DiskNames(), std::vector<std::string>{"filler"});
  }
  // The window's action says so in the status and the text area.
  desktop_.QueueChoice(GbkPath("lines.txt"));
  // Cleared so the text area holds only the failure message.
  fields_.SetUtf8(field::样本编辑框, "");
  RemoveDuplicateLines(fields_, desktop_);
  EXPECT_EQ(fields_.GetFieldText(field::提示编辑框), DuplicateFailedStatus());
  EXPECT_EQ(fields_.Utf8(field::样本编辑框), "lines.txt:结果无法写入临时文件夹" + disk_->folder() +
                                                 "/(磁盘可能已满或不能写入),未生成结果");
  EXPECT_TRUE(desktop_.opened().empty());
  EXPECT_EQ(ReadFile(Path("lines.txt")), lines);
}

TEST_F(FullDiskTest, DownloadIsNotASuccess) {
  const std::string body(200 * 1024, 'z');
  Fill();
  DownloadResult result;
  int ended = 0;
  {
    // The download lives in its own scope, so it is destroyed before the checks; ended then shows
    // the callback ran exactly once.
    PackageDownload download(fields_, desktop_, DiskFolder(), "p.zip", "1.3",
                             [&](const DownloadResult& r) {
                               result = r;
                               ++ended;
                             });
    download.OnData("HTTP/1.0 200 OK\r\nContent-Type: application/zip\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\n\r\n");
    // Content-Length matches the body, which is sent in 1024-byte pieces, so the failure can come
    // only from saving it.
    for (size_t at = 0; at < body.size(); at += 1024) download.OnData(body.substr(at, 1024));
    download.OnClosed(false);
  }
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(DiskNames(), std::vector<std::string>{"filler"});
  ASSERT_EQ(desktop_.messages().size(), 1u);
  // The folder and the system's reason follow.
  EXPECT_EQ(U(desktop_.messages()[0].text),
            "软件升级失败。升级包无法保存到 " + U(DiskFolder()) + "：No space left on device。");
  // The main window must not show the download-finished text.
  EXPECT_NE(fields_.Utf8(field::MainWindow), "最新版本1.3压缩包下载完毕！");
  EXPECT_TRUE(desktop_.opened().empty());
}

}  // namespace
}  // namespace xiti
