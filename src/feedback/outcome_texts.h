// SPDX-License-Identifier: Apache-2.0
// The texts a window shows about its work besides the operations' own
// outputs: progress statuses, what a successful marking or generation did,
// and the line for a click that is ignored because its work already runs.
// All GBK; text-area texts are CR LF lines.
//
// Pure functions, safe from any thread.
#pragma once

#include <cstdint>

#include "generate/printable_file.h"
#include "marking/class_marking.h"
#include "toolkit/text.h"

namespace xiti {

// Statuses while work runs.
Text ProcessingStatus();      // "正在处理…"
Text CheckingUpdateStatus();  // "检查更新…"
// The download so far: "下载" + whole kilobytes + "KB" below a megabyte,
// then megabytes, to a tenth below a hundred ("下载12.5MB", "下载512MB").
Text DownloadedStatus(uint64_t bytes);

// Sheets written so far of a run: "生成" + done + "/" + total, or without
// the total from 1000 on ("生成120/500", "生成1200").
Text GenerationProgressStatus(int32_t done, int32_t total);
// Sheets marked so far of a class, the same way: "批阅12/40", "批阅1200".
Text MarkingProgressStatus(int32_t done, int32_t total);

// The status after a successful marking: "已批阅".
Text MarkedStatus();

// When a chosen file did not fit in memory: the status "内存不足" and the
// text-area line (also the message) saying the file is too large and that
// nothing was changed.
Text OutOfMemoryStatus();
Text OutOfMemoryText();

// The text area after marking, replacing what it held, in this order: the
// failure (if any), then the lines of the sheet or sheets (see
// MarkedSheetLines), then one note on the encoding or format when the sheet
// was not plain GBK in the line format. Empty parts are left out; each part
// ends with a line end.
Text MarkingTextArea(const Text& failure, const Text& lines, const Text& note);

// The lines of one marked sheet: the report written in front of it, then
// "已改名为:" + the sheet's new name.
Text MarkedSheetLines(const Text& report, const Text& new_name);

// The line that names what a marking flagged about one sheet or row (see
// sheet_flags.h): "标记:" + name + ":" + the flags in Chinese; empty when
// nothing was flagged.
Text FlagLine(const Text& name, const std::vector<SheetFlagNote>& flags);

// The text area after marking several sheets at once (a class), in this
// order: a line per sheet that was not marked (its name and why), a line
// per sheet or row flagged (see FlagLine), a line
// per file of typed answers that could not be read and per typed row that
// was not marked or lacked answers (the file's name, the row's line and the
// pupil's name, and why), the class's brief figures (see ClassBriefLines),
// then the class files written or a line per file that was not (its name and
// why), and a line per name that something else kept, so that the file went
// under a suffix ("成绩.csv:同名文件不是本程序生成的,未覆盖,改为写入:成绩(1).csv").
Text ClassMarkingTextArea(const ClassMarking& marking);

// The status after marking a class: "已批阅" when every sheet and typed row
// was marked and every class file written, otherwise MarkFailedStatus().
Text ClassMarkingStatus(const ClassMarking& marking);

// The lines of one sheet marked again: the new report, then
// "已重新批阅,文件名不变:" + the sheet's name.
Text MarkedAgainLines(const Text& report, const Text& name);

// The text-area lines for the chosen sheets marked before that the teacher
// chose to leave as they are, one per sheet: its name +
// ":已批阅过,未重新批阅,文件未改动"; empty for none.
Text LeftAsMarkedLines(const std::vector<Text>& paths);

// The status when every chosen sheet was left as it was: "未重新批阅".
Text LeftAsMarkedStatus();

// The text-area line after a bank import that wrote nothing else:
// "已导入题库:" + the file's name + ",题数:" + count, or for the built-in bank
// (name empty) "已导入默认题库,题数:" + count.
Text ImportedBankLine(const Text& name, int32_t count);

// How a window's text area writes the folders of a path: apart by "/", or
// by "\" as Windows shows paths; kNativeSeparator is this system's way.
enum class PathSeparator { kSlash, kBackslash };
#ifdef _WIN32
inline constexpr PathSeparator kNativeSeparator = PathSeparator::kBackslash;
#else
inline constexpr PathSeparator kNativeSeparator = PathSeparator::kSlash;
#endif

// path (GBK, folders apart by "/") with its folders apart by separator.
Text ShownPathText(const Text& path, PathSeparator separator = kNativeSeparator);

// The text area after generation: how many sheets were written and the
// folder they went to (see ShownPathText).
Text GeneratedSheetsText(int32_t count, const Text& folder,
                         PathSeparator separator = kNativeSeparator);

// The text-area line that follows GeneratedSheetsText about the printable
// sheets of the run: "可打印的习题(双击此行打开):" + the file's full path
// (see OpenFileNamedOnLine, ShownPathText), or the file's name and why it
// was not written.
Text PrintableSheetsLine(const PrintableFileOutcome& outcome,
                         PathSeparator separator = kNativeSeparator);

// The text-area line for a click of 下载更新 while an update runs.
Text UpdateAlreadyRunningLine();

}  // namespace xiti
