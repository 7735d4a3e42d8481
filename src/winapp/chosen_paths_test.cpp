// SPDX-License-Identifier: Apache-2.0
// The open-file dialog's answer read from its buffer as the dialog leaves
// it: the prompt's tail after what the dialog wrote is never a path.
#include "winapp/chosen_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace xiti {
namespace {

using Paths = std::vector<std::wstring>;

constexpr wchar_t kNul = L'\0';
// The prompts the window puts in the file-name box.
const std::wstring kImportPrompt = L"生成,核对习题答案使用.取消为默认题库.";
const std::wstring kMarkPrompt = L"读入习题";

// A buffer of length characters filled with prompt, then with what the
// dialog wrote over its start.
std::wstring Answered(const std::wstring& prompt, const std::wstring& written, size_t length) {
  std::wstring buffer(length, kNul);
  buffer.replace(0, std::min(prompt.size(), length - 1), prompt.substr(0, length - 1));
  buffer.replace(0, written.size(), written);
  return buffer;
}

TEST(ChosenPathsTest, ReadsExactlyWhatTheDialogWrote) {
  const struct {
    const char* what;
    std::wstring buffer;
    size_t file_offset;
    Paths expected;
  } cases[] = {
      {"a short path over the import prompt",
       Answered(kImportPrompt, std::wstring(L"D:\\a.txt") + kNul, 260),
       3,
       {L"D:\\a.txt"}},
      {"the reported 15-character path",
       Answered(kImportPrompt, std::wstring(L"D:\\习题\\三年级题库.txt") + kNul, 260),
       6,
       {L"D:\\习题\\三年级题库.txt"}},
      {"a path as long as the prompt",
       Answered(kImportPrompt, std::wstring(L"C:\\xx\\12345678901234.txt") + kNul, 260),
       6,
       {L"C:\\xx\\12345678901234.txt"}},
      {"one file of a multiple selection",
       Answered(kMarkPrompt, std::wstring(L"C:\\卷\\1.txt") + kNul + kNul, 32768),
       5,
       {L"C:\\卷\\1.txt"}},
      {"one file of a multiple selection, one terminator",
       Answered(kMarkPrompt, std::wstring(L"C:\\a") + kNul, 32768),
       3,
       {L"C:\\a"}},
      {"two files",
       Answered(kMarkPrompt,
                std::wstring(L"C:\\卷") + kNul + L"1.txt" + kNul + L"二.txt" + kNul + kNul, 32768),
       5,
       {L"C:\\卷\\1.txt", L"C:\\卷\\二.txt"}},
      {"two files of a drive's root",
       Answered(kMarkPrompt, std::wstring(L"D:\\") + kNul + L"a" + kNul + L"b" + kNul + kNul, 64),
       4,
       {L"D:\\a", L"D:\\b"}},
      {"a list filling the buffer exactly",
       std::wstring(L"C:\\f") + kNul + L"a" + kNul + L"b" + kNul + kNul,
       5,
       {L"C:\\f\\a", L"C:\\f\\b"}},
      {"a list running off the buffer", std::wstring(L"C:\\f") + kNul + L"a" + kNul + L"bc", 5, {}},
      {"a path running off the buffer", std::wstring(L"C:\\abc"), 3, {}},
      {"nothing written", Answered(L"", L"", 260), 0, {}},
      {"an empty buffer", std::wstring(), 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ChosenPaths(c.buffer, c.file_offset), c.expected);
  }
}

TEST(ChosenPathsTest, EveryPathLengthReadsWhole) {
  // From D:\a.txt up to the longest the system names (32767 characters),
  // over each prompt, in a buffer with room for the path and its terminator.
  for (const std::wstring& prompt : {kImportPrompt, kMarkPrompt}) {
    for (size_t length = 8; length <= 32767; length += length < 600 ? 1 : 97) {
      std::wstring path = L"D:\\";
      while (path.size() + 4 < length) path.push_back(path.size() % 2 ? L'题' : L'a');
      path += L".txt";
      ASSERT_EQ(path.size(), length);
      const size_t buffer = std::max<size_t>(260, length + 1);
      ASSERT_EQ(ChosenPaths(Answered(prompt, path + kNul, buffer), 3), Paths{path}) << length;
    }
  }
}

TEST(ChosenPathsTest, FortyLongChineseNamesOfOneFolder) {
  const std::wstring folder = L"C:\\Users\\老师\\三年级\\第二学期";
  std::wstring written = folder + kNul;
  Paths expected;
  for (int i = 0; i < 40; ++i) {
    std::wstring name = L"第" + std::to_wstring(i) + L"份";
    while (name.size() < 250) name.push_back(L'卷');
    name += L".txt";
    written += name + kNul;
    expected.push_back(folder + L"\\" + name);
  }
  written.push_back(kNul);
  EXPECT_EQ(ChosenPaths(Answered(kMarkPrompt, written, written.size()), folder.size() + 1),
            expected);
  EXPECT_EQ(ChosenPaths(Answered(kMarkPrompt, written, 32768), folder.size() + 1), expected);
  // One character short of the final terminator: none, never a list cut.
  EXPECT_EQ(
      ChosenPaths(std::wstring_view(written).substr(0, written.size() - 1), folder.size() + 1),
      Paths{});
}

TEST(ChosenPathsTest, ABufferTooSmallGrowsToWhatTheDialogAskedOrDoubles) {
  const struct {
    std::wstring buffer;
    size_t expected;
  } cases[] = {
      {std::wstring(1, wchar_t{40000}) + std::wstring(32767, L'x'), 40000},
      {std::wstring(1, wchar_t{65535}) + std::wstring(259, L'x'), 65535},
      // The number said no more than the buffer had (it holds 16 bits).
      {std::wstring(1, wchar_t{100}) + std::wstring(32767, L'x'), 65537},
      {std::wstring(1, kNul) + std::wstring(259, L'x'), 521},
  };
  for (const auto& c : cases) EXPECT_EQ(GrownBufferLength(c.buffer), c.expected);
}

}  // namespace
}  // namespace xiti
