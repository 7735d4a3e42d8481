// SPDX-License-Identifier: Apache-2.0
#include "bank/bank.h"

#include <new>

#include "bank/bank_scan.h"
#include "bank/displays.h"
#include "bank/markable.h"
#include "toolkit/codec.h"
#include "toolkit/dialogs.h"
#include "toolkit/encoding.h"
#include "toolkit/files.h"
#include "toolkit/mutex.h"

namespace xiti {
namespace {

struct BankSlot {
  Mutex mu;
  BankPtr bank XITI_GUARDED_BY(mu) = std::make_shared<const BankSnapshot>();
};

BankSlot& Slot() {
  static BankSlot* slot = new BankSlot;  // lives to the end of the process
  return *slot;
}

}  // namespace

BankSnapshot::BankSnapshot(Text content) : lines_(std::move(content)) {}

BankPtr CurrentBank() {
  BankSlot& s = Slot();
  MutexLock lock(&s.mu);
  return s.bank;
}

void ReplaceBank(BankPtr bank) {
  if (!bank) bank = std::make_shared<const BankSnapshot>();
  BankPtr old;
  {
    BankSlot& s = Slot();
    MutexLock lock(&s.mu);
    old = std::move(s.bank);
    s.bank = std::move(bank);
  }
  // old is released here, outside the lock.
}

size_t FirstInvalidLine(std::string_view text, std::string_view separator, size_t label_count,
                        ShortQuestions* shorter) {
  LineReader reader(text);
  std::string_view line;
  for (size_t number = 1; reader.Next(&line); ++number) {
    const std::optional<size_t> options = OptionsShown(line, separator, label_count);
    if (!options) return number;
    if (shorter && *options < label_count) shorter->Add(*options);
  }
  return 0;
}

Text ShortQuestionsNote(const ShortQuestions& shorter) {
  Text note;
  for (size_t k = shorter.counts.size(); k-- > 0;) {
    if (shorter.counts[k] == 0) continue;
    note +=
        Concat(note.empty() ? "" : "  ", NumberToText(static_cast<int32_t>(k)), "个选项的题:"_gbk,
               NumberToText(static_cast<int32_t>(shorter.counts[k])), "道"_gbk);
  }
  return note;
}

namespace {

// ValidateBank for any list of lines; first_invalid(separator, label_count)
// finds the bad line.
template <typename Lines, typename FirstInvalid>
bool Validate(Fields& fields, Desktop& desktop, const Lines& lines, FirstInvalid first_invalid) {
  static const Text kNoBank = "未导入题库"_gbk;
  static const Text kBadBank = "题库错误"_gbk;
  static const Text kBadLine = "\r\n无法分割,错误位置:"_gbk;
  const Text separator = fields.GetFieldText(field::题库分隔符);
  const size_t label_count = CountSplit(fields.GetFieldText(field::题标编辑框), ",");
  if (lines.empty()) {
    fields.SetFieldText(field::提示编辑框, kNoBank);
    return false;
  }
  const size_t bad = first_invalid(separator, label_count);
  if (bad == 0) return true;
  ShowSample(fields, desktop);
  fields.SetFieldText(field::提示编辑框, kBadBank);
  fields.AppendFieldText(field::样本编辑框, {kBadLine, lines[bad - 1]});
  return false;
}

}  // namespace

bool ValidateBank(Fields& fields, Desktop& desktop, const TextLines& lines,
                  ShortQuestions* shorter) {
  return Validate(fields, desktop, lines, [&](std::string_view separator, size_t label_count) {
    ShortQuestions counted;
    const size_t bad = FirstInvalidLine(lines.text(), separator, label_count, &counted);
    if (shorter && bad == 0) *shorter = std::move(counted);
    return bad;
  });
}

bool ValidateBank(Fields& fields, Desktop& desktop, std::span<const std::string_view> lines) {
  return Validate(fields, desktop, lines, [&](std::string_view separator, size_t label_count) {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (!OptionsShown(lines[i], separator, label_count)) return i + 1;
    }
    return size_t{0};
  });
}

