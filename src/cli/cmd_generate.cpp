// SPDX-License-Identifier: Apache-2.0
// `xiti generate`: writes shuffled exercise sheets as the window's 生成习题
// does, from the built-in bank or --bank FILE, into --out DIR or the current
// folder, and prints the path of each sheet written. --encoding tells how the
// bank is read; the sheets are GBK, as the window writes them, unless
// --encoding utf-8 asks for UTF-8. The run's sheet record is kept in the
// user's data folder (see record_options.h); --key and --key-long write its
// answer key for the teacher.

#include <ostream>

#include "cli/bank_option.h"
#include "cli/cli.h"
#include "cli/native_paths.h"
#include "cli/record_options.h"
#include "generate/answer_key.h"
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
      *inv.err << "xiti: the sheet ";
      PrintGbk(*inv.err, path);
      *inv.err << " could not be written in UTF-8; it stays in GBK\n";
      return false;
    }
  }
  return true;
}

// A key file named by option: its GBK path, checked before any sheet is
// written. Gives false with the exit status in status when it is unusable.
bool KeyOption(const Invocation& inv, const std::string& option, std::optional<Text>& path,
               int& status) {
  const std::optional<std::string> value = inv.Option(option);
  if (!value) return true;
  if (value->empty() || value->back() == '/') {
    status = inv.Usage(option + " needs a file name");
    return false;
  }
  path = GbkPathArgument(*value, *inv.err);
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
  const PathKind kind = LookAtPath(*value).kind;
  if (kind != PathKind::kMissing && kind != PathKind::kFile) {
    status = inv.Fail("cannot write " + option + " '" + *value + "': it is not a regular file");
    return false;
  }
  return true;
}

// The key files of a run: one row per sheet, or one per question.
bool WriteKeys(const Invocation& inv, const RunRecord& run, const std::optional<Text>& key,
               const std::optional<Text>& key_long) {
  Fields& fields = *inv.fields;
  const Text separator = fields.GetFieldText(field::题库分隔符);
  const TextList codes = SplitText(fields.GetFieldText(field::填写格式编辑框), ",");
  const BankPtr bank = CurrentBank();
  CsvTable sheets, questions;
  sheets.AddRow({"文件 sheet", "代码 sheet code", "答案 key"});
  questions.AddRow({"文件 sheet", "题号 number", "答案 right code", "题库行 bank line"});
  for (const SheetRecord& sheet : run.sheets) {
    const std::vector<KeyEntry> entries = AnswerKeyOf(sheet, *bank, separator, codes);
    const std::string name = GbkToUtf8(sheet.file_name);
    sheets.AddRow({name, run.tag.empty() ? std::string() : SheetCode(run.tag, sheet.number),
                   GbkToUtf8(CompactKey(entries))});
    for (const KeyEntry& e : entries) {
      questions.AddRow(
          {name, std::to_string(e.number), GbkToUtf8(e.code), std::to_string(e.bank_line)});
    }
  }
  bool ok = true;
  for (const auto& [option, path, table] :
       {std::tuple{"--key", &key, &sheets}, std::tuple{"--key-long", &key_long, &questions}}) {
    if (!*path) continue;
    if (ReplaceFileContents(**path, {table->Bytes()})) {
      *inv.out << option + 2 << " written to " << *inv.Option(option) << "\n";
    } else {
      ok = false;
      *inv.err << "xiti: cannot write " << option << " '" << *inv.Option(option) << "'\n";
    }
  }
  return ok;
}

}  // namespace

int RunGenerate(Invocation& inv) {
  if (!inv.arguments.empty()) return inv.Usage("generate takes no arguments (see --out)");
  const std::optional<EncodingChoice> encoding = EncodingOption(inv);
  if (!encoding) return kExitUsage;
  Fields& fields = *inv.fields;

  Text folder;  // empty: the current folder
  if (auto out = inv.Option("--out")) {
    if (out->empty()) return inv.Usage("--out needs a folder");
    const std::optional<Text> gbk = GbkPathArgument(*out, *inv.err);
    if (!gbk) return kExitFailed;
    if (LookAtPath(*out).kind != PathKind::kFolder) {
      return inv.Fail("cannot write into '" + *out + "': no such folder");
    }
    folder = *gbk;
    if (folder.back() != '/') folder += '/';
  }

  // The counts are checked before any work; the window would do nothing, or
  // say that no bank is loaded, which would mislead here.
  const Text sheets_text = fields.GetFieldText(field::生成数编辑框);
  const bool sheets_default = sheets_text.empty() || sheets_text == "0";
  const int32_t sheets = sheets_default ? 1 : TextToInt(sheets_text);
  if (sheets <= 0) return inv.Usage("--sheets needs a number of sheets above 0");
  const std::optional<std::string> questions = inv.Option("--questions");
  if (questions && TextToInt(fields.GetFieldText(field::抽提数编辑框)) <= 0) {
    return inv.Usage("--questions needs a number of questions above 0");
  }
  const Text question_count = fields.GetFieldText(field::抽提数编辑框);
  int status = kExitOk;
  std::optional<Text> key, key_long;
  if (!KeyOption(inv, "--key", key, status) || !KeyOption(inv, "--key-long", key_long, status)) {
    return status;
  }
  if (key && key_long && *key == *key_long) {
    return inv.Usage("--key and --key-long name the same file");
  }
  RecordingChoice recording = RecordingOptions(inv);
  recording.describe = key || key_long;

  if (!LoadCommandBank(inv, *encoding)) return kExitFailed;
  // Loading sets the question count to the bank's size, as in the window;
  // a count given on the command line wins.
  if (questions) fields.SetFieldText(field::抽提数编辑框, question_count);

  const GenerationResult result = GenerateRecordedSheetsIn(fields, *inv.desktop, folder, recording);
  const int32_t written = result.written;
  if (!result.record_problem.empty()) {
    *inv.err << "xiti: the sheets' record was not kept (" << result.record_problem
             << "); they can only be marked from their own options\n";
  }
  if (result.run && !WriteKeys(inv, *result.run, key, key_long)) status = kExitFailed;
  if (*encoding == EncodingChoice::kUtf8 && !SheetsToUtf8(inv, folder, written)) {
    return kExitFailed;
  }
  if (written == 0 && fields.GetFieldText(field::提示编辑框) == NotGeneratedStatus()) {
    // Which sheet may not be replaced, as the text area's last line says.
    const Text area = fields.GetFieldText(field::样本编辑框);
    const size_t line = area.rfind("\r\n");
    *inv.err << "xiti: no sheet written: ";
    PrintGbk(*inv.err, line == Text::npos ? area : area.substr(line + 2));
    *inv.err << "\n";
    return kExitFailed;
  }
  if (written < sheets) {
    *inv.err << "xiti: " << written << " of " << sheets << " sheets written";
    const Text status = fields.GetFieldText(field::提示编辑框);
    static const Text kDone = "生成完毕"_gbk;
    if (status.rfind(kDone, 0) != 0) {
      *inv.err << " (";
      PrintGbk(*inv.err, status);
      *inv.err << ")";
    }
    *inv.err << "; the next sheet could not be written\n";
    return kExitFailed;
  }
  return status;
}

}  // namespace xiti::cli
