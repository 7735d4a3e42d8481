// SPDX-License-Identifier: Apache-2.0
// The file table on Windows: the system's own share modes against handles the
// tool does not hold, the read-only attribute, the safe replace, marking's
// claim and the special folders.
#include <windows.h>
// windows.h first.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"
#include "toolkit/codec.h"
#include "toolkit/files.h"

namespace xiti {
namespace {

using testing::G;

class FilesWindowsTest : public testing::TempFolderTest {
 protected:
  std::wstring Wide(const std::string& utf8) {
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
  }
  // Another program's handle on the file.
  HANDLE Hold(const std::string& name, DWORD access, DWORD share) {
    return CreateFileW(Wide(Path(name)).c_str(), access, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }
};

TEST_F(FilesWindowsTest, OpenModesAndTheReadOnlyAttribute) {
  const FileHandle created = OpenDiskFile("new.txt", OpenMode::kWriteTruncate);
  ASSERT_NE(created, 0u);
  EXPECT_TRUE(WriteText(created, {"hello"}));
  CloseFile(created);
  const FileHandle keep = OpenDiskFile("new.txt", OpenMode::kWriteCreate);
  EXPECT_TRUE(WriteText(keep, {"J"}));
  CloseFile(keep);
  EXPECT_EQ(ReadFile(Path("new.txt")), "Jello");
  CloseFile(OpenDiskFile("new.txt", OpenMode::kWriteTruncate));
  EXPECT_EQ(ReadFile(Path("new.txt")), "");

  WriteFile(Path("ro.txt"), "x");
  ASSERT_TRUE(SetFileAttributesW(Wide(Path("ro.txt")).c_str(), FILE_ATTRIBUTE_READONLY));
  // Wine keeps the attribute as Unix permissions, which do not bind root.
  const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  if (!wine) {
    EXPECT_EQ(OpenDiskFile("ro.txt", OpenMode::kReadWrite), 0u);
  }
  EXPECT_FALSE(ReplaceFileContents("ro.txt", {"y"}));
  EXPECT_EQ(ReadFile(Path("ro.txt")), "x");
  const FileHandle r = OpenDiskFile("ro.txt", OpenMode::kRead);
  EXPECT_NE(r, 0u);
  CloseFile(r);
  SetFileAttributesW(Wide(Path("ro.txt")).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FilesWindowsTest, ShareModesAreTheSystems) {
  WriteFile(Path("s.txt"), "data");
  // Held by another program without any sharing: nothing opens it.
  HANDLE other = Hold("s.txt", GENERIC_READ, 0);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  EXPECT_EQ(OpenDiskFile("s.txt", OpenMode::kRead), 0u);
  EXPECT_FALSE(ReplaceFileContents("s.txt", {"x"}));
  EXPECT_FALSE(WriteWholeFile("s.txt", {"x"}));
  CloseHandle(other);
  EXPECT_EQ(ReadFile(Path("s.txt")), "data");
  EXPECT_EQ(ListFolder(), std::vector<std::string>{"s.txt"}) << "no temporary left";

  // A reader that shares reading and deleting, not writing: others may read,
  // and the safe replace still puts a new file in place.
  other = Hold("s.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  const FileHandle reader = OpenDiskFile("s.txt", OpenMode::kRead, Share::kReadWrite);
  EXPECT_NE(reader, 0u);
  CloseFile(reader);
  EXPECT_EQ(OpenDiskFile("s.txt", OpenMode::kReadWrite), 0u) << "writing not shared";
  CloseHandle(other);

  // The tool's own claim: no write sharing, delete sharing.
  const FileHandle claim = OpenDiskFile("s.txt", OpenMode::kRead, Share::kRead);
  ASSERT_NE(claim, 0u);
  other = Hold("s.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  EXPECT_EQ(other, INVALID_HANDLE_VALUE) << "another program cannot write meanwhile";
  CloseFile(claim);
}

TEST_F(FilesWindowsTest, ReplaceKeepsAttributesAndLeavesNothingBehind) {
  WriteFile(Path("sheet.txt"), "old");
  ASSERT_TRUE(SetFileAttributesW(Wide(Path("sheet.txt")).c_str(), FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_TRUE(ReplaceFileContents("sheet.txt", {"new ", "text"}));
  EXPECT_EQ(ReadFile(Path("sheet.txt")), "new text");
  EXPECT_EQ(ListFolder(), std::vector<std::string>{"sheet.txt"});
  EXPECT_TRUE(ReplaceFileContents(G("新的.txt"), {"fresh"}));
  EXPECT_EQ(ReadFile(Path("新的.txt")), "fresh");
  EXPECT_FALSE(ReplaceFileContents("missing-folder/x.txt", {"x"}));
  CreateDirectoryW(Wide(Path("dir")).c_str(), nullptr);
  EXPECT_FALSE(ReplaceFileContents("dir", {"x"}));
  EXPECT_EQ(ListFolder(), (std::vector<std::string>{"dir", "sheet.txt", "新的.txt"}));
}

TEST_F(FilesWindowsTest, NewFilesAreExclusive) {
  EXPECT_TRUE(WriteNewFile("r.txt", {"one"}));
  EXPECT_FALSE(WriteNewFile("r.txt", {"two"}));
  EXPECT_EQ(ReadFile(Path("r.txt")), "one");
  const FileHandle h = CreateNewDiskFile("n.bin");
  ASSERT_NE(h, 0u);
  EXPECT_EQ(OpenDiskFile("n.bin", OpenMode::kRead), 0u);  // Share::kNone: nobody else
  EXPECT_TRUE(WriteBytes(h, {std::string_view("a\0b", 3)}));
  CloseFile(h);
  EXPECT_EQ(ReadFile(Path("n.bin")), std::string("a\0b", 3));
  EXPECT_EQ(CreateNewDiskFile("n.bin"), 0u);
  EXPECT_EQ(CreateNewDiskFile("missing-folder/x.bin"), 0u);
}

// A file hidden from its making and shown through its handle while no other
// open may touch it; looks by name see the attribute each time, and the
// file's other attributes and contents stay. The names have no leading dot,
// which Wine may hide by itself.
TEST_F(FilesWindowsTest, NewFilesHiddenAndShownThroughTheirHandle) {
  const auto attributes = [&](const std::string& name) {
    return GetFileAttributesW(Wide(Path(name)).c_str());
  };
  const FileHandle h = CreateNewDiskFile("pkg.part", Share::kNone, Visibility::kHidden);
  ASSERT_NE(h, 0u);
  ASSERT_NE(attributes("pkg.part"), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(attributes("pkg.part") & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_TRUE(WriteBytes(h, {"PK", std::string_view("\0\x1A", 2)}));
  EXPECT_EQ(Hold("pkg.part", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE),
            INVALID_HANDLE_VALUE)
      << "held without sharing";
  EXPECT_TRUE(SetFileVisibility(h, Visibility::kShown));
  EXPECT_EQ(attributes("pkg.part") & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_TRUE(SetFileVisibility(h, Visibility::kShown)) << "already shown";
  EXPECT_TRUE(SetFileVisibility(h, Visibility::kHidden));
  EXPECT_NE(attributes("pkg.part") & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_TRUE(SetFileVisibility(h, Visibility::kShown));
  CloseFile(h);
  EXPECT_EQ(attributes("pkg.part") & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(ReadFile(Path("pkg.part")), std::string("PK\0\x1A", 4));

  // Shown from the start; hiding and showing it leave its system attribute.
  const FileHandle plain = CreateNewDiskFile("plain.bin", Share::kReadWrite);
  ASSERT_NE(plain, 0u);
  EXPECT_EQ(attributes("plain.bin") & FILE_ATTRIBUTE_HIDDEN, 0u);
  ASSERT_TRUE(SetFileAttributesW(Wide(Path("plain.bin")).c_str(), FILE_ATTRIBUTE_SYSTEM));
  EXPECT_TRUE(SetFileVisibility(plain, Visibility::kHidden));
  EXPECT_EQ(attributes("plain.bin") & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
            static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  EXPECT_TRUE(SetFileVisibility(plain, Visibility::kShown));
  EXPECT_EQ(attributes("plain.bin") & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
            static_cast<DWORD>(FILE_ATTRIBUTE_SYSTEM));
  CloseFile(plain);
  SetFileAttributesW(Wide(Path("plain.bin")).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Marking's claim: no other writer and no second claim while it is held,
// and the marked file replaces the claimed one and is claimed in its turn.
TEST_F(FilesWindowsTest, SheetClaimsHoldAgainstWritersAndOtherClaims) {
  WriteFile(Path("答卷.txt"), "answer");
  const Text sheet = G("答卷.txt");
  SheetClaim first;
  ASSERT_EQ(SheetClaim::Take(sheet, first), ClaimStatus::kClaimed);
  SheetClaim second;
  EXPECT_EQ(SheetClaim::Take(sheet, second), ClaimStatus::kBusy);
  EXPECT_EQ(Hold("答卷.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE),
            INVALID_HANDLE_VALUE)
      << "a pupil's editor cannot save meanwhile";
  EXPECT_EQ(first.ReadAll(), std::optional<ByteBuffer>("answer"));
  EXPECT_TRUE(first.StillNamedBy(sheet));
  EXPECT_EQ(IdentityOfName(sheet), std::optional<FileIdentity>(first.identity()));
  EXPECT_EQ(first.identity().size, 6);

  // The last check says no: the sheet stays, and no temporary is left.
  ReplaceOptions refuse;
  refuse.still_same = [] { return false; };
  EXPECT_EQ(ReplaceFileGuarded(sheet, {"marked"}, refuse).status, ReplaceStatus::kChanged);
  EXPECT_EQ(ReadFile(Path("答卷.txt")), "answer");

  ReplaceOptions options;
  options.still_same = [&] { return first.StillNamedBy(sheet); };
  options.claim_new_file = true;
  ReplaceResult result = ReplaceFileGuarded(sheet, {"marked"}, options);
  ASSERT_EQ(result.status, ReplaceStatus::kReplaced);
  EXPECT_EQ(result.ownership, Ownership::kKept);
  EXPECT_TRUE(result.claim.held());
  EXPECT_EQ(ReadFile(Path("答卷.txt")), "marked");
  EXPECT_FALSE(first.StillNamedBy(sheet));
  EXPECT_TRUE(result.claim.StillNamedBy(sheet));
  EXPECT_EQ(SheetClaim::Take(sheet, second), ClaimStatus::kBusy) << "the new file is claimed";
  result.claim.Release();
  first.Release();
  EXPECT_EQ(SheetClaim::Take(sheet, second), ClaimStatus::kClaimed);
  second.Release();
  EXPECT_EQ(SheetClaim::Take("missing.txt", second), ClaimStatus::kMissing);
  EXPECT_EQ(ListFolder(), std::vector<std::string>{"答卷.txt"}) << "no temporary left";
}

TEST_F(FilesWindowsTest, FolderNamesUseSlashes) {
  const Text temp = SpecialFolderPath(Folder::kTemp);
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), '/');
  EXPECT_EQ(temp.find('\\'), Text::npos) << temp;
  const Text desktop = SpecialFolderPath(Folder::kDesktop);
  EXPECT_FALSE(desktop.empty());
  EXPECT_EQ(desktop.find('\\'), Text::npos) << desktop;
  const Text documents = SpecialFolderPath(Folder::kDocuments);
  EXPECT_FALSE(documents.empty());
  EXPECT_EQ(documents.find('\\'), Text::npos) << documents;
  EXPECT_EQ(SpecialFolderPath(static_cast<Folder>(4)), "");

  CreateDirectoryW(Wide(Path("子文件夹")).c_str(), nullptr);
  ASSERT_TRUE(ChangeDirectory(G("子文件夹")));
  const Text here = CurrentDirectory();
  EXPECT_EQ(here, G(folder_ + "/子文件夹/"));
  EXPECT_TRUE(ChangeDirectory(G(folder_)));
}

}  // namespace
}  // namespace xiti