namespace {

// Loads the built-in bank and gives the snapshot it loaded (not whatever
// another thread may have loaded since).
BankPtr LoadDefault(Fields& fields) {
  static const Text kLoaded = "已导入默认"_gbk;
  BankPtr bank = std::make_shared<const BankSnapshot>(BytesToText(DefaultBankBytes()));
  ReplaceBank(bank);
  fields.SetFieldText(field::提示编辑框, kLoaded);
  fields.SetFieldText(field::抽提数编辑框, NumberToText(static_cast<int32_t>(bank->Count())));
  return bank;
}

// Why a chosen file gave no text, as a phrase (GBK).
Text WhyReadAsEmpty(const Text& path) {
  const PathType type = TypeOfPath(path);
  if (type == PathType::kMissing) return "文件不存在或无法访问"_gbk;
  const std::optional<FileIdentity> file = IdentityOfName(path);
  if (type != PathType::kFile || !file) return "不是普通文件"_gbk;
  if (file->size == 0) return "文件是空的"_gbk;
  if (file->size > kMaxFileBytes) return "文件太大,无法读入"_gbk;
  const std::optional<std::string> head = ReadHeadOf(path, *file, 1);
  if (!head) return "无法读取(没有读取权限)"_gbk;
  if (head->size() == 1 && (*head)[0] == '\0') return "文件以零字节开头,不是文本"_gbk;
  return "无法读取"_gbk;
}

}  // namespace

void LoadDefaultBank(Fields& fields) { LoadDefault(fields); }

void LoadBankText(Fields& fields, Desktop& desktop, Text content) {
  static const Text kReady = "可生成习题"_gbk;
  BankPtr bank;
  if (!content.empty()) {
    bank = std::make_shared<const BankSnapshot>(std::move(content));
    ReplaceBank(bank);
    fields.SetFieldText(field::提示编辑框, kReady);
  } else {
    bank = LoadDefault(fields);
  }
  ShortQuestions shorter;
  if (ValidateBank(fields, desktop, bank->Lines(), &shorter)) {
    fields.SetFieldText(field::抽提数编辑框, NumberToText(static_cast<int32_t>(bank->Count())));
    if (shorter.total > 0) {
      // Counted where the teacher sees them, so that a line short of an
      // option by mistake is noticed.
      const Text area = fields.GetFieldText(field::样本编辑框);
      fields.AppendFieldText(
          field::样本编辑框,
          {!area.empty() && !area.ends_with("\r\n") ? "\r\n" : "", ShortQuestionsNote(shorter)});
    }
  }
}

ForeignBank ConvertForeignBank(Fields& fields, Text* content) {
  ForeignBank read;
  const MarkableSettings settings = ReadMarkableSettings(fields);
  if (content->empty()) return read;
  // Read line by line, up to the first line that does not fit.
  if (FirstInvalidLine(*content, settings.separator, settings.labels.size()) == 0) {
    if (!FirstUnheld(*content)) return read;
    // The lines that hold a character GBK cannot hold are left out; the
    // others are kept as they stand.
    Text kept;
    LineReader reader(*content);
    std::string_view line;
    size_t start = 0;
    for (size_t number = 1; reader.Next(&line); ++number) {
      if (const std::optional<UnheldCharacter> c = FirstUnheld(line)) {
        read.skipped.push_back({number, UnheldReason(*c)});
      } else {
        kept += std::string_view(*content).substr(start, reader.offset() - start);
        ++read.questions;
      }
      start = reader.offset();
    }
    if (read.questions > 0) *content = std::move(kept);
    return read;
  }
  FormatGuess guess = GuessBankFormat(*content, settings.separator, settings.labels.size());
  if (!guess.format || *guess.format == BankFormat::kLine) return read;
  ImportedBank bank = ToBankLines(guess.attempts[static_cast<size_t>(*guess.format)], settings);
  read.format = *guess.format;
  read.questions = bank.count;
  read.skipped = std::move(bank.skipped);
  if (bank.count > 0) *content = std::move(bank.text);
  return read;
}

void ReportForeignBank(Fields& fields, const ForeignBank& read) {
  static const Text kFormat = "题库格式:"_gbk;
  static const Text kCount = " 题数:"_gbk;
  static const Text kSkipped = "跳过第"_gbk;
  static const Text kLine = "行:"_gbk;
  const Text area = fields.GetFieldText(field::样本编辑框);
  const bool new_line = !area.empty() && !area.ends_with("\r\n");
  fields.AppendFieldText(field::样本编辑框,
                         {new_line ? "\r\n" : "", kFormat, BankFormatName(read.format), kCount,
                          NumberToText(static_cast<int32_t>(read.questions))});
  for (const SkippedQuestion& s : read.skipped) {
    fields.AppendFieldText(
        field::样本编辑框,
        {"\r\n", kSkipped, NumberToText(static_cast<int32_t>(s.line)), kLine, Utf8ToGbk(s.reason)});
  }
}

