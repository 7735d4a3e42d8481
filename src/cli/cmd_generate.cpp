// `xiti generate`: writes shuffled exercise sheets as the window's 生成习题
// does, from the built-in bank or --bank FILE, into --out DIR or the current
// folder, and prints the path of each sheet written. --encoding tells how the
// bank is read; the sheets are GBK, as the window writes them, unless
// --encoding utf-8 asks for UTF-8.

#include <ostream>

#include "cli/bank_option.h"
#include "cli/cli.h"
#include "cli/encoding.h"
#include "cli/native_paths.h"
#include "generate/sheets.h"
#include "toolkit/codec.h"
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

  if (!LoadCommandBank(inv, *encoding)) return kExitFailed;
  // Loading sets the question count to the bank's size, as in the window;
  // a count given on the command line wins.
  if (questions) fields.SetFieldText(field::抽提数编辑框, question_count);

  const int32_t written = GenerateSheetsIn(fields, *inv.desktop, folder);
  if (*encoding == EncodingChoice::kUtf8 && !SheetsToUtf8(inv, folder, written)) {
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
  return kExitOk;
}

}  // namespace xiti::cli
