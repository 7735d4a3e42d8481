// SPDX-License-Identifier: Apache-2.0
// `xiti mark`: marks answered sheets as the window's 核对答案 does (report in
// front, renamed "已批阅" + name in the sheet's folder) and prints one line
// per sheet. A folder stands for its unmarked ".txt" sheets, so a whole
// class is marked in one go. The class's test figures (KR-20 and the like)
// are printed, and --summary, --item-stats, --responses and --report write
// what the class came to: three spreadsheet files and an HTML page. --encoding reads UTF-8 sheets
// too, and a UTF-8 sheet gets its report in UTF-8.
//
// A sheet whose generation was recorded (see record_options.h) is marked
// against its record. --void and --penalty change the scores; --again
// replaces the report of sheets marked before, --dry-run shows what marking
// would give without touching a sheet. --answers marks answers typed from
// paper sheets, a row per pupil, each against the record its code names.
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <new>
#include <ostream>
#include <set>
#include <unordered_map>
#include <utility>

#include "bank/displays.h"
#include "cli/bank_option.h"
#include "cli/cli.h"
#include "cli/cli_texts.h"
#include "cli/native_paths.h"
#include "cli/output_option.h"
#include "cli/record_options.h"
#include "cli/sheet_list.h"
#include "marking/class_marking.h"
#include "marking/class_outputs.h"
#include "marking/class_responses.h"
#include "marking/class_results.h"
#include "marking/item_analysis.h"
#include "marking/logged_marks.h"
#include "marking/marked_report.h"
#include "marking/marked_sheet_batch.h"
#include "marking/marking.h"
#include "marking/recorded_marking.h"
#include "marking/typed_answers.h"
#include "toolkit/codec.h"
#include "toolkit/csv.h"
#include "toolkit/encoding.h"
#include "toolkit/files.h"