namespace {

void ImportChosenBank(Fields& fields, Desktop& desktop) {
  static const Text kPrompt = "生成,核对习题答案使用.取消为默认题库."_gbk;
  static const Text kBadBank = "题库错误"_gbk;
  static const Text kNoGbkForm = "题库含有GBK无法表示的字符,未导入,错误位置:第"_gbk;
  static const Text kLine = "行"_gbk;
  static const Text kEncoding = "题库编码:"_gbk;
  ChosenText chosen = ChooseAndRead(desktop, kPrompt);
  if (!chosen.chosen || chosen.content.empty()) {
    LoadBankText(fields, desktop, Text());
    if (chosen.chosen) {
      // The built-in bank stands in; the text area says why the file did not.
      const Text area = fields.GetFieldText(field::样本编辑框);
      const bool new_line = !area.empty() && !area.ends_with("\r\n");
      fields.AppendFieldText(field::样本编辑框,
                             {new_line ? "\r\n" : "", FileNamePart(chosen.path), ":",
                              WhyReadAsEmpty(chosen.path), ",已导入默认题库"_gbk});
    }
    return;
  }
  // Read as --encoding auto reads a file: UTF-8 and UTF-16 are brought into
  // GBK, and a bank that GBK cannot hold exactly is refused, never changed.
  GbkText read = DecodeTextFile(chosen.path, std::move(chosen.content));
  if (!read.exact && read.well_formed) {
    // A character GBK cannot hold costs only its question: the file is read
    // again with each such character marked.
    const std::optional<std::string> bytes = ReadTextFileBytes(chosen.path);
    if (bytes) {
      read = ToBankGbk(*bytes, EncodingChoice::kAuto);
    } else {
      read.well_formed = false;
    }
  }
  if (!read.well_formed) {
    fields.SetFieldText(field::提示编辑框, kBadBank);
    fields.SetFieldText(
        field::样本编辑框,
        Concat(kNoGbkForm, NumberToText(static_cast<int32_t>(read.bad_line)), kLine));
    return;
  }
  // A file in another shape (Aiken, GIFT, textbook, CSV) is converted here.
  const ForeignBank foreign = ConvertForeignBank(fields, &read.gbk);
  if (const std::optional<UnheldCharacter> c = FirstUnheld(read.gbk)) {
    // Nothing was left to load without a character that GBK cannot hold.
    fields.SetFieldText(field::提示编辑框, kBadBank);
    fields.SetFieldText(field::样本编辑框,
                        Concat(kNoGbkForm, NumberToText(static_cast<int32_t>(c->line)), kLine));
    if (foreign.format != BankFormat::kLine || !foreign.skipped.empty()) {
      ReportForeignBank(fields, foreign);
    }
    return;
  }
  LoadBankText(fields, desktop, std::move(read.gbk));
  if (foreign.format != BankFormat::kLine || !foreign.skipped.empty()) {
    ReportForeignBank(fields, foreign);
  }
  if (read.encoding != Encoding::kGbk) {
    const Text area = fields.GetFieldText(field::样本编辑框);
    const bool new_line = !area.empty() && !area.ends_with("\r\n");
    fields.AppendFieldText(field::样本编辑框,
                           {new_line ? "\r\n" : "", kEncoding, EncodingName(read.encoding)});
  }
}

}  // namespace

void ImportBank(Fields& fields, Desktop& desktop) {
  static const Text kTooLarge = "所选题库文件太大,内存放不下,已改用默认题库。"_gbk;
  try {
    ImportChosenBank(fields, desktop);
  } catch (const std::bad_alloc&) {
    // As for a chosen file that reads as empty: the built-in bank, and why.
    LoadBankText(fields, desktop, Text());
    const Text area = fields.GetFieldText(field::样本编辑框);
    fields.AppendFieldText(field::样本编辑框,
                           {!area.empty() && !area.ends_with("\r\n") ? "\r\n" : "", kTooLarge});
    ShowMessage(desktop, kTooLarge, kStyleTaskModalInfo);
  }
}

}  // namespace xiti
