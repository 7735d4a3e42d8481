// SPDX-License-Identifier: Apache-2.0
#include "toolkit/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "toolkit/codec.h"

namespace xiti {
namespace {

using testing::G;

// The tests pass bare relative names such as "f.txt" to the toolkit and use Path(...) for their
// own checks, so both must lead to the same temporary folder that the fixture provides.
class FilesTest : public testing::TempFolderTest {};

// ReadAllText stops at a zero byte or 0x1A. A 0xB0 lead byte just before the zero is dropped with
// it. A 0x1A that follows a lead byte is kept as the pair's second byte, so "a\xB0\x1A" "b" comes
// back whole.
TEST_F(FilesTest, ReadStopsAtZeroAnd1A) {
  // The literals are split after each \x escape because c, d and b are hex digits and would
  // otherwise extend the escape. Strings with an embedded zero need the explicit length, or the
  // literal would end at the zero.
  const struct {
    const char* name;
    std::string bytes;
    Text want;
  } cases[] = {
      {"zero byte", std::string("ab\0cd", 5), "ab"},
      {"0x1A",
       "ab\x1A"
       "cd",
       "ab"},
      {"lead byte before zero is dropped", std::string("ab\xB0\0cd", 6), "ab"},
      {"0x1A as a second byte is kept",
       "a\xB0\x1A"
       "b",
       "a\xB0\x1A"
       "b"},
      {"plain", "abc\r\n", "abc\r\n"},
      {"empty", "", ""},
  };
  // Every case rewrites the same file. The second ReadAllText must return empty even when the
  // first stopped early at a zero byte, so a read leaves nothing more to read.
  for (const auto& c : cases) {
    WriteFile(Path("f.txt"), c.bytes);
    const FileHandle h = OpenDiskFile("f.txt", OpenMode::kRead);
    ASSERT_NE(h, 0u) << c.name;
    EXPECT_EQ(ReadAllText(h), c.want) << c.name;
    EXPECT_EQ(ReadAllText(h), "") << c.name << ": second read stops at once";
    CloseFile(h);
  }
}

// Handle 0 means failure. An unknown number such as 987654 behaves like a closed handle. OpenMode
// values 0 and 7 and Share 5 lie outside the enums and are refused rather than guessed at.
TEST_F(FilesTest, InvalidHandlesAndArguments) {
  EXPECT_EQ(ReadAllText(0), "");
  EXPECT_EQ(ReadAllText(987654), "");
  EXPECT_FALSE(WriteText(0, {"x"}));
  EXPECT_FALSE(SeekToStart(0));
  WriteFile(Path("a.txt"), "x");
  EXPECT_EQ(OpenDiskFile(""), 0u);
  EXPECT_EQ(OpenDiskFile("a.txt", static_cast<OpenMode>(0)), 0u);
  EXPECT_EQ(OpenDiskFile("a.txt", static_cast<OpenMode>(7)), 0u);
  EXPECT_EQ(OpenDiskFile("a.txt", OpenMode::kReadWrite, static_cast<Share>(5)), 0u);
  EXPECT_EQ(OpenDiskFile("missing.txt", OpenMode::kReadWrite), 0u);
  EXPECT_EQ(OpenDiskFile(".", OpenMode::kRead), 0u) << "a folder is no file";
  const FileHandle h = OpenDiskFile("a.txt");
  ASSERT_NE(h, 0u);
  CloseFile(h);
  EXPECT_EQ(ReadAllText(h), "") << "closed handle";
  EXPECT_FALSE(SetFileVisibility(h, Visibility::kShown)) << "closed handle";
  const FileHandle again = OpenDiskFile("a.txt");
  // A closed handle's number is not handed out again, so a stale handle cannot reach a file opened
  // later.
  EXPECT_NE(again, h) << "handles are not reused";
  EXPECT_TRUE(SetFileVisibility(again, Visibility::kShown));
  CloseFile(again);
  const FileHandle memory = OpenMemoryFile();
  // A memory file has no entry on disk, so there is nothing to hide or show.
  EXPECT_FALSE(SetFileVisibility(memory, Visibility::kHidden)) << "no file on disk";
  CloseFile(memory);
}

TEST_F(FilesTest, ShareModesWithinTheProcess) {
  WriteFile(Path("s.txt"), "data");
  const FileHandle exclusive = OpenDiskFile("s.txt", OpenMode::kReadWrite, Share::kNone);
  ASSERT_NE(exclusive, 0u);
  EXPECT_EQ(OpenDiskFile("s.txt", OpenMode::kRead), 0u);
  EXPECT_EQ(OpenDiskFile(GbkPath("s.txt"), OpenMode::kRead), 0u) << "same file by another path";
  EXPECT_EQ(OpenDiskFile("s.txt", OpenMode::kWriteTruncate), 0u);
  CloseFile(exclusive);  // on Windows the test's own read would be refused too
  EXPECT_EQ(ReadFile(Path("s.txt")), "data") << "a refused truncating open truncates nothing";

  const FileHandle readers_only = OpenDiskFile("s.txt", OpenMode::kRead, Share::kRead);
  ASSERT_NE(readers_only, 0u);
  const FileHandle reader = OpenDiskFile("s.txt", OpenMode::kRead, Share::kReadWrite);
  EXPECT_NE(reader, 0u);
  // readers_only shares reading only. A writer is refused even though it offers full sharing
  // itself, and WriteWholeFile is held to the same rule.
  EXPECT_EQ(OpenDiskFile("s.txt", OpenMode::kReadWrite, Share::kReadWrite), 0u)
      << "writing not shared";
  EXPECT_FALSE(WriteWholeFile("s.txt", {"x"}));
  CloseFile(reader);
  CloseFile(readers_only);
  EXPECT_TRUE(WriteWholeFile("s.txt", {"x"}));
}

// WriteLine adds CRLF after each line, but an empty line writes nothing. So "a", "", "b" give
// "a\r\nb\r\n", not three line ends.
TEST_F(FilesTest, WriteLineOnMemoryFile) {
  const FileHandle m = OpenMemoryFile();
  ASSERT_NE(m, 0u);
  EXPECT_TRUE(WriteLine(m, {"a"}));
  EXPECT_TRUE(WriteLine(m, {""}));
  EXPECT_TRUE(WriteLine(m, {"b"}));
  // Reading goes on from the write position, so the file must be rewound first.
  EXPECT_TRUE(SeekToStart(m));
  EXPECT_EQ(ReadAllText(m), "a\r\nb\r\n");
  CloseFile(m);
}

// The parts are written one after another, and empty parts are skipped. {"", ""} still creates an
// empty file, and each call truncates before writing.
TEST_F(FilesTest, WholeFileWrites) {
  EXPECT_TRUE(WriteWholeFile("w.txt", {"", ""}));
  EXPECT_TRUE(Exists(Path("w.txt")));
  EXPECT_EQ(ReadFile(Path("w.txt")), "");
  EXPECT_TRUE(WriteWholeFile("w.txt", {"ab", "", "cd"}));
  EXPECT_EQ(ReadFile(Path("w.txt")), "abcd");
  EXPECT_TRUE(WriteWholeFile("w.txt", {"z"}));
  EXPECT_EQ(ReadFile(Path("w.txt")), "z") << "truncated first";
  EXPECT_FALSE(WriteWholeFile("", {"z"}));
  EXPECT_FALSE(WriteWholeFile("nofolder/w.txt", {"z"}));
}

TEST_F(FilesTest, ReplacementsBegunTogetherAreFinishedOneByOne) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteFile(Path(name), "old");
  std::vector<PendingReplacement> pending;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    pending.push_back(PendingReplacement::Begin(name, {"new ", name}));
    EXPECT_TRUE(pending.back().begun()) << name;
  }
  // Begun and on disk, but nothing is seen under any name yet.
  for (PendingReplacement& p : pending) EXPECT_TRUE(p.Flush());
  EXPECT_EQ(ReadFile(Path("a.txt")), "old");
  // A name that changes meanwhile keeps what it holds then.
  WriteFile(Path("b.txt"), "saved again");
  ReplaceOptions keep_b;
  keep_b.still_same = [] { return false; };
  EXPECT_EQ(pending[0].Finish({}).status, ReplaceStatus::kReplaced);
  EXPECT_EQ(pending[1].Finish(keep_b).status, ReplaceStatus::kChanged);
  EXPECT_EQ(pending[2].Finish({}).status, ReplaceStatus::kReplaced);
  EXPECT_FALSE(pending[0].begun());
  // Finish consumes the replacement. A second Finish fails, and Flush then returns false.
  EXPECT_EQ(pending[0].Finish({}).status, ReplaceStatus::kFailed) << "finished once only";
  EXPECT_FALSE(pending[0].Flush());
  EXPECT_EQ(ReadFile(Path("a.txt")), "new a.txt");
  EXPECT_EQ(ReadFile(Path("b.txt")), "saved again");
  EXPECT_EQ(ReadFile(Path("c.txt")), "new c.txt");
  // No temporary files remain beside the three names once each replacement has finished.
  EXPECT_EQ(ListFolder(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));

