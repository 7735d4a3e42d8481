// `xiti mark`: marks answered sheets as the window's 核对答案 does (report in
// front, renamed "已批阅" + name in the sheet's folder) and prints one line
// per sheet.
#include <sys/stat.h>

#include <ostream>

#include "bank/displays.h"
#include "cli/bank_option.h"
#include "cli/cli.h"
#include "marking/marking.h"
#include "toolkit/codec.h"

namespace xiti::cli {
namespace {

void PrintQuestions(std::ostream& out, int32_t count) {
  out << count << (count == 1 ? " question" : " questions");
}

// One line for one sheet; gives whether the sheet ended marked and renamed.
bool Report(std::ostream& out, const std::string& sheet, const MarkResult& r) {
  const SheetVerdict& v = r.verdict;
  out << sheet << ": ";
  switch (r.outcome) {
    case MarkOutcome::kUnrecognisedQuestion:
    case MarkOutcome::kUnrecognisedAnswer:
      if (v.question_count == 0) {
        out << "no question found";
      } else {
        PrintQuestions(out, v.question_count);
        out << ", question " << v.unrecognised << " not recognised";
      }
      out << " (";
      PrintGbk(out, r.outcome == MarkOutcome::kUnrecognisedAnswer ? "无法识别答案"_gbk
                                                                   : "无法识别题目"_gbk);
      out << "); left unchanged\n";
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
    out << ", " << v.wrong.size() << " wrong:";
    for (size_t i = 0; i < v.wrong.size(); ++i) out << (i ? ", " : " ") << v.wrong[i];
    out << " (answers ";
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

int RunMark(Invocation& inv) {
  if (inv.arguments.empty()) return inv.Usage("mark needs one or more answered sheets");
  if (!LoadCommandBank(inv)) return kExitFailed;
  Fields& fields = *inv.fields;
  const MarkingSettings settings = ReadMarkingSettings(fields);
  const MarkingBank bank = MarkingBankFor(CurrentBank(), settings);

  bool all_marked = true;
  bool unrecognised = false;
  for (const std::string& sheet : inv.arguments) {
    const std::optional<Text> path = GbkPathArgument(sheet, *inv.err);
    if (!path) {
      all_marked = false;
      continue;
    }
    struct stat st {};
    if (stat(sheet.c_str(), &st) != 0) {
      inv.Fail("cannot read the sheet '" + sheet + "': no such file");
      all_marked = false;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      inv.Fail("cannot read the sheet '" + sheet + "': it is a folder");
      all_marked = false;
      continue;
    }
    const MarkResult r = MarkSheetFile(fields, bank, settings, *path);
    all_marked &= Report(*inv.out, sheet, r);
    unrecognised |= r.outcome == MarkOutcome::kUnrecognisedQuestion ||
                    r.outcome == MarkOutcome::kUnrecognisedAnswer;
  }
  if (unrecognised) {
    ShowRecognisedFormats(fields);
    PrintField(*inv.err, fields, field::样本编辑框);
  }
  return all_marked ? kExitOk : kExitFailed;
}

}  // namespace

XITI_REGISTER_COMMAND(Command{
    "mark", "mark [--bank FILE] SHEET...",
    "mark answered sheets against the built-in bank or FILE: the report goes in front of\n"
    "      each sheet, which is renamed \"已批阅\" + its name; exit 1 when a sheet is missing,\n"
    "      not recognised or cannot be written",
    {{"--bank", true}},
    RunMark});

}  // namespace xiti::cli
