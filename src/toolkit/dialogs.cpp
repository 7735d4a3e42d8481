// SPDX-License-Identifier: Apache-2.0
#include "toolkit/dialogs.h"

#include "toolkit/codec.h"
#include "toolkit/files.h"
#include "toolkit/mutex.h"

namespace xiti {
namespace {

// The path last opened in a dialog.
struct LastPath {
  Mutex mu;
  // Every read and write of value takes mu.
  Text value XITI_GUARDED_BY(mu);
};

LastPath& Last() {
  // The static is set up once, on the first call, even when several threads call at the same time.
  static LastPath* last = new LastPath;  // lives to the end of the process
  return *last;
}

}  // namespace

namespace {

// A relative answer (from the command line) made absolute before the
// current directory moves.
Text Absolute(const Text& path) {
  // An empty path stays empty.
  return (!path.empty() && !IsAbsolutePath(path)) ? CurrentDirectory() + path : path;
}

void MoveToFolderOf(const Text& path) {
  const Text folder = FolderPart(path);
  // A path with no folder part leaves the current directory where it is.
  if (!folder.empty()) ChangeDirectory(folder);
}

}  // namespace

ChosenText ChooseAndRead(Desktop& desktop, const Text& prompt) {
  const std::optional<Text> path = desktop.ChooseFile(prompt);
  // On cancel, the result keeps its defaults except path, which holds the prompt; the prompt also
  // becomes the last opened path.
  if (!path) {
    ChosenText result;
    result.path = prompt;
    SetLastOpenedPath(prompt);
    return result;
  }
  // The path is made absolute before the directory moves, because a relative path would then
  // resolve against the new folder.
  const Text full = Absolute(*path);
  MoveToFolderOf(full);
  ChosenText result = ReadChosenFile(full);
  SetLastOpenedPath(result.path);
  return result;
}

std::vector<Text> ChooseSeveral(Desktop& desktop, const Text& prompt) {
  std::vector<Text> paths = desktop.ChooseFiles(prompt);
  if (paths.empty()) {
    SetLastOpenedPath(prompt);
    return paths;
  }
  // Every path is made absolute before the move to the first path's folder.
  for (Text& path : paths) path = Absolute(path);
  MoveToFolderOf(paths.front());
  SetLastOpenedPath(paths.front());
  return paths;
}

ChosenText ReadChosenFile(const Text& path) {
  ChosenText result;
  result.chosen = true;
  result.path = path;
  // A file that cannot be read gives empty content, but chosen is still true.
  result.content = ReadDiskText(result.path).value_or(Text());
  return result;
}

Text ChooseAndReadText(Desktop& desktop, const Text& prompt) {
  return ChooseAndRead(desktop, prompt).content;
}

Text FileDialogTitle(const Text& prompt) {
  struct Entry {
    std::string_view prompt;  // UTF-8
    std::string_view title;
  };
  // The prompts of the bank import, marking and the two duplicate-line tools.
  static constexpr Entry kTitles[] = {
      {"生成,核对习题答案使用.取消为默认题库.", "导入题库"},
      {"读入习题", "选择要批阅的习题"},
      {"需删除文中重复文本文件", "选择要处理的文本文件"},
      {"需取出文中重复文本文件", "选择要处理的文本文件"},
  };
  // The prompt is compared in UTF-8 against the table; a prompt that matches no entry gives an
  // empty title.
  const std::string utf8 = GbkToUtf8(prompt);
  for (const Entry& e : kTitles) {
    if (e.prompt == utf8) return Utf8ToGbk(e.title);
  }
  return Text();
}

std::vector<FileFilter> FileDialogFilters(const Text& prompt) {
  struct Entry {
    std::string_view prompt;  // UTF-8
    std::string_view label;
    std::string_view patterns;
  };
  // The kinds that the bank import and marking read besides text files.
  static constexpr Entry kKinds[] = {
      {"生成,核对习题答案使用.取消为默认题库.", "题库(*.txt *.csv *.gift *.aiken)",
       "*.txt;*.csv;*.gift;*.aiken"},
      {"读入习题", "答案(*.csv)", "*.csv"},
  };
  // Text files come first, then the kinds for this prompt, then all files. For "读入习题" the filters
  // are txt, csv and all files.
  std::vector<FileFilter> filters = {{"文本文件(*.txt)"_gbk, "*.txt"}};
  const std::string utf8 = GbkToUtf8(prompt);
  for (const Entry& e : kKinds) {
    if (e.prompt == utf8) filters.push_back({Utf8ToGbk(e.label), Text(e.patterns)});
  }
  filters.push_back({"所有文件(*.*)"_gbk, "*.*"});
  return filters;
}

void ShowUnnamablePath(Desktop& desktop) {
  // The message is converted to GBK once, on first use.
  static const Text kUnnamable =
      "所选文件的路径含有GBK编码无法表示的字符,无法打开。请把文件改名或移到其他文件夹后再选。"_gbk;
  ShowMessage(desktop, kUnnamable, kStyleTaskModalInfo);
}

int ShowMessage(Desktop& desktop, const Text& text, int style, const Text& title) {
  // An empty title is replaced by "信息：".
  return desktop.ShowMessage(text, style, title.empty() ? "信息："_gbk : title);
}

Text LastOpenedPath() {
  LastPath& last = Last();
  MutexLock lock(&last.mu);
  // Returns a copy taken under the lock.
  return last.value;
}

void SetLastOpenedPath(const Text& path) {
  LastPath& last = Last();
  MutexLock lock(&last.mu);
  last.value = path;
}

}  // namespace xiti
