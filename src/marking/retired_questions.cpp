// SPDX-License-Identifier: Apache-2.0
#include "marking/retired_questions.h"

namespace xiti {

// Walks the bank's lines in order, expecting each one followed by CR LF at the same place in the
// built-in bytes, and is true only when the walk ends exactly at their end; an empty bank is never
// the built-in one.
bool IsBuiltInBank(const BankSnapshot& bank) {
  const std::string_view bytes = DefaultBankBytes();
  if (bank.empty()) return false;
  size_t at = 0;
  for (const std::string_view line : bank.Lines()) {
    // The size test comes first so neither compare reaches past the end of the built-in bytes;
    // with 10 bytes, at 8 and a one-byte line, 3 bytes are needed but 2 remain, so the bank
    // differs.
    if (bytes.size() - at < line.size() + 2 || bytes.compare(at, line.size(), line) != 0 ||
        bytes.compare(at + line.size(), 2, "\r\n") != 0) {
      return false;
    }
    at += line.size() + 2;
  }
  return at == bytes.size();
}

BankPtr RetiredQuestionsFor(const BankSnapshot& bank) {
  if (!IsBuiltInBank(bank)) return nullptr;
  // Lives to the end of the process; built on first use.
  static const BankPtr* retired =
      new BankPtr(std::make_shared<const BankSnapshot>(Text(RetiredBankBytes())));
  // Every call returns the same shared snapshot, which is never freed.
  return *retired;
}

}  // namespace xiti
