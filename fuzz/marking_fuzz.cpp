// SPDX-License-Identifier: Apache-2.0
// Marks arbitrary answered sheets against a small bank (or a bank taken from
// the input) under assorted separators, wrappers, labels and codes:
// - the four sheet-line conversions run on every line and keep their forms;
// - the indexed judging gives exactly what a plain linear search of a
//   working copy of the bank gives;
// - marking the sheet file either leaves it untouched (unrecognised) or
//   replaces it by the report followed by every original byte under the
//   marked name, with no other file left behind.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bank/bank.h"
#include "fuzz_support.h"
#include "linear_marking.h"
#include "marking/marking.h"
#include "reference.h"
#include "toolkit/codec.h"
#include "toolkit/files.h"
#include "toolkit/text_lines.h"

namespace {

using namespace xiti;
using namespace xiti::fuzz;

struct Wrappers {
  const char* left;
  const char* right;
};
struct LabelSet {
  const char* labels;
  const char* codes;
};

const char* const kSeparators[] = {"//", ":", "", "\xCC\xE2", "/"};
const Wrappers kWrappers[] = {{"(", ")"},
                              {"{", "}"},
                              {"[", "]"},
                              {"", ""},
                              {"((", "))"},
                              {"a", "b"},
                              {"\xA3\xA8", "\xA3\xA9"}};
const LabelSet kLabelSets[] = {
    {"A:,B:,C:,D:", "A,B,C,D"},
    {"\xD2\xBB:,\xB6\xFE:,\xC8\xFD:,\xCB\xC4:", "1,2,3,4"},
    {"\xA2\xD9:,\xA2\xDA:,\xA2\xDB:,\xA2\xDC:", "A,B,C,D"},
    {"A:,B:", "A,B"},
    {"", ""},
    {"A:,B:,C:,D:,E:", "a,b,c,d,e"},
    {"A:,B:,C:,D:", "A,B"},
};

// Used when the input brings no bank of its own: a question twice with
// different answers, one in full-width and lower-case forms.
const char kBank[] =
    "water?//H2O//CO2//O2//NaCl\r\n"
    "capital?//Beijing//Shanghai//Nanjing//Xian\r\n"
    "months?//12//10//11//13\r\n"
    "capital?//Shanghai//Beijing//Nanjing//Xian\r\n"
    "\xA3\xD1\xA3\xF5iz?//\xA3\xE1nswer//b//c//d\r\n";

// The conversions of single lines, whatever the lines hold.
void CheckLineConversions(const TextLines& lines, const MarkingSettings& s, const Text& left,
                          const Text& right) {
  const bool half_width_settings = ToHalfWidth(s.separator) == s.separator &&
                                   ToHalfWidth(left) == left && ToHalfWidth(right) == right;
  const size_t n = std::min<size_t>(lines.size(), 64);
  for (size_t i = 0; i < n; ++i) {
    const Text line(lines[i]);
    const Text normalised = NormaliseQuestionLine(line, s.separator, left, right);
    if (half_width_settings)
      Check(ToHalfWidth(normalised) == normalised, "normalised line is half-width");
    const Text answer = AnswerCodeOf(normalised, left, right);
    Check(ToUpper(ToHalfWidth(answer)) == answer, "answer code is in its folded form");
    Check(QuestionTextOf(normalised, s.separator, left).size() <= normalised.size(),
          "question text lies within the line");
    for (const Text& label : s.labels) {
      Check(OptionTextAfter(line, label).size() <= line.size(), "option text lies within the line");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string kSheet = ScratchFolder() + "/s.txt";
  static const std::string kMarkedName = *NativeName("已批阅s.txt"_gbk);

  Input in(data, size);
  const Text separator = kSeparators[in.Byte() % std::size(kSeparators)];
  const Wrappers wrappers = kWrappers[in.Byte() % std::size(kWrappers)];
  const LabelSet labels = kLabelSets[in.Byte() % std::size(kLabelSets)];
  const std::string_view rest = in.Rest();
  // "bank \0 sheet", or a sheet alone against the small bank.
  const size_t zero = rest.find('\0');
  const Text bank_text =
      zero == std::string_view::npos ? Text(kBank) : AsText(rest.substr(0, zero));
  const std::string_view sheet_bytes =
      zero == std::string_view::npos ? rest : rest.substr(zero + 1);

  InMemoryFields fields;
  fields.SetFieldText(field::题库分隔符, separator);
  fields.SetFieldText(field::左包裹答案符号, wrappers.left);
  fields.SetFieldText(field::右包裹答案符号, wrappers.right);
  fields.SetFieldText(field::题标编辑框, labels.labels);
  fields.SetFieldText(field::填写格式编辑框, labels.codes);
  const MarkingSettings settings = ReadMarkingSettings(fields);

  const Text sheet_text = RefReadText(sheet_bytes);
  const AnsweredSheet sheet = SheetFromText(sheet_text);
  Check(sheet.question_count == static_cast<int32_t>(RefLines(sheet_text).size() / 2),
        "question count");
  CheckLineConversions(sheet.lines, settings, wrappers.left, wrappers.right);

  const auto bank = std::make_shared<const BankSnapshot>(bank_text);
  const MarkingBank marking_bank = MarkingBankFor(bank, settings);
  Check(marking_bank.index->FirstInvalidLine() ==
            FirstInvalidLine(bank->Lines(), settings.separator, settings.labels.size()),
        "the index knows the first invalid line");
  if (!marking_bank.Valid()) return 0;  // marking would import a bank instead

  AnsweredSheet judged = sheet;
  AnsweredSheet reference = sheet;
  const SheetVerdict v = JudgeSheet(marking_bank, settings, wrappers.left, wrappers.right, judged);
  const SheetVerdict r =
      xiti::testing::LinearJudge(*bank, settings, wrappers.left, wrappers.right, reference);
  Check(v.question_count == r.question_count, "verdict: question count");
  Check(v.unrecognised == r.unrecognised, "verdict: unrecognised question");
  Check(v.unrecognised == 0 || v.unrecognised_answer == r.unrecognised_answer, "verdict: kind");
  Check(v.wrong == r.wrong, "verdict: wrong questions");
  Check(v.report.pupil == r.report.pupil, "verdict: pupil's answers");
  Check(v.report.correct == r.report.correct, "verdict: correct answers");
  Check(judged.lines == reference.lines, "normalised lines");

  // The file: every byte of it, stop bytes and all.
  ClearScratch();
  WriteNative(kSheet, sheet_bytes);
  const MarkResult result = MarkSheetFile(fields, marking_bank, settings, kSheet);
  const std::vector<std::string> names = ScratchNames();
  if (v.unrecognised != 0) {
    Check(result.outcome == (v.unrecognised_answer ? MarkOutcome::kUnrecognisedAnswer
                                                   : MarkOutcome::kUnrecognisedQuestion),
          "outcome of an unrecognised sheet");
    Check(names == std::vector<std::string>{"s.txt"}, "an unrecognised sheet keeps its name");
    Check(ReadNative(kSheet) == sheet_bytes, "an unrecognised sheet keeps its bytes");
  } else {
    Check(result.outcome == MarkOutcome::kMarked, "outcome of a recognised sheet");
    Check(names == std::vector<std::string>{kMarkedName}, "only the marked sheet is left");
    Check(
        ReadNative(ScratchFolder() + "/" + kMarkedName) == MarkReport(v) + std::string(sheet_bytes),
        "report in front of every original byte");
  }
  return 0;
}
