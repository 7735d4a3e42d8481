// SPDX-License-Identifier: Apache-2.0
#include "cli/bank_option.h"

#include <new>
#include <ostream>
#include <string>

#include "bank/bank.h"
#include "cli/native_paths.h"
#include "toolkit/codec.h"
#include "toolkit/files.h"

namespace xiti::cli {

std::optional<EncodingChoice> EncodingOption(const Invocation& inv) {
  const std::optional<std::string> value = inv.Option("--encoding");
  if (!value) return EncodingChoice::kGbk;
  const std::optional<EncodingChoice> choice = ParseEncodingChoice(*value);
  if (!choice) inv.Usage("--encoding takes gbk, utf-8 or auto, not '" + *value + "'");
  return choice;
}

namespace {

// hint: say so when a bank read as GBK looks like UTF-8 (for commands that
// take --encoding).
bool LoadBank(Invocation& inv, EncodingChoice encoding, bool hint) {
  Fields& fields = *inv.fields;
  if (auto file = inv.Option("--bank")) {
    if (file->empty()) {
      inv.Usage("--bank needs a file name");
      return false;
    }
    const std::optional<Text> path = GbkPathArgument(*file, *inv.err);
    if (!path) return false;
    if (!FileExists(*path)) {
      inv.Fail("cannot read the bank '" + *file + "': no such file");
      return false;
    }
    // A pipe or a device has no length to read whole; it would read as empty.
    if (LookAtPath(*file).kind == PathKind::kOther) {
      inv.Fail("cannot read the bank '" + *file +
               "': it is a named pipe or device, not a file; save the bank to a file first");
      return false;
    }
    std::optional<Text> content = ReadTextFileBytes(*path);
    if (!content) {
      inv.Fail("cannot read the bank '" + *file + "': it cannot be opened");
      return false;
    }
    if (hint && encoding == EncodingChoice::kGbk &&
        EncodingOf(*content, EncodingChoice::kAuto) == Encoding::kUtf8) {
      *inv.err << "xiti: note: the bank '" << *file
               << "' looks like UTF-8 text; it is read as GBK (see --encoding auto)\n";
    }
    // A GBK file is taken over, not copied. A character that GBK cannot
    // hold costs only its question (see ToBankGbk).
    GbkText read = EncodingOf(*content, encoding) == Encoding::kGbk
                       ? MoveToGbk(std::move(*content), encoding)
                       : ToBankGbk(*content, encoding);
    if (!read.well_formed) {
      inv.Fail("the bank '" + *file + "' is not " + EncodingName(read.encoding) + " text (line " +
               std::to_string(read.bad_line) + "); see --encoding gbk or auto");
      return false;
    }
    if (read.gbk.empty()) {
      inv.Fail("the bank '" + *file + "' holds no text (it is empty or starts with a zero byte)");
      return false;
    }
    const ForeignBank foreign = ConvertForeignBank(fields, &read.gbk);
    if (foreign.format != BankFormat::kLine || !foreign.skipped.empty()) {
      *inv.err << "xiti: the bank '" << *file << "' is " << BankFormatName(foreign.format) << ": "
               << foreign.questions << " questions loaded\n";
      for (const SkippedQuestion& s : foreign.skipped) {
        *inv.err << "xiti: skipped the question at line " << s.line << ": " << s.reason << "\n";
      }
      inv.skipped = foreign.skipped.size();
    }
    // Nothing was left to load without a character that GBK cannot hold.
    if (const std::optional<UnheldCharacter> c = FirstUnheld(read.gbk)) {
      inv.Fail("line " + std::to_string(c->line) + " of the bank '" + *file +
               "' holds a character that GBK cannot hold; the tool works in GBK");
      return false;
    }
    LoadBankText(fields, *inv.desktop, std::move(read.gbk));
  } else {
    LoadDefaultBank(fields);
  }
  const BankPtr bank = CurrentBank();
  if (!ValidateBank(fields, *inv.desktop, bank->Lines())) {
    *inv.err << "xiti: the bank does not fit the settings (";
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
    inv.Fail("cannot read the bank '" + inv.Option("--bank").value_or("") +
             "': it is too large for the memory this run may use");
    return false;
  }
}

}  // namespace

bool LoadCommandBank(Invocation& inv) { return LoadBankInMemory(inv, EncodingChoice::kGbk, false); }

bool LoadCommandBank(Invocation& inv, EncodingChoice encoding) {
  return LoadBankInMemory(inv, encoding, true);
}

}  // namespace xiti::cli
