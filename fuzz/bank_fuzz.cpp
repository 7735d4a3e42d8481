// SPDX-License-Identifier: Apache-2.0
// Imports arbitrary bank texts under assorted separators and labels, either
// handed over directly or read from a real file through the open-file path,
// and checks the loaded lines, the verdict of the validation and what the
// fields show against plain reference versions.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "bank/bank.h"
#include "fuzz_support.h"
#include "reference.h"
#include "toolkit/codec.h"
#include "toolkit/dialogs.h"
#include "toolkit/encoding.h"

namespace {

using namespace xiti;
using namespace xiti::fuzz;

// Settings worth trying; a choice past the end takes its text from the input.
const char* const kSeparators[] = {"//", "/", ",", "", "\xCC\xE2", "\xA1\xA1", "\r\n", "\xB0"};
const char* const kLabels[] = {"A:,B:,C:,D:",
                               "",
                               "A:",
                               "A:,B:,C:,D:,E:",
                               "A:,B:,C:,D:,",
                               ",,,",
                               "\xD2\xBB:,\xB6\xFE:,\xC8\xFD:,\xCB\xC4:"};

Text Pick(Input& in, const char* const* table, size_t n) {
  const uint8_t choice = in.Byte();
  if (choice < n) return table[choice];
  Text own;
  for (size_t k = choice % 4; k > 0; --k) own.push_back(static_cast<char>(in.Byte()));
  return AsText(own);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Text kReady = "可生成习题"_gbk;
  static const Text kDefault = "已导入默认"_gbk;
  static const Text kBad = "题库错误"_gbk;
  static const Text kBadLine = "\r\n无法分割,错误位置:"_gbk;
  static const std::string kBankPath = ScratchFolder() + "/bank.txt";

  Input in(data, size);
  const Text separator = Pick(in, kSeparators, std::size(kSeparators));
  const Text labels = Pick(in, kLabels, std::size(kLabels));
  const bool through_file = in.Byte() & 1;
  const std::string_view raw = in.Rest();

  InMemoryFields fields;
  FuzzDesktop desktop;
  fields.SetFieldText(field::题库分隔符, separator);
  fields.SetFieldText(field::题标编辑框, labels);
  Text content;
  if (through_file) {
    // Every byte goes to disk; reading stops where text reading stops.
    WriteNative(kBankPath, raw);
    desktop.choice = kBankPath;
    ImportBank(fields, desktop);
    content = RefReadText(raw);
    Check(LastOpenedPath() == kBankPath, "the chosen path is remembered");
    // A file in UTF-8 or UTF-16, or in another bank format, is brought into
    // the line format first; the reference below knows only GBK line banks.
    Text converted = content;
    if (EncodingOf(content, EncodingChoice::kAuto) != Encoding::kGbk ||
        ConvertForeignBank(fields, &converted).format != BankFormat::kLine) {
      return 0;
    }
  } else {
    content = AsText(raw);
    LoadBankText(fields, desktop, content);
  }

  const bool fallback = content.empty();
  // The built-in bank's lines and verdicts are worked out once per setting.
  static const std::vector<std::string> kDefaultLines =
      RefSplit(BytesToText(DefaultBankBytes()), "\r\n");
  static std::map<std::pair<Text, size_t>, size_t> default_verdicts;
  const std::vector<std::string> own_lines =
      fallback ? std::vector<std::string>() : RefLines(content);
  const std::vector<std::string>& lines = fallback ? kDefaultLines : own_lines;
  const BankPtr bank = CurrentBank();
  Check(bank->Count() == lines.size(), "line count");
  if (!fallback) {
    for (size_t i = 0; i < lines.size(); ++i) Check(bank->Line(i + 1) == lines[i], "line text");
  } else {
    Check(bank->Line(1) == lines[0] && bank->Line(lines.size()) == lines.back(), "built-in lines");
  }

  const size_t needed = RefSplit(labels, ",").size() + 1;
  // A line holds the question and one field per label, or fewer options
  // than labels but at least two, none of its texts blank.
  auto valid = [&](const std::string& line) {
    const std::vector<std::string> f = RefSplit(line, separator);
    if (f.size() >= needed) return true;
    if (f.size() < 3) return false;
    for (const std::string& t : f) {
      if (TrimBoth(t).empty()) return false;
    }
    return true;
  };
  auto first_bad = [&] {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (!valid(lines[i])) return i + 1;
    }
    return size_t{0};
  };
  size_t bad;
  if (fallback) {
    auto [it, fresh] = default_verdicts.try_emplace({separator, needed}, 0);
    if (fresh) it->second = first_bad();
    bad = it->second;
  } else {
    bad = first_bad();
  }
  Check(FirstInvalidLine(bank->Lines(), separator, needed - 1) == bad, "first invalid line");

  const Text status = fields.GetFieldText(field::提示编辑框);
  const Text count = fields.GetFieldText(field::抽提数编辑框);
  if (bad == 0) {
    Check(status == (fallback ? kDefault : kReady), "status of a valid bank");
    Check(count == NumberToText(static_cast<int32_t>(lines.size())), "question count");
  } else {
    Check(status == kBad, "status of an invalid bank");
    Text area = fields.GetFieldText(field::样本编辑框);
    if (through_file && fallback) {
      // A chosen file that gave no text: the last line says why it was not
      // used, after the built-in bank's own verdict.
      static const Text kNotUsed = ",已导入默认题库"_gbk;
      const size_t note = area.rfind("\r\nbank.txt:");
      Check(note != Text::npos && area.ends_with(kNotUsed), "why the chosen file was not used");
      area.resize(note);
    }
    const Text tail = kBadLine + lines[bad - 1];
    Check(area.size() >= tail.size() &&
              area.compare(area.size() - tail.size(), tail.size(), tail) == 0,
          "the first invalid line is shown");
    Check(count == (fallback ? NumberToText(static_cast<int32_t>(lines.size()))
                             : InitialFieldText(field::抽提数编辑框)),
          "question count of an invalid bank");
  }
  return 0;
}
