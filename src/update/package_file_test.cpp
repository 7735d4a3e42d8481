// SPDX-License-Identifier: Apache-2.0
#include "update/package_file.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace xiti {
namespace {

using testing::G;

class PackageFileTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    std::filesystem::create_directory(Path("desk"));
  }

  std::vector<std::string> DeskFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Path("desk"))) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Whether a file manager would leave the file in desk out: on Windows by
  // its hidden attribute, on Linux by the dot its name begins with.
  bool Hidden(const std::string& name) const {
#ifdef _WIN32
    const std::string path = Path("desk/" + name);
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(), n);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES) << name;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
#else
    return !name.empty() && name[0] == '.';
#endif
  }
};

// While the package comes in, the folder holds one hidden file of the
// temporary pattern; once kept, only the package, visible, byte for byte.
TEST_F(PackageFileTest, HiddenWhileWrittenAndAnOrdinaryFileWhenKept) {
  PackageFile file;
  ASSERT_TRUE(file.Create(G("desk/")));
  EXPECT_TRUE(file.is_open());
  const std::string first("PK\x03\x04\0\x1A", 6);
  ASSERT_TRUE(file.Append(first));
  ASSERT_TRUE(file.Append("rest"));
  const std::vector<std::string> during = DeskFiles();
  ASSERT_EQ(during.size(), 1u);
  const std::string& temp = during[0];
  EXPECT_EQ(temp.size(), std::string(".xiti-01234567.part").size()) << temp;
  EXPECT_EQ(temp.rfind(".xiti-", 0), 0u) << temp;
  EXPECT_TRUE(temp.ends_with(".part")) << temp;
  EXPECT_TRUE(Hidden(temp)) << temp;

  EXPECT_EQ(file.Keep(G("pkg_v1.3.zip")), G("desk/pkg_v1.3.zip"));
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(DeskFiles(), std::vector<std::string>{"pkg_v1.3.zip"});
  EXPECT_FALSE(Hidden("pkg_v1.3.zip"));
  EXPECT_EQ(ReadFile(Path("desk/pkg_v1.3.zip")), first + "rest");
}

// A taken name is never replaced: the package gets the next free number,
// still as an ordinary file; dropped or never kept, nothing stays.
TEST_F(PackageFileTest, TakenNamesAreNumberedAndUnkeptFilesLeaveNothing) {
  WriteFile(Path("desk/pkg.zip"), "older");
  WriteFile(Path("desk/pkg(1).zip"), "old");
  {
    PackageFile file;
    ASSERT_TRUE(file.Create(G("desk/")));
    ASSERT_TRUE(file.Append("new"));
    EXPECT_EQ(file.Keep(G("pkg.zip")), G("desk/pkg(2).zip"));
  }
  EXPECT_EQ(ReadFile(Path("desk/pkg.zip")), "older");
  EXPECT_EQ(ReadFile(Path("desk/pkg(1).zip")), "old");
  EXPECT_EQ(ReadFile(Path("desk/pkg(2).zip")), "new");
  EXPECT_FALSE(Hidden("pkg(2).zip"));

  PackageFile dropped;
  ASSERT_TRUE(dropped.Create(G("desk/")));
  ASSERT_TRUE(dropped.Append("half"));
  dropped.Drop();
  EXPECT_FALSE(dropped.is_open());
  EXPECT_EQ(dropped.Keep(G("pkg.zip")), "");
  {
    PackageFile unkept;
    ASSERT_TRUE(unkept.Create(G("desk/")));
    ASSERT_TRUE(unkept.Append("half"));
  }
  EXPECT_EQ(DeskFiles(), (std::vector<std::string>{"pkg(1).zip", "pkg(2).zip", "pkg.zip"}));

  PackageFile nowhere;
  EXPECT_FALSE(nowhere.Create(G("missing/")));
  EXPECT_FALSE(nowhere.is_open());
}

}  // namespace
}  // namespace xiti
