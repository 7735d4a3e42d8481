// SPDX-License-Identifier: Apache-2.0
// `xiti generate`: writes shuffled exercise sheets as the window's 生成习题
// does, from the built-in bank or --bank FILE, into --out DIR or the current
// folder, and prints the path of each sheet written. --encoding tells how the
// bank is read; the sheets are GBK, as the window writes them, unless
// --encoding utf-8 asks for UTF-8. The run's sheet record is kept in the
// user's data folder (see record_options.h); --key and --key-long write its
// answer key for the teacher; --print and --print-key the printable sheets
// and key booklet of the paper route.

#include <functional>
#include <ostream>
#include <tuple>
#include <vector>

#include "cli/bank_option.h"
#include "cli/cli.h"
#include "cli/cli_texts.h"
#include "cli/native_paths.h"
#include "cli/output_option.h"
#include "cli/record_options.h"
#include "generate/answer_key.h"
#include "generate/printable.h"
#include "generate/sheet_targets.h"
#include "generate/sheets.h"
#include "toolkit/codec.h"
#include "toolkit/csv.h"
#include "toolkit/encoding.h"
#include "toolkit/files.h"

namespace xiti::cli {
namespace {

// Rewrites the first count sheets in folder as UTF-8 with a byte-order mark,
// each replaced whole. Gives false after a message when one cannot be.
bool SheetsToUtf8(const Invocation& inv, const Text& folder, int32_t count) {
  for (int32_t n = 1; n <= count; ++n) {
    const Text path = Concat(folder, SheetFileName(n));
    const std::optional<ByteBuffer> gbk = ReadDiskBytes(path);
    const std::optional<std::string> utf8 = gbk ? FromGbk(*gbk, Encoding::kUtf8) : std::nullopt;
    if (!utf8 || !ReplaceFileContents(path, {kUtf8Bom, *utf8})) {
      *inv.err << "xiti: " << Say(texts::kNotInUtf8, {ShownPath(GbkToUtf8(path))}) << "\n";
      return false;
    }
  }
  return true;
}

// The key files and printable pages of a run, each asked for by its option.
struct RunOutputs {
  std::optional<OutputFile> key, key_long, print, print_key;
};

bool WriteRunOutputs(const Invocation& inv, const RunRecord& run, const RunOutputs& files) {
  Fields& fields = *inv.fields;
  const Text separator = fields.GetFieldText(field::题库分隔符);
  const TextList codes = SplitText(fields.GetFieldText(field::填写格式编辑框), ",");
  const TextList labels = SplitText(fields.GetFieldText(field::题标编辑框), ",");
  const BankPtr bank = CurrentBank();
  CsvTable sheets, questions;
  sheets.AddRow({"文件 sheet", "代码 sheet code", "答案 key"});
  questions.AddRow({"文件 sheet", "题号 number", "答案 right code", "题库行 bank line"});
  std::vector<std::vector<KeyEntry>> keys;
  for (const SheetRecord& sheet : run.sheets) {
    const std::vector<KeyEntry>& entries =
        keys.emplace_back(AnswerKeyOf(sheet, *bank, separator, codes));
    const std::string name = GbkToUtf8(sheet.file_name);
    sheets.AddRow({name, run.tag.empty() ? std::string() : SheetCodeOf(run, sheet.number),
                   GbkToUtf8(CompactKey(entries))});
    for (const KeyEntry& e : entries) {
      questions.AddRow(
          {name, std::to_string(e.number), GbkToUtf8(e.code), std::to_string(e.bank_line)});
    }
  }
  bool ok = true;
  // The keys are the teacher's alone; the printed sheets anyone may read.
  using Output =
      std::tuple<const std::optional<OutputFile>*, FileAccess, std::function<std::string()>>;
  const Output outputs[] = {
      {&files.key, FileAccess::kPrivate, [&] { return sheets.Bytes(); }},
      {&files.key_long, FileAccess::kPrivate, [&] { return questions.Bytes(); }},
      {&files.print, FileAccess::kShared, [&] { return PrintableSheets(run, labels); }},
      {&files.print_key, FileAccess::kPrivate, [&] { return PrintableKeys(run, keys); }}};
  for (const auto& [file, access, bytes] : outputs) {
    if (*file) ok &= WriteOutput(inv, **file, bytes(), access);
  }
  return ok;
}

}  // namespace

int RunGenerate(Invocation& inv) {
  if (!inv.arguments.empty()) return inv.Usage(std::string(Say(texts::kGenerateNoArguments)));
  const std::optional<EncodingChoice> encoding = EncodingOption(inv);
  if (!encoding) return kExitUsage;
  Fields& fields = *inv.fields;

  Text folder;  // empty: the current folder
  if (auto out = inv.Option("--out")) {
    if (out->empty()) return inv.Usage(std::string(Say(texts::kOutNeedsFolder)));
    const std::optional<Text> gbk = GbkPathArgument(*out, *inv.err);
    if (!gbk) return kExitFailed;
    if (LookAtPath(*out).kind != PathKind::kFolder) {
      return inv.Fail(Say(texts::kCannotWriteInto, {*out}));
    }
    folder = *gbk;
    if (folder.back() != '/') folder += '/';
  }

  // The counts are checked before any work; the window would do nothing, or
  // say that no bank is loaded, which would mislead here.
  const Text sheets_text = fields.GetFieldText(field::生成数编辑框);
  const bool sheets_default = sheets_text.empty() || sheets_text == "0";
  const int32_t sheets = sheets_default ? 1 : TextToInt(sheets_text);
  if (sheets <= 0) return inv.Usage(std::string(Say(texts::kSheetsAboveZero)));
  const std::optional<std::string> questions = inv.Option("--questions");
  if (questions && TextToInt(fields.GetFieldText(field::抽提数编辑框)) <= 0) {
    return inv.Usage(std::string(Say(texts::kQuestionsAboveZero)));
  }
  const Text question_count = fields.GetFieldText(field::抽提数编辑框);
  int status = kExitOk;
  RunOutputs files;
  const std::pair<const char*, std::optional<OutputFile>*> outputs[] = {
      {"--key", &files.key},
      {"--key-long", &files.key_long},
      {"--print", &files.print},
      {"--print-key", &files.print_key}};
  std::vector<const OutputFile*> asked;
  for (const auto& [option, file] : outputs) {
    if (!OutputOption(inv, option, *file, status)) return status;
    if (*file) asked.push_back(&**file);
  }
  // No two outputs in one file, and never the bank this run reads.
  if (!OutputsApart(inv, asked, {inv.Option("--bank").value_or("")})) return kExitFailed;
  // The pupils get the sheets' folder: no key goes into it, or below it.
  const std::string sheet_folder = inv.Option("--out").value_or(".");
  for (const std::optional<OutputFile>* key : {&files.key, &files.key_long, &files.print_key}) {
    if (*key && OutputInFolder(**key, sheet_folder)) {
      return inv.Fail(Say(texts::kKeyInSheetFolder, {(*key)->option, (*key)->shown, sheet_folder}));
    }
  }
  RecordingChoice recording = RecordingOptions(inv);
  recording.describe = files.key || files.key_long || files.print || files.print_key;

  if (!LoadCommandBank(inv, *encoding)) return kExitFailed;
  // Loading sets the question count to the bank's size, as in the window;
  // a count given on the command line wins.
  if (questions) fields.SetFieldText(field::抽提数编辑框, question_count);

  const GenerationResult result = GenerateRecordedSheetsIn(fields, *inv.desktop, folder, recording);
  PrintRecordFaults(*inv.err, result.record_faults);
  if (result.refused) {
    return inv.Fail(
        Say(texts::kNoRecordNoSheet,
            {RecordsProblemText(result.record_problem, recording, WithoutRecords::kPossible)}));
  }
  const int32_t written = result.written;
  if (!result.record_problem.empty()) {
    *inv.err << "xiti: " << Say(texts::kRecordNotKept, {result.record_problem}) << "\n";
  }
  if (result.run && !WriteRunOutputs(inv, *result.run, files)) status = kExitFailed;
  if (files.print && (!result.run || result.run->tag.empty())) {
    *inv.err << "xiti: " << Say(texts::kPrintedWithoutCode) << "\n";
  }
  if (*encoding == EncodingChoice::kUtf8 && !SheetsToUtf8(inv, folder, written)) {
    return kExitFailed;
  }
  if (written == 0 && fields.GetFieldText(field::提示编辑框) == NotGeneratedStatus()) {
    // Which sheet may not be replaced, as the text area's last line says.
    const Text area = fields.GetFieldText(field::样本编辑框);
    const size_t line = area.rfind("\r\n");
    const Text last = line == Text::npos ? area : area.substr(line + 2);
    *inv.err << "xiti: " << Say(texts::kNoSheetWritten, {ShownPath(GbkToUtf8(last))}) << "\n";
    return kExitFailed;
  }
  if (written < sheets) {
    *inv.err << "xiti: "
             << Say(texts::kSomeSheetsWritten, {std::to_string(written), std::to_string(sheets)});
    const Text status = fields.GetFieldText(field::提示编辑框);
    static const Text kDone = "生成完毕"_gbk;
    if (status.rfind(kDone, 0) != 0) {
      *inv.err << " (";
      PrintGbk(*inv.err, status);
      *inv.err << ")";
    }
    *inv.err << Say(texts::kNextSheetNotWritten) << "\n";
    return kExitFailed;
  }
  return status;
}

}  // namespace xiti::cli
