// `xiti mark`: marks answered sheets as the window's 核对答案 does (report in
// front, renamed "已批阅" + name in the sheet's folder) and prints one line
// per sheet. A folder stands for its unmarked ".txt" sheets, so a whole
// class is marked in one go; --summary and --item-stats write what the class
// came to as spreadsheet files. --encoding reads UTF-8 sheets too, and a
// UTF-8 sheet gets its report in UTF-8.
#include <stdlib.h>

#include <memory>
#include <ostream>
#include <set>

#include "bank/displays.h"
#include "cli/bank_option.h"
#include "cli/cli.h"
#include "cli/encoding.h"
#include "cli/native_paths.h"
#include "cli/sheet_list.h"
#include "marking/class_summary.h"
#include "marking/marking.h"
#include "toolkit/codec.h"
#include "toolkit/csv.h"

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
  std::string problem;               // why it was not judged
  bool inexact = false;              // characters without a GBK form read as "?"
  bool looks_utf8 = false;           // read as GBK, not recognised, and UTF-8 text
};

// A file that a CSV option names.
struct OutputFile {
  std::string option;
  std::string shown;
  Text path;
};

// A key for "the same file": the real folder and the name in it. The last
// part is not resolved, so a symbolic link and its target stay apart, as
// marking treats them.
std::string FileKey(const std::string& native) {
  const size_t slash = native.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : native.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
  const std::optional<std::string> real = RealFolder(folder);
  return (real ? *real : folder) + "/" + name;
}

