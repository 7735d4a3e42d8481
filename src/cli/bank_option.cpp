// SPDX-License-Identifier: Apache-2.0
#include "cli/bank_option.h"

#include <new>
#include <ostream>
#include <string>

#include "bank/bank.h"
#include "cli/cli_texts.h"
#include "cli/native_paths.h"
#include "toolkit/codec.h"
#include "toolkit/files.h"

namespace xiti::cli {

std::optional<EncodingChoice> EncodingOption(const Invocation& inv) {
  const std::optional<std::string> value = inv.Option("--encoding");
  if (!value) return EncodingChoice::kGbk;
  const std::optional<EncodingChoice> choice = ParseEncodingChoice(*value);
  if (!choice) inv.Usage(Say(texts::kBadEncoding, {*value}));
  return choice;
}

namespace {

// hint: say so when a bank read as GBK looks like UTF-8 (for commands that
// take --encoding).
bool LoadBank(Invocation& inv, EncodingChoice encoding, bool hint) {
  Fields& fields = *inv.fields;
  if (auto file = inv.Option("--bank")) {
    if (file->empty()) {
      inv.Usage(std::string(Say(texts::kBankNeedsFile)));
      return false;
    }
    const std::optional<Text> path = GbkPathArgument(*file, *inv.err);
    if (!path) return false;
    if (!FileExists(*path)) {
      inv.Fail(Say(texts::kBankMissing, {*file}));
      return false;
    }
    // A pipe or a device has no length to read whole; it would read as empty.
    if (LookAtPath(*file).kind == PathKind::kOther) {
      inv.Fail(Say(texts::kBankIsPipe, {*file}));
      return false;
    }
    std::optional<Text> content = ReadTextFileBytes(*path);
    if (!content) {
      inv.Fail(Say(texts::kBankUnopened, {*file}));
      return false;
    }
    if (hint && encoding == EncodingChoice::kGbk &&
        EncodingOf(*content, EncodingChoice::kAuto) == Encoding::kUtf8) {
      *inv.err << "xiti: " << Say(texts::kBankLooksUtf8, {*file}) << "\n";
    }
    // A GBK file is taken over, not copied. A character that GBK cannot
    // hold costs only its question (see ToBankGbk).
    GbkText read = EncodingOf(*content, encoding) == Encoding::kGbk
                       ? MoveToGbk(std::move(*content), encoding)
                       : ToBankGbk(*content, encoding);
    if (!read.well_formed) {
      inv.Fail(Say(texts::kBankBadEncoding,
                   {*file, EncodingName(read.encoding), std::to_string(read.bad_line)}));
      return false;
    }
    if (read.gbk.empty()) {
      inv.Fail(Say(texts::kBankEmpty, {*file}));
      return false;
    }
    const ForeignBank foreign = ConvertForeignBank(fields, &read.gbk);
    if (foreign.format != BankFormat::kLine || !foreign.skipped.empty()) {
      *inv.err << "xiti: "
               << Say(texts::kBankForeign,
                      {*file, BankFormatName(foreign.format), std::to_string(foreign.questions)})
               << "\n";
      for (const SkippedQuestion& s : foreign.skipped) {
        *inv.err << "xiti: " << Say(texts::kSkippedQuestion, {std::to_string(s.line), s.reason})
                 << "\n";
      }
      inv.skipped = foreign.skipped.size();
    }
    // Nothing was left to load without a character that GBK cannot hold.
    if (const std::optional<UnheldCharacter> c = FirstUnheld(read.gbk)) {
      inv.Fail(Say(texts::kBankUnheld, {std::to_string(c->line), *file}));
      return false;
    }
    LoadBankText(fields, *inv.desktop, std::move(read.gbk));
  } else {
    LoadDefaultBank(fields);
  }
  const BankPtr bank = CurrentBank();
  if (!ValidateBank(fields, *inv.desktop, bank->Lines())) {
    *inv.err << "xiti: " << Say(texts::kBankDoesNotFit);
    PrintGbk(*inv.err, fields.GetFieldText(field::提示编辑框));
    *inv.err << "):\n";
    PrintField(*inv.err, fields, field::样本编辑框);
    return false;
  }
  return true;
}

// LoadBank, with a bank too large for the memory this run may use refused
// by name instead of ending the program.
bool LoadBankInMemory(Invocation& inv, EncodingChoice encoding, bool hint) {
  try {
    return LoadBank(inv, encoding, hint);
  } catch (const std::bad_alloc&) {
    inv.Fail(Say(texts::kBankTooLarge, {inv.Option("--bank").value_or("")}));
    return false;
  }
}

}  // namespace

bool LoadCommandBank(Invocation& inv) { return LoadBankInMemory(inv, EncodingChoice::kGbk, false); }

bool LoadCommandBank(Invocation& inv, EncodingChoice encoding) {
  return LoadBankInMemory(inv, encoding, true);
}

}  // namespace xiti::cli
