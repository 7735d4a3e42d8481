// SPDX-License-Identifier: Apache-2.0
// Many operations at once on one set of fields, as the window's buttons may
// start them: marking tasks, duplicate scans (one large enough for the sort's
// second thread), bank imports and sheet generation. Every sheet is marked
// exactly once, every result file is there and right, and nothing is lost.
// Built with the thread sanitizer, the same run checks for data races.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "bank/bank.h"
#include "generate/sheets.h"
#include "linetools/duplicates.h"
#include "marking/marking.h"
#include "stress_material.h"
#include "test_support.h"
#include "toolkit/codec.h"
#include "toolkit/files.h"

namespace xiti {
namespace {

using testing::G;
using testing::U;

constexpr int kMarkers = 4;
constexpr int kSheetsEach = 20;
constexpr int kScanners = 2;
constexpr int kScansEach = 6;
constexpr int kImporters = 2;
constexpr int kImportsEach = 10;
constexpr int kGenerations = 4;
constexpr size_t kLargeScan = 150000;  // above the size at which the sort takes a second thread

class StressTest : public testing::TempFolderTest {
 protected:
  std::string MakeFolder(const std::string& name) {
    EXPECT_EQ(mkdir(Path(name).c_str(), 0755), 0);
    return Path(name);
  }
};

struct ScanRun {
  std::string file;
  DuplicateMode mode;
  DuplicateRun run;
};

TEST_F(StressTest, MarkingScansImportsAndSheetsAtOnce) {
  testing::MemoryFields fields;  // the one window
  fields.SetUtf8(field::生成数编辑框, "2");
  fields.SetUtf8(field::抽提数编辑框, std::to_string(testing::kStressQuestions));
  ReplaceBank(std::make_shared<const BankSnapshot>(testing::StressBank(0)));

  std::vector<std::string> bank_files;
  for (int t = 0; t < kImporters; ++t) {
    bank_files.push_back(Path("bank" + std::to_string(t) + ".txt"));
    WriteFile(bank_files.back(), testing::StressBank(static_cast<uint32_t>(t + 1)));
  }
  const std::string small_lines = testing::StressLines(3000, 7);
  const std::string large_lines = testing::StressLines(kLargeScan, 11);
  WriteFile(Path("small.txt"), small_lines);
  WriteFile(Path("large.txt"), large_lines);

  std::vector<std::string> mark_folders, out_folders, gen_folders;
  for (int t = 0; t < kMarkers; ++t) mark_folders.push_back(MakeFolder("mark" + std::to_string(t)));
  for (int t = 0; t < kScanners; ++t) out_folders.push_back(MakeFolder("out" + std::to_string(t)));
  for (int i = 0; i < kGenerations; ++i)
    gen_folders.push_back(MakeFolder("gen" + std::to_string(i)));

  std::vector<std::vector<ScanRun>> scans(kScanners);
  std::vector<int32_t> generated(kGenerations, -1);
  std::vector<std::thread> threads;
  for (int t = 0; t < kMarkers; ++t) {
    threads.emplace_back([&, t] {
      testing::FakeDesktop desktop;
      for (int i = 0; i < kSheetsEach; ++i) {
        const std::string path = mark_folders[t] + "/s" + std::to_string(i) + ".txt";
        WriteFile(path, testing::MakeStressSheet(t * 100 + i).bytes);
        desktop.QueueChoice(G(path));
        MarkAnsweredSheet(fields, desktop);
      }
    });
  }
  for (int t = 0; t < kScanners; ++t) {
    threads.emplace_back([&, t] {
      testing::FakeDesktop desktop;
      desktop.SetSpecialFolder(Folder::kTemp, G(out_folders[t] + "/"));
      for (int i = 0; i < kScansEach; ++i) {
        const std::string file = Path(t == 0 && i == 0 ? "large.txt" : "small.txt");
        const DuplicateMode mode = i % 2 ? DuplicateMode::kExtract : DuplicateMode::kRemove;
        desktop.QueueChoice(G(file));
        scans[t].push_back({file, mode, RunDuplicateTool(fields, desktop, mode)});
      }
    });
  }
  for (int t = 0; t < kImporters; ++t) {
    threads.emplace_back([&, t] {
      testing::FakeDesktop desktop;
      for (int i = 0; i < kImportsEach; ++i) {
        desktop.QueueChoice(G(bank_files[t]));
        ImportBank(fields, desktop);
      }
    });
  }
  threads.emplace_back([&] {
    testing::FakeDesktop desktop;
    for (int i = 0; i < kGenerations; ++i) {
      generated[i] = GenerateSheetsIn(fields, desktop, G(gen_folders[i] + "/"));
    }
  });
  for (std::thread& t : threads) t.join();

  // Every sheet marked exactly once, under its marked name, nothing else left.
  for (int t = 0; t < kMarkers; ++t) {
    std::vector<std::string> want;
    for (int i = 0; i < kSheetsEach; ++i) {
      const std::string name = "已批阅s" + std::to_string(i) + ".txt";
      want.push_back("mark" + std::to_string(t) + "/" + name);
      const testing::StressSheet sheet = testing::MakeStressSheet(t * 100 + i);
      EXPECT_EQ(ReadFile(mark_folders[t] + "/" + name), sheet.report + sheet.bytes) << name;
    }
    std::vector<std::string> have;
    for (const auto& e : std::filesystem::directory_iterator(mark_folders[t])) {
      have.push_back("mark" + std::to_string(t) + "/" + e.path().filename().string());
    }
    std::sort(want.begin(), want.end());
    std::sort(have.begin(), have.end());
    EXPECT_EQ(have, want);
  }

  // Every scan has its own result file, holding its result.
  for (int t = 0; t < kScanners; ++t) {
    size_t files = 0;
    for (const ScanRun& s : scans[t]) {
      ASSERT_FALSE(s.run.result_path.empty());
      EXPECT_FALSE(s.run.write_failed);
      const std::string expected = testing::ExpectedDuplicateResult(
          s.file == Path("large.txt") ? large_lines : small_lines, s.mode);
      EXPECT_EQ(ReadFile(U(s.run.result_path)), expected) << U(s.run.result_path);
      ++files;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out_folders[t]),
                            std::filesystem::directory_iterator()),
              static_cast<std::ptrdiff_t>(files));
  }

  // Two whole sheets from each generation.
  for (int i = 0; i < kGenerations; ++i) {
    EXPECT_EQ(generated[i], 2);
    for (int n = 1; n <= 2; ++n) {
      const std::string sheet = ReadFile(gen_folders[i] + "/" + U(SheetFileName(n)));
      EXPECT_EQ(SplitText(sheet, "\r\n").size(), 2u * testing::kStressQuestions);
    }
  }

  // The bank is one of the imported ones, whole and valid.
  const BankPtr bank = CurrentBank();
  EXPECT_EQ(bank->Count(), static_cast<size_t>(testing::kStressQuestions));
  EXPECT_EQ(FirstInvalidLine(bank->Lines(), "//", 4), 0u);
  EXPECT_EQ(fields.Utf8(field::抽提数编辑框), std::to_string(testing::kStressQuestions));
  // The bank files and the line files were only read.
  EXPECT_EQ(ReadFile(Path("small.txt")), small_lines);
  EXPECT_EQ(ReadFile(bank_files[0]), testing::StressBank(1));
}

}  // namespace
}  // namespace xiti