namespace xiti::cli {
namespace {

// A sheet to mark: its name as the user sees it (as given, or the folder
// as given joined with the name found in it) and its GBK path.
struct SheetToMark {
  std::string shown;
  std::optional<Text> path;  // nullopt: the name cannot be used in GBK
};

// How one sheet went, for its line and its row in the summary.
struct SheetOutcome {
  std::string shown;
  std::optional<MarkResult> result;  // nullopt: not judged (see problem)
  RecordedMarkResult recorded;       // the record, kinds and old report behind result
  std::string problem;               // why it was not judged, as the class files say it
  std::string problem_shown;         // the same in the user's language; empty: problem
  bool inexact = false;              // characters without a GBK form read as "?"
  bool looks_utf8 = false;           // read as GBK, not recognised, and UTF-8 text
  bool skipped = false;              // marked by another run after the folder was read
  bool typed = false;                // a row of --answers, not a sheet
  std::string note;                  // said after a typed row's result
  bool named_as_marked = false;      // listed only (see ListNamedAsMarked)
};

// Sets why a sheet was not judged: in English for the class files, which
// never change with the language, and in the user's for its line.
void SetProblem(SheetOutcome& outcome, const CliText& text,
                std::initializer_list<std::string_view> arguments = {}) {
  outcome.problem = SayIn(Language::kEnglish, text, arguments);
  outcome.problem_shown = Say(text, arguments);
}

// The system's reason after a message about a file, when it gave one.
std::string SystemSays(const std::string& reason) {
  return reason.empty() ? std::string() : " (" + ShownName(reason) + ")";
}

std::string JoinFolder(const std::string& folder, const std::string& name) {
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Gathers the sheets named by the arguments. Gives kExitOk, or the exit
// status after a message when one is missing or unusable, before any sheet
// is touched.
int GatherSheets(const Invocation& inv, const std::map<std::string, std::string>& outputs,
                 FolderSheets which, std::vector<SheetToMark>& sheets) {
  std::set<std::string> seen;
  auto add = [&](const std::string& shown, std::optional<Text> path) {
    if (seen.insert(FileKey(shown)).second) sheets.push_back({shown, std::move(path)});
  };
  for (const std::string& arg : inv.arguments) {
    if (arg.empty()) return inv.Usage(std::string(Say(texts::kEmptySheetName)));
    std::optional<Text> path = GbkPathArgument(arg, *inv.err);
    if (!path) return kExitFailed;
    const PathKind kind = LookAtPath(arg).kind;
    if (kind == PathKind::kMissing) {
      return inv.Fail(Say(texts::kNoSuchSheet, {arg}));
    }
    if (kind == PathKind::kFile) {
      add(arg, std::move(path));
      continue;
    }
    if (kind != PathKind::kFolder) {
      return inv.Fail(Say(texts::kSheetNotAFile, {arg}));
    }
    const std::optional<std::vector<std::string>> names = SheetsIn(arg, which);
    if (!names) return inv.Fail(Say(texts::kCannotReadFolder, {arg}));
    for (const std::string& name : *names) {
      const std::string shown = JoinFolder(arg, name);
      // An output of this run is never one of its inputs.
      if (outputs.count(FileKey(shown))) {
        return inv.Fail(Say(texts::kSheetIsOutput, {shown}));
      }
      add(shown, NameFromNative(shown));
    }
  }
  if (sheets.empty() && !inv.arguments.empty()) {
    return inv.Fail(std::string(Say(texts::kNoSheetToMark)));
  }
  return kExitOk;
}

bool Unrecognised(const MarkResult& r);

// A sheet of a folder that is gone and whose marked name exists was marked
// by another run after this one listed the folder.
bool MarkedMeanwhile(const SheetToMark& sheet, const MarkResult& r) {
  if (r.outcome != MarkOutcome::kNotReopened || FileExists(*sheet.path)) return false;
  return FileExists(MarkedNameOf(*sheet.path));
}

// The files of the folders named that carry the marked name but were never
// marked by a run of ours (a pupil renamed the sheet): listed, not marked,
// so that they are not passed over without a word. A marked sheet from
// before the log (it starts with our report) is not listed.
void ListNamedAsMarked(const Invocation& inv, MarkingLog& log, std::vector<SheetOutcome>& out) {
  for (const std::string& arg : inv.arguments) {
    if (LookAtPath(arg).kind != PathKind::kFolder) continue;
    const std::optional<std::vector<std::string>> names = SheetsIn(arg, FolderSheets::kAll);
    if (!names) continue;
    for (const std::string& name : *names) {
      const std::string shown = JoinFolder(arg, name);
      const std::optional<Text> path = NameFromNative(shown);
      if (!path || !HasMarkedName(*path)) continue;
      const std::optional<ByteBuffer> bytes = ReadDiskBytes(*path);
      if (!bytes || OldReportLength(*bytes) > 0) continue;
      if (log.Wrote(MarkingLog::FolderOf(*path), *bytes)) continue;
      SheetOutcome outcome;
      outcome.shown = shown;
      SetProblem(outcome, texts::kNamedAsMarked);
      outcome.named_as_marked = true;
      outcome.recorded.pupil.flags.push_back({SheetFlag::kNamedAsMarked, std::string()});
      out.push_back(std::move(outcome));
    }
  }
}

// Marks one sheet as the window would: claimed, then read once, and the
// report written in front of exactly the bytes judged. A sheet read as
// UTF-8 or UTF-16 is compared in its GBK form and gets its report in its
// own encoding in front of its own bytes.
SheetOutcome MarkOne(Fields& fields, const MarkingBank& bank, const MarkingSettings& settings,
                     const SheetToMark& sheet, EncodingChoice choice,
                     const MarkingChoices& choices) {
  SheetOutcome outcome;
  outcome.shown = sheet.shown;
  if (!sheet.path) {
    SetProblem(outcome, texts::kSheetNameNotGbk);
    return outcome;
  }
  bool utf8_like = false;     // read under GBK, it looks like UTF-8
  const char* not_text = "";  // the encoding the sheet failed to read in
  Encoding encoding = Encoding::kGbk;
  const SheetDecoder decode = [&](ByteBuffer& bytes) -> std::optional<Text> {
    if (choice == EncodingChoice::kGbk) {
      // Read as the open-file dialog reads: as text.
      const std::string_view text = TextOfBytes(bytes);
      utf8_like = EncodingOf(text, EncodingChoice::kAuto) == Encoding::kUtf8;
      // Text that is the bytes unchanged is taken over: the sheet is held once.
      if (text.size() == bytes.size()) return std::optional<Text>(std::move(bytes));
      return Text(text);
    }
    // Whole (a UTF-16 file holds zero bytes), then brought into GBK.
    GbkText text = ToGbk(TextFileContent(bytes), choice);
    if (!text.well_formed) {
      not_text = EncodingName(text.encoding);
      return std::nullopt;
    }
    encoding = text.encoding;
    outcome.inexact = text.encoding != Encoding::kGbk && !text.exact;
    return std::move(text.gbk);
  };
  const MarkedSheetComposer compose = [&encoding](const Text& report, const ByteBuffer& bytes) {
    return ReportInFront(report, bytes, encoding);
  };
  try {
    outcome.recorded =
        MarkSheetWithRecords(fields, bank, settings, *sheet.path, decode, compose, choices);
  } catch (const std::bad_alloc&) {
    // Its claim and any new file begun are given up on the way out.
    SetProblem(outcome, texts::kSheetTooLarge);
    return outcome;
  }
  if (*not_text != '\0') {
    SetProblem(outcome, texts::kSheetBadEncoding, {not_text});
    return outcome;
  }
  if (outcome.recorded.no_old_report) {
    SetProblem(outcome, texts::kNoReportToReplace);
    return outcome;
  }
  outcome.result = outcome.recorded.mark;
  if (choice == EncodingChoice::kGbk && Unrecognised(*outcome.result)) {
    outcome.looks_utf8 = utf8_like;
  }
  return outcome;
}

// The sheet's result once its batch is finished (see MarkedSheetBatch).
void Settle(SheetOutcome& outcome, const SheetToMark& sheet,
            const std::vector<MarkResult>& finished) {
  SettleMarkResult(outcome.recorded.mark, finished);
  if (!outcome.result) return;
  outcome.result = outcome.recorded.mark;
  outcome.skipped = MarkedMeanwhile(sheet, *outcome.result);
}

void PrintQuestions(std::ostream& out, int32_t count) {
  out << SayCount(count, texts::kOneQuestion, texts::kManyQuestions);
}

bool Unrecognised(const MarkResult& r) {
  return r.outcome == MarkOutcome::kUnrecognisedQuestion ||
         r.outcome == MarkOutcome::kUnrecognisedAnswer;
}

// "question 4 not recognised (无法识别答案)" or "no question found (…)".
std::string UnrecognisedReason(const MarkResult& r) {
  std::string reason =
      r.verdict.question_count == 0
          ? std::string(Say(texts::kNoQuestionFound))
          : Say(texts::kQuestionNotRecognised, {std::to_string(r.verdict.unrecognised)});
  return reason + " (" +
         GbkToUtf8(r.outcome == MarkOutcome::kUnrecognisedAnswer ? "无法识别答案"_gbk
                                                                 : "无法识别题目"_gbk) +
         ")";
}

std::string WrongQuestions(const SheetVerdict& v, const char* between) {
  std::string out;
  for (size_t i = 0; i < v.wrong.size(); ++i) {
    if (i) out += between;
    out += std::to_string(v.wrong[i]);
  }
  return out;
}

// How the lines of a run read beyond today's.
struct ReportStyle {
  bool dry_run = false;
  bool scores = false;  // --void or --penalty given: print each score
  double penalty = 0;
};

// "all right" or the answers of an old report's lines.
std::string OldResult(const Text& old) {
  const std::optional<ReadReport> read = ReadMarkedReport(old);
  if (!read) return Say(texts::kOldAnswers, {GbkToUtf8(old)});
  if (read->all_right) return std::string(Say(texts::kAllRight));
  return Say(texts::kOldAnswers, {GbkToUtf8(read->entries.pupil)}) +
         Say(texts::kOldRight, {GbkToUtf8(read->entries.correct)});
}

// "2 wrong, 1 blank": the questions of a report told apart as 成绩.csv's
// 答错, 未答 and 无效 count them (a wrong answer names another option).
std::string NotRightCounts(const SheetOutcome& s) {
  const SheetVerdict& v = s.result->verdict;
  // Each printed number's kind, looked up once per wrong question (a
  // pupil's sheet may hold very many).
  std::unordered_map<int32_t, AnswerKind> kinds;
  for (const MarkedQuestion& q : s.recorded.pupil.questions)
    kinds.emplace(q.printed_number, q.kind);
  int32_t wrong = 0, blank = 0, invalid = 0;
  for (const int32_t n : v.wrong) {
    const auto found = kinds.find(n);
    const AnswerKind kind = found == kinds.end() ? AnswerKind::kWrong : found->second;
    blank += kind == AnswerKind::kBlank;
    invalid += kind == AnswerKind::kInvalid;
    wrong += kind != AnswerKind::kBlank && kind != AnswerKind::kInvalid;
  }
  std::string counts;
  for (const auto& [count, what] :
       {std::pair{wrong, &texts::kCountWrong}, std::pair{blank, &texts::kCountBlank},
        std::pair{invalid, &texts::kCountInvalid}}) {
    if (count == 0) continue;
    if (!counts.empty()) counts += Say(texts::kListBetween);
    counts += Say(*what, {std::to_string(count)});
  }
  return counts;
}

// The figures a record adds to a sheet's line: changes, the score.
void PrintRecordedDetails(std::ostream& out, const SheetOutcome& s, const ReportStyle& style) {
  const PupilResult& pupil = s.recorded.pupil;
  // A sheet marked from its own options reads as it always has.
  if (!pupil.record_found && !style.scores) return;
  const PupilTally t = TallyOf(pupil, style.penalty);
  if (!s.recorded.edited.empty()) {
    out << Say(s.recorded.edited.size() > 1 ? texts::kEditedQuestions : texts::kEditedQuestion);
    for (size_t i = 0; i < s.recorded.edited.size(); ++i) {
      out << (i ? Say(texts::kListBetween) : " ") << s.recorded.edited[i];
    }
    out << Say(texts::kEditedQuestionEnd);
  }
  if (!s.recorded.changed_lines.empty()) {
    out << Say(s.recorded.changed_lines.size() > 1 ? texts::kChangedLines : texts::kChangedLine);
    for (size_t i = 0; i < s.recorded.changed_lines.size(); ++i) {
      out << (i ? Say(texts::kListBetween) : " ") << s.recorded.changed_lines[i];
    }
    out << Say(texts::kChangedLinesEnd);
  }
  if (!s.recorded.not_in_record.empty()) {
    out << Say(s.recorded.not_in_record.size() > 1 ? texts::kNotInRecords : texts::kNotInRecord);
    for (size_t i = 0; i < s.recorded.not_in_record.size(); ++i) {
      out << (i ? Say(texts::kListBetween) : " ") << s.recorded.not_in_record[i];
    }
    out << Say(texts::kNotInRecordEnd);
  }
  if (t.voided) out << Say(texts::kVoided, {std::to_string(t.voided)});
  if (pupil.record_found || style.scores) {
    char score[32];
    snprintf(score, sizeof score, "%.1f", t.score);
    out << Say(texts::kScore, {score});
  }
}

// Why no question of a sheet counts: "no question could be judged (3
// changed in the bank since generation, 2 voided)".
std::string NothingCountedReason(const SheetOutcome& s) {
  const PupilTally t = TallyOf(s.recorded.pupil, 0);
  std::string why;
  if (t.changed) why = Say(texts::kChangedSinceGeneration, {std::to_string(t.changed)});
  if (t.voided) {
    if (!why.empty()) why += Say(texts::kListBetween);
    why += Say(texts::kVoidedCount, {std::to_string(t.voided)});
  }
  return std::string(Say(texts::kNothingJudged)) + (why.empty() ? std::string() : " (" + why + ")");
}

const std::string& ShownProblem(const SheetOutcome& s) {
  return s.problem_shown.empty() ? s.problem : s.problem_shown;
}

// One line for one sheet; gives whether the sheet ended marked and renamed.
bool Report(std::ostream& out, const SheetOutcome& s, const ReportStyle& style) {
  // A typed row is named by the pupil, not by a path.
  out << (s.typed ? ShownName(s.shown) : ShownPath(s.shown)) << ": ";
  if (s.named_as_marked) {
    out << ShownProblem(s) << Say(texts::kLeftUnchanged) << "\n";
    return true;  // a flag, which never changes the exit status
  }
  if (!s.result) {
    out << ShownName(ShownProblem(s)) << (s.typed ? "" : Say(texts::kLeftUnchanged)) << "\n";
    return false;
  }
  const MarkResult& r = *s.result;
  const SheetVerdict& v = r.verdict;
  if (s.skipped) {
    out << Say(texts::kMarkedMeanwhile) << "\n";
    return true;
  }
  if (s.recorded.only_renamed) {
    out << Say(texts::kOnlyRenamed);
    PrintGbkPathLine(out, r.marked_path);
    return true;
  }
  switch (r.outcome) {
    case MarkOutcome::kClaimedElsewhere:
      out << Say(texts::kClaimedElsewhere) << "\n";
      return true;
    case MarkOutcome::kChanged:
      out << Say(texts::kChangedWhileMarked) << "\n";
      return false;
    case MarkOutcome::kUnrecognisedQuestion:
    case MarkOutcome::kUnrecognisedAnswer:
      if (v.question_count > 0) {
        PrintQuestions(out, v.question_count);
        out << ", ";
      }
      out << UnrecognisedReason(r) << Say(texts::kLeftUnchanged) << "\n";
      return false;
    case MarkOutcome::kNothingCounted:
      out << NothingCountedReason(s) << Say(texts::kLeftUnchanged) << "\n";
      return false;
    case MarkOutcome::kNotReopened:
      out << Say(texts::kNotReopened) << SystemSays(r.failure) << Say(texts::kLeftUnchanged)
          << "\n";
      return false;
    case MarkOutcome::kWriteFailed:
    case MarkOutcome::kPending:  // settled before it is reported
      out << Say(texts::kNotWritten) << SystemSays(r.failure) << Say(texts::kLeftUnchanged) << "\n";
      return false;
    case MarkOutcome::kMarked:
    case MarkOutcome::kRenameFailed:
      break;
  }
  if (s.recorded.old_report)
    out << Say(texts::kWasNow, {ShownName(OldResult(*s.recorded.old_report))});
  PrintQuestions(out, v.question_count);
  if (s.recorded.pupil.record_found) {
    out << Say(texts::kSheetCode, {s.recorded.pupil.sheet_code});
  }
  if (v.wrong.empty()) {
    // Right in every question that counted; say so when some did not.
    const PupilTally t = TallyOf(s.recorded.pupil, 0);
    out << Say(texts::kCommaAllRight);
    if (t.changed + t.voided > 0)
      out << Say(texts::kNotCounted, {std::to_string(t.changed + t.voided)});
  } else {
    out << Say(texts::kWrong, {NotRightCounts(s), WrongQuestions(v, ", ")});
    // What a pupil wrote is shown escaped, as a name is.
    PrintGbkName(out, v.report.pupil);
    out << Say(texts::kWrongRight);
    PrintGbkName(out, v.report.correct);
    out << Say(texts::kWrongEnd);
  }
  PrintRecordedDetails(out, s, style);
  if (r.ownership == Ownership::kOwnerLost) {
    out << Say(texts::kOwnerLost);
  }
  if (s.typed) {
    out << ShownName(s.note) << "\n";
    return true;
  }
  if (style.dry_run) {
    out << Say(texts::kDryRun) << "\n";
    return true;
  }
  if (s.recorded.old_report) {
    out << Say(texts::kMarkedAgain) << "\n";
    return true;
  }
  if (r.outcome == MarkOutcome::kMarked) {
    out << Say(texts::kMarkedAs);
    PrintGbkPathLine(out, r.marked_path);
    return true;
  }
  // "已批阅" takes 9 bytes (3 UTF-16 units) of what a file name may have.
  const std::string shown = WithSlashes(s.shown);
  const size_t slash = shown.rfind('/');
  const std::string name = shown.substr(slash == std::string::npos ? 0 : slash + 1);
  out << Say(texts::kKeepsName,
             {Say(NameTooLong("已批阅" + name) ? texts::kNameTooLong : texts::kNameTaken)})
      << "\n";
  return false;
}

// A line for each sheet or row the teacher should look at twice, after
// the lines of the run: "flagged: 打乱的习题[3].txt: copy (same sheet as
// 打乱的习题[1].txt)", in the user's language. Flags never change the exit
// status.
void PrintFlags(std::ostream& out, const ClassResults& results) {
  const Language language = ShownLanguage();
  for (const PupilResult& p : results.pupils) {
    if (p.flags.empty()) continue;
    out << Say(texts::kFlagged) << ShownName(p.sheet) << ": " << FlagsText(p.flags, language)
        << "\n";
  }
}

// --void Q... (bank lines, apart by commas or blanks) and --penalty F (a
// number or a fraction such as 1/3). Gives false with the exit status in
// status when one is unusable.
bool ScoringOptions(const Invocation& inv, MarkingChoices& choices, ReportStyle& style,
                    int& status) {
  if (auto voided = inv.Option("--void")) {
    std::string item;
    for (size_t i = 0; i <= voided->size(); ++i) {
      const char c = i < voided->size() ? (*voided)[i] : ',';
      if (c != ',' && c != ' ') {
        item += c;
        continue;
      }
      if (item.empty()) continue;
      if (item.size() > 9 || item.find_first_not_of("0123456789") != std::string::npos ||
          std::stoi(item) == 0) {
        status = inv.Usage(std::string(Say(texts::kBadVoid)));
        return false;
      }
      choices.voided.insert(std::stoi(item));
      item.clear();
    }
    if (choices.voided.empty()) {
      status = inv.Usage(std::string(Say(texts::kBadVoid)));
      return false;
    }
    style.scores = true;
  }
  if (auto penalty = inv.Option("--penalty")) {
    const size_t slash = penalty->find('/');
    auto number = [](const std::string& text, double& value) {
      if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
      char* end = nullptr;
      value = strtod(text.c_str(), &end);
      return end == text.c_str() + text.size();
    };
    double top = 0, bottom = 1;
    const bool ok = slash == std::string::npos
                        ? number(*penalty, top)
                        : number(penalty->substr(0, slash), top) &&
                              number(penalty->substr(slash + 1), bottom) && bottom > 0;
    // Digits beyond what a number holds read as infinite, and infinite over
    // infinite is not a number: each part and the share must be finite.
    const double share = ok ? top / bottom : -1;
    if (!ok || !std::isfinite(top) || !std::isfinite(bottom) || !std::isfinite(share) ||
        !(share >= 0 && share <= 1)) {
      status = inv.Usage(std::string(Say(texts::kBadPenalty)));
      return false;
    }
    style.penalty = share;
    style.scores = true;
  }
  return true;
}

// The rows of the --answers file at path (GBK), each marked against the
// record its sheet code names, as outcomes after the sheets'. Gives false
// after a message when the file cannot be read at all.
bool MarkTypedAnswers(const Invocation& inv, const std::string& shown, const Text& path,
                      const MarkingBank& bank, const MarkingSettings& settings,
                      const MarkingChoices& choices, std::vector<SheetOutcome>& outcomes) {
  const std::optional<ByteBuffer> bytes =
      LookAtPath(shown).kind == PathKind::kFile ? ReadDiskBytes(path) : std::nullopt;
  if (!bytes) {
    inv.Fail(Say(texts::kCannotReadAnswers, {shown}));
    return false;
  }
  const TypedAnswersFile file = ReadTypedAnswers(*bytes);
  if (!file.problem.empty()) {
    inv.Fail(Say(texts::kCannotReadAnswersWhy, {shown, file.problem}));
    return false;
  }
  if (file.rows.empty()) {
    inv.Fail(Say(texts::kNoAnswerRows, {shown}));
    return false;
  }
  // The rows ask a few sheets' questions over and over: each found once.
  RecordedLayouts layouts;
  MarkingChoices row_choices = choices;
  row_choices.layouts = &layouts;
  outcomes.reserve(outcomes.size() + file.rows.size());
  for (const TypedAnswerRow& row : file.rows) {
    SheetOutcome outcome;
    outcome.typed = true;
    const std::string where = shown + " row " + std::to_string(row.line);
    outcome.shown = row.name.empty() ? where : GbkToUtf8(row.name);
    TypedRowMarking marking = MarkTypedRow(*choices.records, bank, settings, row_choices, row);
    if (choices.log && !choices.dry_run) StageTypedRow(*choices.log, path, row, marking);
    if (marking.status != TypedRowStatus::kMarked) {
      outcome.problem =
          TypedRowProblem(marking) + " ('" + GbkToUtf8(row.code) + "', " + where + ")";
    } else {
      // The verdict is held once, as the result; the record's copy keeps
      // only what marking came to. Its question list is not reported (the
      // class's figures come from the pupil's questions): not kept for
      // each of many rows.
      outcome.result = std::move(marking.result.mark);
      outcome.result->verdict.questions = std::vector<QuestionOutcome>();
      outcome.recorded = std::move(marking.result);
      outcome.recorded.mark = MarkResult();
      outcome.recorded.mark.outcome = outcome.result->outcome;
      outcome.recorded.pupil.sheet = outcome.shown;
      if (marking.typed < marking.asked) {
        outcome.note = Say(texts::kFewTyped,
                           {std::to_string(marking.typed), std::to_string(marking.asked), where});
      }
    }
    outcomes.push_back(std::move(outcome));
  }
  if (choices.log && !choices.dry_run) {
    if (const std::string problem = choices.log->Commit(); !problem.empty()) {
      *inv.err << "xiti: " << Say(texts::kLogNotWritten, {ShownName(problem)}) << "\n";
    }
  }
  return true;
}

}  // namespace

int RunMark(Invocation& inv) {
  const std::optional<EncodingChoice> encoding = EncodingOption(inv);
  if (!encoding) return kExitUsage;
  int status = kExitOk;
  std::optional<OutputFile> summary, items, responses, report;
  if (!OutputOption(inv, "--summary", summary, status) ||
      !OutputOption(inv, "--item-stats", items, status) ||
      !OutputOption(inv, "--responses", responses, status) ||
      !OutputOption(inv, "--report", report, status)) {
    return status;
  }
  std::map<std::string, std::string> outputs;  // file key -> its option
  std::vector<const OutputFile*> output_list;
  for (const auto* file : {&summary, &items, &responses, &report}) {
    if (!*file) continue;
    output_list.push_back(&**file);
    if ((*file)->place == OutputPlace::kFile) {
      outputs.emplace(FileKey((*file)->shown), (*file)->option);
    }
  }
  const std::optional<std::string> answers = inv.Option("--answers");
  std::optional<Text> answers_path;
  if (answers) {
    if (answers->empty()) return inv.Usage(std::string(Say(texts::kAnswersNeedsFile)));
    answers_path = GbkPathArgument(*answers, *inv.err);
    if (!answers_path) return kExitFailed;
    if (inv.Option("--again")) return inv.Usage(std::string(Say(texts::kAgainNotAnswers)));
  } else if (inv.arguments.empty()) {
    return inv.Usage(std::string(Say(texts::kMarkNeedsSheets)));
  }
  MarkingChoices choices;
  ReportStyle style;
  if (!ScoringOptions(inv, choices, style, status)) return status;
  choices.again = inv.Option("--again").has_value();
  choices.dry_run = style.dry_run = inv.Option("--dry-run").has_value();
  // A sheet left marked but not renamed by a stopped run is named now.
  choices.finish_naming = !choices.again;
  // An input of this run is never written: the bank, or a sheet named as such.
  std::vector<std::string> inputs = inv.arguments;
  if (const auto bank = inv.Option("--bank")) inputs.push_back(*bank);
  if (answers) inputs.push_back(*answers);
  if (!OutputsApart(inv, output_list, inputs)) return kExitFailed;
  std::vector<SheetToMark> sheets;
  if (const int gathered = GatherSheets(
          inv, outputs, choices.again ? FolderSheets::kAll : FolderSheets::kUnmarked, sheets);
      gathered != kExitOk) {
    return gathered;
  }
  const RecordingChoice recording = RecordingOptions(inv);
  if (answers && !recording.record) {
    return inv.Usage(std::string(Say(texts::kAnswersNeedRecords)));
  }
  std::optional<RecordStore> store;
  std::optional<MarkingLog> log;
  if (recording.record) {
    choices.records = &store.emplace(recording.data_folder);
    choices.log = &log.emplace(recording.data_folder);
  }
  // Records that cannot be read at all stop the run before anything is marked.
  if (const std::string problem = store ? store->Open() : std::string(); !problem.empty()) {
    return inv.Fail(RecordsProblemText(problem, recording, WithoutRecords::kPossible));
  }
  if (!LoadCommandBank(inv, *encoding)) return kExitFailed;
  // A voided line is one of the bank's, checked before any sheet is marked.
  if (const size_t lines = CurrentBank()->Count();
      !choices.voided.empty() && static_cast<size_t>(*choices.voided.rbegin()) > lines) {
    return inv.Usage(Say(texts::kVoidBeyondBank, {std::to_string(*choices.voided.rbegin()),
                                                  SayCount(static_cast<int64_t>(lines),
                                                           texts::kOneLine, texts::kManyLines)}));
  }

  Fields& fields = *inv.fields;
  const MarkingSettings settings = ReadMarkingSettings(fields);
  const MarkingBank bank = MarkingBankFor(CurrentBank(), settings);
  bool all_marked = true;
  bool unrecognised = false;
  std::vector<SheetOutcome> outcomes;
  outcomes.reserve(sheets.size());
  // The marked sheets are written in batches: their flushes to disk overlap,
  // and each sheet is still renamed only once its new content is on disk.
  MarkedSheetBatch batch;
  choices.batch = &batch;
  if (choices.log) {
    // What the batch wrote is in the log before any sheet takes its name.
    // A log that cannot be written (a data folder of another user) does
    // not stop the marking: the teacher is told what is lost.
    batch.BeforeNaming([&] {
      const std::string problem = choices.log->Commit();
      if (!problem.empty()) {
        *inv.err << "xiti: " << Say(texts::kLogNotWrittenMarked, {ShownName(problem)}) << "\n";
      }
    });
  }
  size_t reported = 0;
  for (size_t i = 0; i < sheets.size(); ++i) {
    outcomes.push_back(MarkOne(fields, bank, settings, sheets[i], *encoding, choices));
    if (!batch.full() && i + 1 < sheets.size()) continue;
    const std::vector<MarkResult> finished = batch.Finish();
    for (; reported < outcomes.size(); ++reported) {
      SheetOutcome& outcome = outcomes[reported];
      Settle(outcome, sheets[reported], finished);
      if (outcome.inexact) {
        *inv.err << "xiti: " << Say(texts::kNotGbkSheet, {ShownPath(outcome.shown)}) << "\n";
      }
      if (outcome.looks_utf8) {
        *inv.err << "xiti: " << Say(texts::kSheetLooksUtf8, {ShownPath(outcome.shown)}) << "\n";
      }
      all_marked &= Report(*inv.out, outcome, style);
      unrecognised |= outcome.result && Unrecognised(*outcome.result);
    }
  }
  choices.batch = nullptr;
  if (choices.log && !choices.again) ListNamedAsMarked(inv, *choices.log, outcomes);
  if (answers_path &&
      !MarkTypedAnswers(inv, *answers, *answers_path, bank, settings, choices, outcomes)) {
    return kExitFailed;
  }
  for (size_t i = sheets.size(); i < outcomes.size(); ++i) {
    all_marked &= Report(*inv.out, outcomes[i], style);
  }
  if (store) PrintRecordFaults(*inv.err, store->Faults());
  if (unrecognised) {
    // The window's text area: the formats, then the question that stopped
    // each sheet.
    ShowRecognisedFormats(fields);
    for (const SheetOutcome& o : outcomes) {
      if (o.result && Unrecognised(*o.result)) {
        fields.AppendFieldText(field::样本编辑框,
                               {UnrecognisedLine(o.result->verdict.unrecognised)});
      }
    }
    PrintField(*inv.err, fields, field::样本编辑框);
  }
  // What each pupil was asked and answered, for the class outputs.
  std::vector<PupilResult> run_pupils;
  run_pupils.reserve(outcomes.size());
  for (SheetOutcome& o : outcomes) {
    PupilResult pupil = PupilOfMarking(o.recorded, o.shown);
    o.recorded.pupil = PupilResult();  // reported already: held once, in results
    pupil.judged = pupil.judged && o.result;
    if (o.typed) pupil.source = PupilSource::kTypedRow;
    if (!pupil.judged && !o.problem.empty()) pupil.problem = o.problem;
    run_pupils.push_back(std::move(pupil));
  }
  // For sheets the class is their folder: in the class files the sheets
  // marked there by earlier runs join this run's, as the marking log has
  // them (typed rows are a class of their own). Figures and class files then
  // come from the log as it stands under its lock, so the last of two runs
  // at once writes both. Without class files the run's lines are its own.
  std::vector<MarkedFolder> folders;
  for (size_t i = 0; choices.log && !output_list.empty() && i < sheets.size(); ++i) {
    if (!sheets[i].path) continue;
    const std::optional<MarkResult>& result = outcomes[i].result;
    AddRunSheet(folders, *sheets[i].path, outcomes[i].shown, result ? result->marked_path : Text());
  }
  bool written = true;
  auto describe_class = [&](const MarkingLog::EntriesByFolder& entries) {
    ClassResults results;
    results.pupils =
        EarlierPupils(folders, entries, *CurrentBank(), settings.separator, choices.voided);
    for (PupilResult& pupil : ReadBackUnlogged(fields, bank, settings, choices, folders, entries)) {
      results.pupils.push_back(std::move(pupil));
    }
    const size_t earlier = results.pupils.size();
    if (earlier > 0) {
      *inv.out << Say(texts::kClassEarlier, {SayCount(static_cast<int64_t>(earlier),
                                                      texts::kOneSheet, texts::kManySheets)})
               << "\n";
    }
    results.pupils = FolderClass(std::move(results.pupils), std::move(run_pupils));
    // The class's figures, for a class or whenever a class output is asked;
    // the pupils flagged as a class shows them.
    ScoringSettings scoring;
    scoring.void_lines.assign(choices.voided.begin(), choices.voided.end());
    scoring.penalty = style.penalty;
    const ClassFigures figures = FiguresOfClass(std::move(results), scoring);
    const size_t judged = static_cast<size_t>(
        std::count_if(figures.results.pupils.begin(), figures.results.pupils.end(),
                      [](const PupilResult& p) { return p.judged && p.counted; }));
    if (choices.records) {
      std::string unrecorded;
      for (size_t i = earlier; i < figures.results.pupils.size(); ++i) {
        const PupilResult& pupil = figures.results.pupils[i];
        if (pupil.judged && !pupil.record_found && pupil.flags.empty()) {
          unrecorded += (unrecorded.empty() ? "" : ", ") + ShownPath(pupil.sheet);
        }
      }
      if (!unrecorded.empty()) {
        *inv.err << "xiti: " << Say(texts::kNoRecordOf, {unrecorded}) << "\n";
      }
    }
    PrintFlags(*inv.out, figures.results);
    const ClassResponses& class_responses = figures.responses;
    const ClassAnalysis& analysis = figures.analysis;
    if (judged > 1 || !output_list.empty()) *inv.out << TestFigureLines(analysis.test);
    // Class files are read by all who may, written by the teacher alone. A
    // dry run writes no file at all: it only says what it would write (what
    // goes to standard output is shown).
    constexpr FileAccess kClassFile = FileAccess::kShared;
    auto write = [&](const std::optional<OutputFile>& file, const auto& bytes) {
      if (!file) return;
      if (style.dry_run && file->place == OutputPlace::kFile) {
        *inv.out << Say(texts::kOutputDryRun, {file->option.substr(2)}) << "\n";
        return;
      }
      written &= WriteOutput(inv, *file, bytes(), kClassFile);
    };
    write(summary, [&] { return ClassSummaryCsv(figures.results, scoring); });
    write(items, [&] { return ClassItemStatsCsv(analysis); });
    write(responses, [&] { return ClassResponsesCsv(class_responses); });
    write(report, [&] { return ClassReportHtml(figures.results, class_responses, analysis); });
  };
  if (folders.empty()) {
    describe_class({});
  } else if (const std::string problem = choices.log->WithEntries(KeysOf(folders), describe_class);
             !problem.empty()) {
    *inv.err << "xiti: " << Say(texts::kLogNotRead, {ShownName(problem)}) << "\n";
  }
  return all_marked && written ? kExitOk : kExitFailed;
}

}  // namespace xiti::cli