  // Dropped unfinished: the name is left as it was, with nothing beside it.
  { PendingReplacement dropped = PendingReplacement::Begin("a.txt", {"never"}); }
  EXPECT_EQ(ReadFile(Path("a.txt")), "new a.txt");
  EXPECT_EQ(ListFolder(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
  // Nothing to begin in a folder that does not exist, or over a folder.
  std::filesystem::create_directory(Path("sub"));
  EXPECT_FALSE(PendingReplacement::Begin("missing/x.txt", {"x"}).begun());
  EXPECT_FALSE(PendingReplacement::Begin("sub", {"x"}).begun());
  EXPECT_FALSE(PendingReplacement::Begin("", {"x"}).begun());
}

// NewFileWriter writes under a temporary name in the folder. Name moves the file only onto a free
// name, answering kTaken otherwise, and the writer stays open for another try.
TEST_F(FilesTest, ANewFileTakesANameOnlyWhenWholeAndNeverATakenOne) {
  WriteFile(Path("taken.txt"), "old");
  {
    NewFileWriter file(G(folder_));
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.Append("new "));
    ASSERT_TRUE(file.Append(std::string(3u << 20, 'x')));
    EXPECT_FALSE(std::filesystem::exists(Path("结果.txt")));  // not named yet
    EXPECT_EQ(file.Name(G(folder_ + "/taken.txt"), Durability::kCached, FileAccess::kUsual),
              NewFileNaming::kTaken);
    EXPECT_EQ(file.Name(G(folder_ + "/结果.txt"), Durability::kFlushed, FileAccess::kUsual),
              NewFileNaming::kNamed);
    // After a successful Name the writer is no longer open.
    EXPECT_FALSE(file.open());
  }
  EXPECT_EQ(ReadFile(Path("taken.txt")), "old");
  EXPECT_EQ(ReadFile(Path("结果.txt")).size(), 4 + (3u << 20));
  // Dropped before it is named, it leaves nothing.
  {
    NewFileWriter dropped(G(folder_));
    ASSERT_TRUE(dropped.Append("half"));
  }
  // Only taken.txt and 结果.txt remain; the writer dropped unnamed left nothing behind.
  EXPECT_EQ(ListFolder().size(), 2u);
  // A folder that is not there makes no file.
  EXPECT_FALSE(NewFileWriter(G(folder_ + "/missing")).open());
}

// RenameFile never replaces an existing target. A bare new name is taken from the current
// directory, not from the old file's folder.
TEST_F(FilesTest, RenameRemoveExists) {
  WriteFile(Path("a.txt"), "a");
  WriteFile(Path("b.txt"), "b");
  EXPECT_FALSE(RenameFile("a.txt", "b.txt")) << "target exists";
  EXPECT_EQ(ReadFile(Path("b.txt")), "b");
  std::filesystem::create_directory(Path("sub"));
  WriteFile(Path("sub/c.txt"), "c");
  EXPECT_TRUE(RenameFile("sub/c.txt", "c2.txt")) << "bare new name: current directory";
  EXPECT_EQ(ReadFile(Path("c2.txt")), "c");
  EXPECT_FALSE(RenameFile("missing.txt", "d.txt"));

  EXPECT_TRUE(FileExists("sub"));
  EXPECT_TRUE(FileExists("a.txt"));
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(FileExists("nope"));

  EXPECT_FALSE(RemoveFile("sub"));
  EXPECT_FALSE(RemoveFile("missing"));
  const FileHandle h = OpenDiskFile("a.txt", OpenMode::kRead);
  EXPECT_FALSE(RemoveFile("a.txt")) << "in use";
  CloseFile(h);
  EXPECT_TRUE(RemoveFile("a.txt"));
  EXPECT_FALSE(Exists(Path("a.txt")));
}

// The name passes through the toolkit as Text, and the test looks for its UTF-8 spelling on disk
// with Path.
TEST_F(FilesTest, ChineseNamesAreUtf8OnDisk) {
  const Text name = G("打乱的习题[1].txt");
  EXPECT_TRUE(WriteWholeFile(name, {"x"}));
  EXPECT_TRUE(Exists(Path("打乱的习题[1].txt")));
  EXPECT_TRUE(RenameFile(name, G("已批阅") + name));
  EXPECT_TRUE(Exists(Path("已批阅打乱的习题[1].txt")));
  // A GBK name that has no exact UTF-8 form is refused, never mangled.
  EXPECT_EQ(OpenDiskFile("bad\xFF.txt", OpenMode::kWriteTruncate), 0u);
  EXPECT_FALSE(WriteWholeFile("bad\xFF.txt", {"x"}));
  // Only the renamed file exists. Neither refused write created anything under any name.
  EXPECT_EQ(ListFolder().size(), 1u);
}

// A temporary name is the folder, then lowercase hex digits only, then ".tmp". Two calls at the
// same clock time must still differ.
TEST_F(FilesTest, TempFileNames) {
  FixedClock clock(0xff - 1);
  const Text folder = GbkPath("");
  const Text first = TempFileName(clock, folder);
  const Text second = TempFileName(clock, folder);
  EXPECT_NE(first, second) << "same millisecond, different names";
  for (const Text& t : {first, second}) {
    EXPECT_EQ(t.rfind(folder, 0), 0u);
    const Text name = t.substr(folder.size());
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), name.size() - 4) << name;
  }
  // An existing candidate is skipped.
  FixedClock later(0x1000);
  const Text next = TempFileName(later, folder);
  WriteFile(GbkToUtf8(next), "");
  // Per the comment, one lower on the clock with the counter one higher would give next's name
  // again. Since next now exists, a different name must come back.
  FixedClock same(0x1000 - 1);  // the counter has moved on by one
  EXPECT_NE(TempFileName(same, folder), next);
  // A folder without a trailing separator gets "/" added before the name.
  EXPECT_EQ(TempFileName(clock, "x").substr(0, 2), "x/");
}

// FileNamePart keeps what follows the last '/', which is empty when the path ends in '/'. A null
// pointer gives empty text.
TEST_F(FilesTest, PathParts) {
  EXPECT_EQ(FileNamePart("/a/b/c.txt"), "c.txt");
  EXPECT_EQ(FileNamePart("c.txt"), "c.txt");
  EXPECT_EQ(FileNamePart("/a/"), "");
  EXPECT_EQ(TextFromPointer(nullptr), "");
  EXPECT_EQ(TextFromPointer("ab"), "ab");
}

// Four threads each read 200 times, so all 800 reads must succeed while memory files are opened
// and closed alongside them in the same handle table.
TEST_F(FilesTest, ManyThreadsOpenAndClose) {
  WriteFile(Path("t.txt"), "shared");
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        const FileHandle h = OpenDiskFile("t.txt", OpenMode::kRead);
        if (ReadAllText(h) == "shared") ++good;
        CloseFile(h);
        const FileHandle m = OpenMemoryFile();
        WriteText(m, {"x"});
        CloseFile(m);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(good.load(), 800);
}

}  // namespace
}  // namespace xiti
