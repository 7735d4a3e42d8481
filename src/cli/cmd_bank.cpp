// SPDX-License-Identifier: Apache-2.0
// `xiti bank`, `xiti sample` and `xiti formats`: importing and checking a
// question bank, and the two format displays, from a terminal.
#include <ostream>

#include "bank/bank.h"
#include "bank/displays.h"
#include "cli/bank_option.h"
#include "cli/cli.h"
#include "cli/cli_texts.h"
#include "toolkit/codec.h"

namespace xiti::cli {

int RunBank(Invocation& inv) {
  if (!inv.arguments.empty()) return inv.Usage(std::string(Say(texts::kBankNoArguments)));
  if (auto file = inv.Option("--bank"); file && file->empty()) {
    return inv.Usage(std::string(Say(texts::kBankNeedsFile)));
  }
  const auto encoding = EncodingOption(inv);
  if (!encoding) return kExitUsage;
  Fields& fields = *inv.fields;
  const bool valid = LoadCommandBank(inv, *encoding);
  static const Text kBadBank = "题库错误"_gbk;
  const Text status = fields.GetFieldText(field::提示编辑框);
  // Nothing was loaded when the file could not be read: the reason is out.
  if (!valid && status != kBadBank) return kExitFailed;
  std::ostream& out = *inv.out;
  out << Say(texts::kBankStatus);
  PrintGbkLine(out, status);
  const BankPtr bank = CurrentBank();
  out << Say(texts::kBankQuestions) << bank->Count() << "\n";
  if (valid) {
    // The questions that show fewer options than there are labels, as the
    // window's text area counts them after an import.
    ShortQuestions shorter;
    FirstInvalidLine(bank->Lines(), fields.GetFieldText(field::题库分隔符),
                     CountSplit(fields.GetFieldText(field::题标编辑框), ","), &shorter);
    for (size_t k = shorter.counts.size(); k-- > 0;) {
      if (shorter.counts[k] > 0) {
        out << Say(texts::kBankWithOptions, {std::to_string(k), std::to_string(shorter.counts[k])});
      }
    }
  }
  return valid && inv.skipped == 0 ? kExitOk : kExitFailed;
}

int RunSample(Invocation& inv) {
  if (!inv.arguments.empty()) return inv.Usage(std::string(Say(texts::kSampleNoArguments)));
  ShowSample(*inv.fields, *inv.desktop);
  PrintField(*inv.out, *inv.fields, field::样本编辑框);
  return kExitOk;
}

int RunFormats(Invocation& inv) {
  if (!inv.arguments.empty()) return inv.Usage(std::string(Say(texts::kFormatsNoArguments)));
  ShowRecognisedFormats(*inv.fields);
  PrintField(*inv.out, *inv.fields, field::样本编辑框);
  return kExitOk;
}

}  // namespace xiti::cli