std::string JoinFolder(const std::string& folder, const std::string& name) {
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Reads and checks a CSV option. Gives false with the exit status in status
// when it is unusable; nothing is written here.
bool CsvOption(const Invocation& inv, const std::string& option, std::optional<OutputFile>& file,
               int& status) {
  const std::optional<std::string> value = inv.Option(option);
  if (!value) return true;
  if (value->empty()) {
    status = inv.Usage(option + " needs a file name");
    return false;
  }
  const std::optional<Text> path = GbkPathArgument(*value, *inv.err);
  if (!path) {
    status = kExitFailed;
    return false;
  }
  const size_t slash = value->rfind('/');
  const std::string folder = slash == std::string::npos ? "." : value->substr(0, slash + 1);
  if (LookAtPath(folder).kind != PathKind::kFolder) {
    status = inv.Fail("cannot write " + option + " '" + *value + "': no such folder");
    return false;
  }
  if (value->back() == '/' || LookAtPath(*value).kind == PathKind::kFolder) {
    status = inv.Fail("cannot write " + option + " '" + *value + "': it is a folder");
    return false;
  }
  file = OutputFile{option, *value, *path};
  return true;
}

// Gathers the sheets named by the arguments. Gives kExitOk, or the exit
// status after a message when one is missing or unusable, before any sheet
// is touched.
int GatherSheets(const Invocation& inv, const std::set<std::string>& outputs,
                 std::vector<SheetToMark>& sheets) {
  std::set<std::string> seen;
  auto add = [&](const std::string& shown, std::optional<Text> path) {
    if (seen.insert(FileKey(shown)).second) sheets.push_back({shown, std::move(path)});
  };
  for (const std::string& arg : inv.arguments) {
    if (arg.empty()) return inv.Usage("a sheet name is empty");
    std::optional<Text> path = GbkPathArgument(arg, *inv.err);
    if (!path) return kExitFailed;
    const PathKind kind = LookAtPath(arg).kind;
    if (kind == PathKind::kMissing) {
      return inv.Fail("cannot read the sheet '" + arg + "': no such file or folder");
    }
    if (kind == PathKind::kFile) {
      add(arg, std::move(path));
      continue;
    }
    if (kind != PathKind::kFolder) {
      return inv.Fail("cannot read the sheet '" + arg + "': it is not a file");
    }
    const std::optional<std::vector<std::string>> names = UnmarkedSheetsIn(arg);
    if (!names) return inv.Fail("cannot read the folder '" + arg + "'");
    for (const std::string& name : *names) {
      const std::string shown = JoinFolder(arg, name);
      // A summary kept beside the sheets is not a sheet.
      if (outputs.count(FileKey(shown))) continue;
      add(shown, NameFromNative(shown));
    }
  }
  if (sheets.empty()) {
    return inv.Fail(
        "no answered sheet to mark (a folder's sheets named \"已批阅...\" are marked already)");
  }
  return kExitOk;
}

// Marks one sheet as the window would; a sheet read as UTF-8 is compared in
// its GBK form and written back in UTF-8 in front of its own bytes.
SheetOutcome MarkOne(Fields& fields, const MarkingBank& bank, const MarkingSettings& settings,
                     const SheetToMark& sheet, EncodingChoice choice) {
  SheetOutcome outcome{sheet.shown, std::nullopt, "", false, false};
  if (!sheet.path) {
    outcome.problem = "its name holds characters that the tool cannot use (GBK)";
    return outcome;
  }
  if (choice == EncodingChoice::kGbk) {
    outcome.result = MarkSheetFile(fields, bank, settings, *sheet.path);
    if (outcome.result->outcome == MarkOutcome::kUnrecognisedQuestion ||
        outcome.result->outcome == MarkOutcome::kUnrecognisedAnswer) {
      outcome.looks_utf8 = EncodingOf(ReadDiskText(*sheet.path).value_or(Text()),
                                      EncodingChoice::kAuto) == Encoding::kUtf8;
    }
    return outcome;
  }
  // Read as MarkSheetFile reads it, then brought into GBK.
  const Text stored = ReadDiskText(*sheet.path).value_or(Text());
  GbkText text = ToGbk(stored, choice);
  if (!text.well_formed) {
    outcome.problem = "it is not UTF-8 text (see --encoding gbk or auto)";
    return outcome;
  }
  AnsweredSheet answered = SheetFromText(text.gbk);
  answered.chosen = true;
  answered.path = *sheet.path;
  if (text.encoding == Encoding::kGbk) {
    outcome.result = MarkSheet(fields, bank, settings, std::move(answered));
    return outcome;
  }
  outcome.inexact = !text.exact;
  outcome.result = MarkSheet(fields, bank, settings, std::move(answered),
                             [](const Text& report, const ByteBuffer& bytes) {
                               std::string_view rest = bytes;
                               std::string marked;
                               if (StartsWithUtf8Bom(rest)) {
                                 marked = kUtf8Bom;
                                 rest.remove_prefix(kUtf8Bom.size());
                               }
                               marked += GbkToUtf8(report);
                               marked += rest;
                               return marked;
                             });
  return outcome;
}

void PrintQuestions(std::ostream& out, int32_t count) {
  out << count << (count == 1 ? " question" : " questions");
}

bool Unrecognised(const MarkResult& r) {
  return r.outcome == MarkOutcome::kUnrecognisedQuestion ||
         r.outcome == MarkOutcome::kUnrecognisedAnswer;
}

// "question 4 not recognised (无法识别答案)" or "no question found (…)".
std::string UnrecognisedReason(const MarkResult& r) {
  std::string reason =
      r.verdict.question_count == 0
          ? "no question found"
          : "question " + std::to_string(r.verdict.unrecognised) + " not recognised";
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

// One line for one sheet; gives whether the sheet ended marked and renamed.
bool Report(std::ostream& out, const SheetOutcome& s) {
  out << s.shown << ": ";
  if (!s.result) {
    out << s.problem << "; left unchanged\n";
    return false;
  }
  const MarkResult& r = *s.result;
  const SheetVerdict& v = r.verdict;
  switch (r.outcome) {
    case MarkOutcome::kUnrecognisedQuestion:
    case MarkOutcome::kUnrecognisedAnswer:
      if (v.question_count > 0) {
        PrintQuestions(out, v.question_count);
        out << ", ";
      }
      out << UnrecognisedReason(r) << "; left unchanged\n";
      return false;
    case MarkOutcome::kNotReopened:
      out << "cannot be opened for writing; left unchanged\n";
      return false;
    case MarkOutcome::kWriteFailed:
      out << "the marked sheet could not be written; left unchanged\n";
      return false;
    case MarkOutcome::kMarked:
    case MarkOutcome::kRenameFailed:
      break;
  }
  PrintQuestions(out, v.question_count);
  if (v.wrong.empty()) {
    out << ", all right";
  } else {
    out << ", " << v.wrong.size() << " wrong: " << WrongQuestions(v, ", ") << " (answers ";
    PrintGbk(out, v.pupil_answers);
    out << " right ";
    PrintGbk(out, v.correct_answers);
    out << ")";
  }
  if (r.outcome == MarkOutcome::kMarked) {
    out << "; marked as ";
    PrintGbkLine(out, r.marked_path);
    return true;
  }
  out << "; the report is in the sheet, which keeps its name (the marked name is taken)\n";
  return false;
}

// The class summary: one row per sheet.
std::string SummaryCsv(const std::vector<SheetOutcome>& sheets) {
  CsvTable table;
  table.AddRow({"文件 file", "题数 questions", "答对 right", "答错 wrong", "得分 score (%)",
                "错题 wrong questions", "学生答案 answers given", "正确答案 correct answers",
                "备注 note"});
  for (const SheetOutcome& s : sheets) {
    std::vector<std::string> row{s.shown};
    if (!s.result) {
      row.resize(8);
      row.push_back(s.problem + "; left unchanged");
      table.AddRow(row);
      continue;
    }
    const MarkResult& r = *s.result;
    const SheetVerdict& v = r.verdict;
    if (Unrecognised(r)) {
      row.push_back(v.question_count > 0 ? std::to_string(v.question_count) : "");
      row.resize(8);
      row.push_back(UnrecognisedReason(r) + "; left unchanged");
      table.AddRow(row);
      continue;
    }
    const int32_t wrong = static_cast<int32_t>(v.wrong.size());
    const int32_t right = v.question_count - wrong;
    std::string note;
    switch (r.outcome) {
      case MarkOutcome::kRenameFailed:
        note = "marked; keeps its name (the marked name is taken)";
        break;
      case MarkOutcome::kNotReopened:
        note = "cannot be opened for writing; left unchanged";
        break;
      case MarkOutcome::kWriteFailed:
        note = "the marked sheet could not be written; left unchanged";
        break;
      default:
        break;
    }
    if (s.inexact) {
      note += std::string(note.empty() ? "" : "; ") +
              "characters that GBK cannot hold were compared as \"?\"";
    }
    table.AddRow({s.shown, std::to_string(v.question_count), std::to_string(right),
                  std::to_string(wrong), PercentText(right, v.question_count),
                  WrongQuestions(v, " "), GbkToUtf8(v.pupil_answers), GbkToUtf8(v.correct_answers),
                  note});
  }
  return table.Bytes();
}

// How often each question was asked and missed, over the judged sheets.
std::string ItemStatsCsv(const std::vector<SheetOutcome>& sheets) {
  ItemTally tally;
  for (const SheetOutcome& s : sheets) {
    if (s.result) tally.Add(s.result->verdict);
  }
  CsvTable table;
  table.AddRow({"题目 question", "出现次数 asked", "答错次数 wrong", "错误率 wrong (%)"});
  for (const ItemStat& item : tally.MostMissedFirst()) {
    table.AddRow({GbkToUtf8(item.question), std::to_string(item.asked), std::to_string(item.wrong),
                  PercentText(item.wrong, item.asked)});
  }
  return table.Bytes();
}

// Replaces the file whole; gives false after a message.
bool WriteCsv(const Invocation& inv, const OutputFile& file, const std::string& bytes) {
  if (!ReplaceFileContents(file.path, {bytes})) {
    inv.Fail("cannot write " + file.option + " '" + file.shown + "'");
    return false;
  }
  *inv.out << file.option.substr(2) << " written to " << file.shown << "\n";
  return true;
}

}  // namespace

int RunMark(Invocation& inv) {
  const std::optional<EncodingChoice> encoding = EncodingOption(inv);
  if (!encoding) return kExitUsage;
  int status = kExitOk;
  std::optional<OutputFile> summary, items;
  if (!CsvOption(inv, "--summary", summary, status) ||
      !CsvOption(inv, "--item-stats", items, status)) {
    return status;
  }
  std::set<std::string> outputs;
  for (const auto* file : {&summary, &items}) {
    if (*file && !outputs.insert(FileKey((*file)->shown)).second) {
      return inv.Usage("--summary and --item-stats name the same file");
    }
  }
  if (inv.arguments.empty()) return inv.Usage("mark needs one or more answered sheets or folders");
  std::vector<SheetToMark> sheets;
  if (const int gathered = GatherSheets(inv, outputs, sheets); gathered != kExitOk) {
    return gathered;
  }
  if (!LoadCommandBank(inv, *encoding)) return kExitFailed;

  Fields& fields = *inv.fields;
  const MarkingSettings settings = ReadMarkingSettings(fields);
  const MarkingBank bank = MarkingBankFor(CurrentBank(), settings);
  bool all_marked = true;
  bool unrecognised = false;
  std::vector<SheetOutcome> outcomes;
  outcomes.reserve(sheets.size());
  for (const SheetToMark& sheet : sheets) {
    SheetOutcome outcome = MarkOne(fields, bank, settings, sheet, *encoding);
    if (outcome.inexact) {
      *inv.err << "xiti: note: '" << outcome.shown
               << "' holds characters that GBK cannot hold; they were compared as \"?\" and "
                  "the sheet's own text is kept\n";
    }
    if (outcome.looks_utf8) {
      *inv.err << "xiti: note: '" << outcome.shown
               << "' looks like UTF-8 text; it was read as GBK (see --encoding auto)\n";
    }
    all_marked &= Report(*inv.out, outcome);
    unrecognised |= outcome.result && Unrecognised(*outcome.result);
    outcomes.push_back(std::move(outcome));
  }
  if (unrecognised) {
    ShowRecognisedFormats(fields);
    PrintField(*inv.err, fields, field::样本编辑框);
  }
  bool written = true;
  if (summary) written &= WriteCsv(inv, *summary, SummaryCsv(outcomes));
  if (items) written &= WriteCsv(inv, *items, ItemStatsCsv(outcomes));
  return all_marked && written ? kExitOk : kExitFailed;
}

}  // namespace xiti::cli
