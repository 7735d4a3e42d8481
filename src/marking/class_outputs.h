// SPDX-License-Identifier: Apache-2.0
// The texts a marked class comes to: three spreadsheet files (UTF-8 CSV with
// a byte-order mark and CR LF rows), a class report as one self-contained
// HTML page, and the test-level figures as lines for a terminal. Each
// function returns the whole text; writing it to a file is the caller's job
// (with the file helpers of the toolkit).
//
// Inputs are what the pupils answered (ClassResponses) and its analysis
// (AnalyseClass of the same responses). GBK texts of the bank and of the
// sheets come out as UTF-8.
//
// Pure functions; safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "marking/class_results.h"
#include "marking/item_analysis.h"

namespace xiti {

// One row per sheet or typed row, marked or not (then with the reason):
// 文件/姓名 (the file as handed in, or the typed name), 代码 (the record's
// sheet code), 答对, 答错, 未答, 无效, 未计分 (changed in the bank or voided),
// 得分 (points: one per right answer less the penalty per wrong one), 满分
// (the counted questions), 得分 %, 标记 (the flags, in Chinese), 原因 (why it
// was not marked, or why it is not in the class's figures), then one column
// per printed question number: the points the pupil got on question n of
// their own sheet, empty where it was not counted.
std::string ClassSummaryCsv(const ClassResults& results, const ScoringSettings& scoring);

// One row per bank question, flagged ones first (then by bank line): line,
// question, flags, counts (出题: the pupils asked it), facility and its SD, discrimination index,
// discriminative efficiency, upper-lower index, then how many chose each
// bank option (as many columns as the largest option count in the class).
// The test-level figures are not in it.
std::string ClassItemStatsCsv(const ClassAnalysis& analysis);

// The long format, one row per pupil and question asked: pupil (sheet
// file), sheet, printed number, bank line, question, code typed, bank option
// chosen, and right, wrong, blank, invalid or changed.
std::string ClassResponsesCsv(const ClassResponses& responses);

// The class report, in Chinese: the test figures (KR-20 and the split-half
// reliability beside it), a histogram of scores (scores below 0 in a bar of
// their own), a table of the pupils (every sheet or typed row of results,
// with its counts, score and flags, or why it was not marked; sortable by
// score in the page), the item table with its flags, a bar per option of
// each question named by the option's text, and what each flag and figure
// means. One page that needs no other file and no network, and prints on
// A4 without cutting a row.
std::string ClassReportHtml(const ClassResults& results, const ClassResponses& responses,
                            const ClassAnalysis& analysis);

// The test-level figures for a terminal, one per line, four decimals:
// "Pupils: 10", "Mean: 2.0000", "Median: …", "SD: …", "KR-20: 0.8123" (or
// "KR-20: - (reason)"), "Split-half: …" (or "- (reason)"), "Error ratio:
// …", "SEM: …" (from KR-20, or from the split-half figure without it), and a
// warning line
// under 20 pupils. With sheets of different questions the mean, median and
// SD are scores in percent and their names say so ("Mean (%): …").
std::string TestFigureLines(const TestFigures& test);

// A few lines (Chinese) for a window's text area after marking a class:
// the number of sheets, the mean score (%), KR-20 (or "-" and why, then the
// split-half reliability) and at most five of the questions someone missed,
// the most missed first, with their share right.
std::string ClassBriefLines(const ClassResponses& responses, const ClassAnalysis& analysis);

// The files above.
enum class ClassOutput { kSummary, kItemStats, kResponses, kReport };

// Whether a file's first bytes (at least its first line) are those of a
// file of that kind made here: the fixed start of its header row, or the
// report page's marker on its first line. A file made elsewhere under the
// same name is not, so it is never replaced by one of ours.
bool IsOurClassOutput(ClassOutput kind, std::string_view head);

}  // namespace xiti
