#include "bank/bank.h"

#include <mutex>

#include "bank/displays.h"
#include "toolkit/codec.h"
#include "toolkit/dialogs.h"

namespace xiti {
namespace {

struct BankSlot {
  std::mutex mu;
  BankPtr bank = std::make_shared<const BankSnapshot>();
};

BankSlot& Slot() {
  static BankSlot* slot = new BankSlot;  // lives to the end of the process
  return *slot;
}

}  // namespace

BankSnapshot::BankSnapshot(Text content) : text_(std::move(content)) {
  lines_ = SplitTextViews(text_, "\r\n");
}

BankPtr CurrentBank() {
  BankSlot& s = Slot();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.bank;
}

void ReplaceBank(BankPtr bank) {
  if (!bank) bank = std::make_shared<const BankSnapshot>();
  BankPtr old;
  {
    BankSlot& s = Slot();
    std::lock_guard<std::mutex> lock(s.mu);
    old = std::move(s.bank);
    s.bank = std::move(bank);
  }
  // old is released here, outside the lock.
}

size_t FirstInvalidLine(std::span<const std::string_view> lines,
                        std::string_view separator, size_t label_count) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (CountSplit(lines[i], separator) < label_count + 1) return i + 1;
  }
  return 0;
}

bool ValidateBank(Fields& fields, Desktop& desktop,
                  std::span<const std::string_view> lines) {
  const Text separator = fields.GetFieldText(field::题库分隔符);
  const size_t label_count = CountSplit(fields.GetFieldText(field::题标编辑框), ",");
  if (lines.empty()) {
    fields.SetFieldText(field::提示编辑框, "未导入题库"_gbk);
    return false;
  }
  const size_t bad = FirstInvalidLine(lines, separator, label_count);
  if (bad == 0) return true;
  ShowSample(fields, desktop);
  fields.SetFieldText(field::提示编辑框, "题库错误"_gbk);
  fields.AppendFieldText(field::样本编辑框, {"\r\n无法分割,错误位置:"_gbk, lines[bad - 1]});
  return false;
}

void LoadDefaultBank(Fields& fields) {
  auto bank = std::make_shared<const BankSnapshot>(BytesToText(DefaultBankBytes()));
  const size_t count = bank->Count();
  ReplaceBank(std::move(bank));
  fields.SetFieldText(field::提示编辑框, "已导入默认"_gbk);
  fields.SetFieldText(field::抽提数编辑框, NumberToText(static_cast<int32_t>(count)));
}

void LoadBankText(Fields& fields, Desktop& desktop, Text content) {
  BankPtr bank;
  if (!content.empty()) {
    bank = std::make_shared<const BankSnapshot>(std::move(content));
    ReplaceBank(bank);
    fields.SetFieldText(field::提示编辑框, "可生成习题"_gbk);
  } else {
    LoadDefaultBank(fields);
    bank = CurrentBank();
  }
  if (ValidateBank(fields, desktop, bank->Lines())) {
    fields.SetFieldText(field::抽提数编辑框, NumberToText(static_cast<int32_t>(bank->Count())));
  }
}

void ImportBank(Fields& fields, Desktop& desktop) {
  static const Text kPrompt = "生成,核对习题答案使用.取消为默认题库."_gbk;
  LoadBankText(fields, desktop, ChooseAndReadText(desktop, kPrompt));
}

}  // namespace xiti
