// SPDX-License-Identifier: Apache-2.0
// Choosing and reading a file, message boxes, and the last chosen path.
//
// LastOpenedPath is one process-wide text behind a mutex; every function here
// is safe to call from any thread.
#pragma once

#include <vector>

#include "toolkit/desktop.h"
#include "toolkit/text.h"

namespace xiti {

// What one open-file dialog gave.
struct ChosenText {
  bool chosen = false;  // false: cancelled
  Text path;            // the chosen file's full path, or the prompt
  Text content;         // the file read whole as text; empty when unread
};

// Shows the open-file dialog; after a choice the current directory moves to
// the file's folder and the file is read whole (opened for reading only).
// A cancelled dialog reads nothing. LastOpenedPath becomes the chosen path,
// or the prompt when cancelled.
ChosenText ChooseAndRead(Desktop& desktop, const Text& prompt);

// ChooseAndRead for several files of one folder: the chosen files' full
// paths, none when cancelled. After a choice the current directory moves to
// their folder and LastOpenedPath becomes the first of them; nothing is read.
std::vector<Text> ChooseSeveral(Desktop& desktop, const Text& prompt);

// What ChooseAndRead gives for a file already chosen (a full path), without
// moving the current directory or LastOpenedPath.
ChosenText ReadChosenFile(const Text& path);

// The content of ChooseAndRead: empty when nothing was read.
Text ChooseAndReadText(Desktop& desktop, const Text& prompt);

// The title of the open-file dialog that shows prompt: what the user is to
// choose (导入题库, 选择要批阅的习题, 选择要处理的文本文件). Empty for a prompt
// of no known operation: the platform's own title.
Text FileDialogTitle(const Text& prompt);

// One kind of file the open-file dialog lists: its label as the dialog
// shows it, the patterns in brackets with a blank between them, and the
// patterns alone with ';' between them.
struct FileFilter {
  Text label;
  Text patterns;
};

// The kinds of file the open-file dialog that shows prompt lists, in order:
// "文本文件(*.txt)" first, then the other kinds the operation reads (answers
// typed into a table for marking; every bank format for the bank import),
// and "所有文件(*.*)" last.
std::vector<FileFilter> FileDialogFilters(const Text& prompt);

// Tells the user that a chosen path cannot be named in GBK (a task-modal
// box); the choice then counts as cancelled. Every window's dialog says it
// alike.
void ShowUnnamablePath(Desktop& desktop);

// A message box titled title, or "信息：" when title is empty.
int ShowMessage(Desktop& desktop, const Text& text, int style, const Text& title = Text());

Text LastOpenedPath();
void SetLastOpenedPath(const Text& path);

}  // namespace xiti
