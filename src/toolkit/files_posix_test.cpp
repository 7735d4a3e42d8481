// SPDX-License-Identifier: Apache-2.0
// The file table on Linux: permissions, symbolic links and the XDG folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <optional>

#include "test_support.h"
#include "toolkit/codec.h"
#include "toolkit/files.h"

namespace xiti {
namespace {

using testing::G;

// Each test works in the fixture's own folder; files are opened by bare names and checked through
// Path(), so both must lead to the same file.
class FilesPosixTest : public testing::TempFolderTest {};

TEST_F(FilesPosixTest, OpenModes) {
  const FileHandle created = OpenDiskFile("new.txt", OpenMode::kWriteTruncate);
  ASSERT_NE(created, 0u);
  EXPECT_TRUE(WriteText(created, {"hello"}));
  CloseFile(created);
  EXPECT_EQ(ReadFile(Path("new.txt")), "hello");

  // This mode opens without truncating, so writing "J" from the start overwrites one byte: "hello"
  // becomes "Jello".
  const FileHandle keep = OpenDiskFile("new.txt", OpenMode::kWriteCreate);
  ASSERT_NE(keep, 0u);
  EXPECT_TRUE(WriteText(keep, {"J"}));
  CloseFile(keep);
  EXPECT_EQ(ReadFile(Path("new.txt")), "Jello") << "kWriteCreate keeps the content";

  // Opening in this mode empties the file even when nothing is written before closing.
  const FileHandle trunc = OpenDiskFile("new.txt", OpenMode::kWriteTruncate);
  CloseFile(trunc);
  EXPECT_EQ(ReadFile(Path("new.txt")), "") << "kWriteTruncate truncates";

  WriteFile(Path("ro.txt"), "x");
  chmod(Path("ro.txt").c_str(), 0444);
  // Root's writes ignore the permission bits, so the refusal is only checked for other users.
  if (geteuid() != 0) {
    EXPECT_EQ(OpenDiskFile("ro.txt", OpenMode::kReadWrite), 0u)
        << "read-only file refuses kReadWrite";
  }
  const FileHandle r = OpenDiskFile("ro.txt", OpenMode::kRead);
  EXPECT_NE(r, 0u);
  CloseFile(r);
}

TEST_F(FilesPosixTest, ReplaceFileContentsIsOneStep) {
  WriteFile(Path("sheet.txt"), "old");
  chmod(Path("sheet.txt").c_str(), 0640);
  // The pieces are joined in order, "new " then "text", and the new file takes the old one's mode,
  // 0640 here, through KeepOwnerAndMode.
  EXPECT_TRUE(ReplaceFileContents("sheet.txt", {"new ", "text"}));
  EXPECT_EQ(ReadFile(Path("sheet.txt")), "new text");
  struct stat st {};
  stat(Path("sheet.txt").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "permissions kept";
  // The temporary file is either unnamed or renamed onto sheet.txt, so the folder holds nothing
  // else.
  EXPECT_EQ(ListFolder(), std::vector<std::string>{"sheet.txt"}) << "no temp file left";

  // A link is replaced by the new file; its target keeps its bytes.
  WriteFile(Path("target.txt"), "answers");
  ASSERT_EQ(symlink("target.txt", Path("link.txt").c_str()), 0);
  // BeginReplace keeps no mode from a name that is a link, and the rename replaces the link
  // itself, so the target keeps its bytes.
  EXPECT_TRUE(ReplaceFileContents("link.txt", {"marked"}));
  EXPECT_EQ(ReadFile(Path("target.txt")), "answers");
  EXPECT_EQ(ReadFile(Path("link.txt")), "marked");
  struct stat lst {};
  lstat(Path("link.txt").c_str(), &lst);
  EXPECT_TRUE(S_ISREG(lst.st_mode));

  EXPECT_FALSE(ReplaceFileContents("missing-folder/x.txt", {"x"}));
  mkdir(Path("dir").c_str(), 0755);
  // BeginReplace returns nullptr when lstat shows a folder, so nothing is written.
  EXPECT_FALSE(ReplaceFileContents("dir", {"x"}));
}

TEST_F(FilesPosixTest, WriteNewFileNeverFollowsOrOverwrites) {
  EXPECT_TRUE(WriteNewFile("r.txt", {"one"}));
  // WriteNew gives up when lstat finds the name, so the first text stays.
  EXPECT_FALSE(WriteNewFile("r.txt", {"two"}));
  EXPECT_EQ(ReadFile(Path("r.txt")), "one");
  ASSERT_EQ(symlink("elsewhere.txt", Path("trap.txt").c_str()), 0);
  // A dangling link counts as existing, so no file is ever made at its target.
  EXPECT_FALSE(WriteNewFile("trap.txt", {"x"}));
  EXPECT_FALSE(Exists(Path("elsewhere.txt")));
}

TEST_F(FilesPosixTest, CreateNewDiskFileIsExclusive) {
  const FileHandle h = CreateNewDiskFile("n.bin");
  ASSERT_NE(h, 0u);
  // Posix leaves share modes to the file table, which refuses a second open while h is open.
  EXPECT_EQ(OpenDiskFile("n.bin", OpenMode::kRead), 0u);  // Share::kNone: nobody else
  // The string_view is given length 3, so the zero byte is written too.
  EXPECT_TRUE(WriteBytes(h, {std::string_view("a\0b", 3)}));
  CloseFile(h);
  EXPECT_EQ(ReadFile(Path("n.bin")), std::string("a\0b", 3));
  EXPECT_EQ(CreateNewDiskFile("n.bin"), 0u);  // exists: untouched
  EXPECT_EQ(ReadFile(Path("n.bin")), std::string("a\0b", 3));
  ASSERT_EQ(symlink("elsewhere.bin", Path("trap.bin").c_str()), 0);
  EXPECT_EQ(CreateNewDiskFile("trap.bin"), 0u);
  EXPECT_FALSE(Exists(Path("elsewhere.bin")));
  EXPECT_EQ(CreateNewDiskFile(""), 0u);
  // An unknown share value is refused before anything is created.
  EXPECT_EQ(CreateNewDiskFile("s.bin", static_cast<Share>(5)), 0u);
  EXPECT_FALSE(Exists(Path("s.bin")));
  EXPECT_EQ(CreateNewDiskFile("missing-folder/x.bin"), 0u);
}

// Sets environment variables for one test and restores them afterwards.
class ScopedEnv {
 public:
  // Each variable gets back the value it had before its first Set; one that was unset is removed
  // again.
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  void Set(const std::string& name, const std::string& value) {
    // Only the first Set of a name saves the old value, so later Sets cannot overwrite what is
    // restored.
    if (!saved_.count(name)) {
      const char* old = getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    setenv(name.c_str(), value.c_str(), 1);
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(FilesPosixTest, SpecialFolders) {
  ScopedEnv env;
  env.Set("TMPDIR", folder_);
  // The returned path ends with "/", which FolderPath's result lacks.
  EXPECT_EQ(SpecialFolderPath(Folder::kTemp), G(folder_ + "/"));
  const std::string home = folder_ + "/home";
  mkdir(home.c_str(), 0755);
  env.Set("HOME", home);
  env.Set("XDG_CONFIG_HOME", home + "/.config");
  // With no user-dirs file yet, XdgUserFolder falls back to home + "/Desktop".
  EXPECT_EQ(SpecialFolderPath(Folder::kDesktop), G(home + "/Desktop/"));
  mkdir((home + "/.config").c_str(), 0755);
  WriteFile(home + "/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/桌面\"\n");
  // The quotes are stripped and "$HOME" is replaced by the home folder.
  EXPECT_EQ(SpecialFolderPath(Folder::kDesktop), G(home + "/桌面/"));
  // The documents folder: "Documents" unless the user-dirs file names one.
  EXPECT_EQ(SpecialFolderPath(Folder::kDocuments), G(home + "/Documents/"));
  WriteFile(home + "/.config/user-dirs.dirs",
            "XDG_DESKTOP_DIR=\"$HOME/桌面\"\nXDG_DOCUMENTS_DIR=\"$HOME/文档\"\n");
  EXPECT_EQ(SpecialFolderPath(Folder::kDocuments), G(home + "/文档/"));
  // This value gets an empty path, FolderPath's nullopt shown as an empty string.
  EXPECT_EQ(SpecialFolderPath(static_cast<Folder>(4)), "");
}

}  // namespace
}  // namespace xiti
