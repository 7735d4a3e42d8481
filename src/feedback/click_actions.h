// SPDX-License-Identifier: Apache-2.0
// The clicks of the window's buttons that do more than run their operation:
// the operation as the core defines it, plus what a window shows about it
// (progress while it runs, the outcome of a successful marking or
// generation, a line for a click ignored because the same work runs). Every
// window (Qt, Win32) calls these, so they show the same.
//
// Each function reaches the window only through Fields and Desktop; they are
// safe from any thread, and those meant for background tasks say so. fields,
// desktop, host and progress must outlive every task started here.
#pragma once

#include <functional>

#include "feedback/progress.h"
#include "linetools/duplicate_scan.h"
#include "toolkit/desktop.h"
#include "toolkit/fields.h"
#include "update/connection.h"

namespace xiti {

// Starts a routine as a detached background task; false when it could not
// be started (the routine then does not run).
using TaskStarter = std::function<bool(std::function<void()>)>;

// 核对答案, the body of its task: marks the chosen sheet or sheets.
// "正在处理…" shows from the choice on, and while a class is marked the
// status counts its files ("批阅12/40", see MarkingProgressStatus); after a
// successful marking of one
// sheet the status is "已批阅" and the text area holds the report written
// into the sheet and its new name; after several, what the class came to
// (see ClassMarkingTextArea).
void MarkClick(Fields& fields, Desktop& desktop, Progress& progress);

// 删除文本重复 and 取出文本重复, the body of their tasks: "正在处理…" shows
// from the choice of the file until the scan ends with its own status.
void DuplicatesClick(Fields& fields, Desktop& desktop, Progress& progress, DuplicateMode mode);

// 导入题库 (window thread): imports a bank as ImportBank does. When the
// open-file dialog closes, the text area is emptied of what earlier clicks
// left there; the import then writes its own lines, and when it writes
// none, the text area names the bank loaded and its count (see
// ImportedBankLine).
void ImportClick(Fields& fields, Desktop& desktop);

// 生成习题, the body of its task: writes the sheets into folder (the current
// directory at the click, taken once so that a dialog of another task
// moving it cannot split a run over two folders); fields give the settings
// as they were at the click (see SettingsAtClick). "正在处理…" shows while
// one sheet is written; while several are, the status counts them
// ("生成12/40", see
// GenerationProgressStatus); when the run ends it shows what the last sheet
// written left there ("生成完毕40"), unless the run wrote another status.
// When every requested sheet was written, the text area names the count and
// the folder; when a later sheet failed, that line is added after the
// failure's report. The sheets written are then printed into one page
// beside them (see WritePrintableSheetsIn), and a line naming it (see
// PrintableSheetsLine) ends the text area. A single sheet written is then
// opened with the desktop's opener; of several, none is.
void GenerateClick(Fields& fields, Desktop& desktop, Progress& progress, const Text& folder);

// 下载更新 (window thread): starts the update as a task with "检查更新…"
// in the status and then the download's progress, until the update ends and
// the status from before returns. The caption returns to its initial text
// when the update starts, so that it shows only this update's outcome. While an update runs the
// click starts nothing and adds a line saying so to the text area.
void UpdateClick(Fields& fields, Desktop& desktop, ConnectionHost& host, Progress& progress,
                 const TaskStarter& start_task);

}  // namespace xiti
