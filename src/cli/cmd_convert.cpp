// SPDX-License-Identifier: Apache-2.0
// `xiti convert FILE --to FORMAT`: a bank in any shape the tool reads (the
// line format, Aiken, GIFT, the textbook layout, CSV) written as the line
// format, Aiken, GIFT, Moodle XML or CSV. A question that cannot be read is
// skipped and named and the others are written; a text the target cannot
// hold stops the conversion, naming its question.
#include <algorithm>
#include <new>
#include <ostream>

#include "bank/bank_export.h"
#include "bank/bank_formats.h"
#include "bank/markable.h"
#include "cli/bank_option.h"
#include "cli/cli.h"
#include "cli/cli_texts.h"
#include "cli/output_option.h"
#include "toolkit/codec.h"
#include "toolkit/encoding.h"
#include "toolkit/files.h"

namespace xiti::cli {
namespace {

int Convert(Invocation& inv) {
  if (inv.arguments.size() != 1) return inv.Usage(std::string(Say(texts::kConvertOneFile)));
  const std::optional<std::string> to = inv.Option("--to");
  if (!to) return inv.Usage(Say(texts::kConvertNeedsTo, {ExportFormatNames("|", "|")}));
  const std::optional<ExportFormat> target = ExportFormatNamed(*to);
  if (!target) {
    return inv.Usage(Say(
        texts::kBadTo, {ExportFormatNames(Say(texts::kListBetween), Say(texts::kListLast)), *to}));
  }
  std::optional<BankFormat> from;
  if (auto f = inv.Option("--from")) {
    from = BankFormatNamed(*f);
    if (!from) {
      return inv.Usage(Say(texts::kBadFrom,
                           {BankFormatNames(Say(texts::kListBetween), Say(texts::kListLast)), *f}));
    }
  }
  EncodingChoice choice = EncodingChoice::kAuto;
  if (auto e = inv.Option("--encoding")) {
    const std::optional<EncodingChoice> c = ParseEncodingChoice(*e);
    if (!c) return inv.Usage(Say(texts::kBadEncoding, {*e}));
    choice = *c;
  }
  const std::string& file = inv.arguments[0];
  const std::optional<Text> path = GbkPathArgument(file, *inv.err);
  if (!path) return kExitFailed;
  // The output is checked before anything is read: "-" is standard output;
  // a file is a new one, never the bank read, a link, a device or a sheet.
  int status = kExitOk;
  std::optional<OutputFile> output;
  if (!OutputOption(inv, "-o", output, status)) return status;
  if (output && !OutputsApart(inv, {&*output}, {file})) return kExitFailed;
  if (output && output->place == OutputPlace::kFile && FileExists(output->path)) {
    return inv.Fail(Say(texts::kExists, {output->shown}));
  }
  const std::optional<std::string> bytes = ReadTextFileBytes(*path);
  if (!bytes) return inv.Fail(Say(texts::kCannotReadFile, {file}));
  // The input is read as --encoding auto reads it; --encoding names the
  // encoding of a line-format output. A character that GBK cannot hold
  // costs only its question.
  const GbkText read = ToBankGbk(*bytes, EncodingChoice::kAuto);
  if (!read.well_formed) {
    return inv.Fail(Say(texts::kFileBadEncoding,
                        {std::to_string(read.bad_line), file, EncodingName(read.encoding)}));
  }
  const MarkableSettings settings = ReadMarkableSettings(*inv.fields);
  const BankReading reading =
      ReadBankText(read.gbk, from, settings.separator, settings.labels.size());
  if (!reading.format) return inv.Fail(Say(texts::kFileProblem, {file, reading.problem}));

  // The line format's own limits hold only for the line format: its
  // questions must be ones a sheet can carry whole. Every other target
  // refuses only what it cannot hold itself.
  std::vector<ReadQuestion> kept;
  std::vector<SkippedQuestion> skipped = reading.bank.skipped;
  for (const ReadQuestion& q : reading.bank.questions) {
    const Unmarkable why = *target == ExportFormat::kLine
                               ? CheckMarkable(q.question, q.options, settings)
                               : Unmarkable::kMarkable;
    if (why == Unmarkable::kMarkable) {
      kept.push_back(q);
    } else {
      skipped.push_back({q.line, UnmarkableReason(why)});
    }
  }
  std::stable_sort(
      skipped.begin(), skipped.end(),
      [](const SkippedQuestion& a, const SkippedQuestion& b) { return a.line < b.line; });
  ExportOptions options;
  options.separator = settings.separator;
  options.line_encoding = choice == EncodingChoice::kUtf8 ? Encoding::kUtf8 : Encoding::kGbk;
  const Exported out = ExportBank(kept, *target, options);
  if (out.refused != 0) {
    *inv.err << "xiti: "
             << Say(texts::kNotExactly,
                    {std::to_string(out.refused), std::to_string(kept[out.refused - 1].line), *to,
                     out.reason});
    PrintGbkLine(*inv.err, kept[out.refused - 1].question);
    return kExitFailed;
  }
  // With no question to write, nothing is written: not even an empty file.
  const bool to_file = output && output->place == OutputPlace::kFile;
  if (!kept.empty() && to_file) {
    if (!WriteNewFile(output->path, {out.bytes}, FileAccess::kShared)) {
      return inv.Fail(Say(texts::kCouldNotWrite, {output->shown}));
    }
  } else if (!kept.empty()) {
    WriteData(inv, out.bytes);
  }
  *inv.err << "xiti: "
           << Say(texts::kConverted,
                  {std::to_string(reading.bank.questions.size() + reading.bank.skipped.size()),
                   BankFormatName(*reading.format), EncodingName(read.encoding),
                   std::to_string(kept.size())})
           << "\n";
  for (const SkippedQuestion& s : skipped) {
    *inv.err << "xiti: " << Say(texts::kSkippedQuestion, {std::to_string(s.line), s.reason})
             << "\n";
  }
  if (kept.empty()) {
    *inv.err << "xiti: " << Say(texts::kNothingToWrite) << (to_file ? Say(texts::kNoFileMade) : "")
             << "\n";
    return kExitFailed;
  }
  return skipped.empty() ? kExitOk : kExitFailed;
}

}  // namespace

int RunConvert(Invocation& inv) {
  try {
    return Convert(inv);
  } catch (const std::bad_alloc&) {
    // An output begun is removed as the stack unwinds.
    return inv.Fail(Say(texts::kConvertTooLarge, {inv.arguments.empty() ? "" : inv.arguments[0]}));
  }
}

}  // namespace xiti::cli
