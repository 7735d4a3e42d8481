// SPDX-License-Identifier: Apache-2.0
#include "marking/marking.h"

#include <algorithm>
#include <unordered_map>

#include "bank/displays.h"
#include "marking/marked_sheet_batch.h"
#include "marking/recorded_marking.h"
#include "marking/retired_questions.h"
#include "toolkit/codec.h"
#include "toolkit/dialogs.h"
#include "toolkit/files.h"
#include "toolkit/writable.h"

namespace xiti {
namespace {

bool EqualsOneOf(std::string_view code, const TextList& codes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (codes[i] == code) return true;
  }
  return false;
}

// The bank lines of one question that share a correct answer.
struct AnswerGroup {
  Text answer;                  // comparable, as an option text on a sheet
  std::vector<uint32_t> lines;  // in bank order
  size_t next = 0;              // lines before it were removed by this run
};

// The pupil's side of one question, converted when a bank line first needs it.
struct PupilQuestion {
  Text options[kMarkedLabels];  // the option text after each label
  Text answer;                  // the code between the wrappers
  bool prepared = false;
};

// What the candidate lines of one question decided.
struct CandidateVerdict {
  Text correct_code;             // empty: no line names one of the options
  AnswerGroup* wrong = nullptr;  // the answer the pupil's code missed, if any
  int64_t candidates_examined = 0;
};

// Walks the live candidate lines of one question (the first live line of
// each answer, in bank order) until one finds the pupil's code wrong.
CandidateVerdict JudgeCandidates(const std::vector<AnswerGroup*>& live,
                                 const MarkingSettings& settings, size_t label_count,
                                 size_t code_count, const Text& question_line,
                                 std::string_view options_line, std::string_view left,
                                 std::string_view right, PupilQuestion& pupil) {
  CandidateVerdict result;
  // Not reset per line on purpose: a line whose answer matches no option
  // keeps the code an earlier line found, so the question stays recognised
  // once any of its lines has named one of the sheet's options.
  Text& correct_code = result.correct_code;
  for (AnswerGroup* g : live) {
    ++result.candidates_examined;
    if (!pupil.prepared) {
      // The same as OptionTextAfter for each label, converting the line once.
      const Text converted = ToHalfWidth(ToUpper(options_line));
      for (size_t i = 0; i < label_count; ++i) {
        pupil.options[i] = TextBetween(converted, settings.labels[i], "  ");
      }
      pupil.answer = AnswerCodeOf(question_line, left, right);
      pupil.prepared = true;
    }
    for (size_t i = 0; i < label_count; ++i) {
      if (g->answer == pupil.options[i]) correct_code = settings.codes[i];  // the last match wins
    }
    if (!EqualsOneOf(correct_code, settings.codes, code_count)) continue;
    // Folded upper-then-half-width here but half-width-then-upper in the
    // report, on purpose: the orders differ for a full-width small letter
    // (kept small by the ASCII-only ToUpper in the report), and each keeps
    // the result sheets have always been judged and reported with.
    if (pupil.answer == ToUpper(ToHalfWidth(correct_code))) continue;  // right; look on
    result.wrong = g;
    break;
  }
  return result;
}

}  // namespace

MarkingSettings ReadMarkingSettings(Fields& fields) {
  MarkingSettings s;
  s.separator = fields.GetFieldText(field::题库分隔符);
  s.labels = SplitText(fields.GetFieldText(field::题标编辑框), ",");
  s.codes = SplitText(fields.GetFieldText(field::填写格式编辑框), ",");
  return s;
}

MarkingBank MarkingBankFor(BankPtr bank, const MarkingSettings& settings) {
  MarkingBank mb;
  mb.index = SharedBankIndex(bank, settings.separator, settings.labels.size());
  if (BankPtr retired = RetiredQuestionsFor(*bank)) {
    mb.retired_index = SharedBankIndex(retired, settings.separator, settings.labels.size());
    mb.retired = std::move(retired);
  }
  mb.bank = std::move(bank);
  return mb;
}

SheetVerdict JudgeSheet(const MarkingBank& bank, const MarkingSettings& settings,
                        std::string_view left, std::string_view right, AnsweredSheet& sheet) {
  SheetVerdict v;
  // Never more questions than line pairs, whatever the caller counted.
  sheet.question_count =
      std::min(sheet.question_count, static_cast<int32_t>(sheet.lines.size() / 2));
  v.question_count = sheet.question_count;
  if (sheet.question_count <= 0) {
    // Nothing to mark is not "all right".
    v.unrecognised = 1;
    return v;
  }
  const size_t label_count =
      std::min({kMarkedLabels, settings.labels.size(), settings.codes.size()});
  const size_t code_count = std::min(kMarkedLabels, settings.codes.size());
  const BankSnapshot& snapshot = *bank.bank;
  // The bank lines of each question met on this sheet, grouped by their
  // correct answer, per pass (loaded bank, retired questions). Within one
  // search only the first live line of each answer can decide anything (a
  // later line with the same answer gives the same code, found right
  // already), so a search costs the number of distinct answers, not the
  // number of copies of a question.
  std::unordered_map<Text, std::vector<AnswerGroup>> groups_of[2];
  auto groups_for = [&](int pass, const BankSnapshot& lines, const BankIndex& index,
                        const Text& t) -> std::vector<AnswerGroup>& {
    auto [it, fresh] = groups_of[pass].try_emplace(t);
    if (!fresh) return it->second;
    std::unordered_map<Text, size_t> group_of_answer;
    for (const uint32_t line : index.LinesWithQuestion(lines, t)) {
      ++v.candidates_examined;
      const auto parts = SplitTextViews(lines.Line(line), settings.separator);
      if (parts.size() < 2) continue;  // no answer: never decides anything
      Text answer = ComparableAnswer(parts[1]);
      auto [g, added] = group_of_answer.try_emplace(answer, it->second.size());
      if (added) it->second.push_back({std::move(answer), {}, 0});
      it->second[g->second].lines.push_back(line);
    }
    return it->second;
  };
  // An unrecognised question ends the run; the wrong answers found so far
  // are dropped.
  auto stop = [&v](int32_t k, bool answer) {
    v.unrecognised = k;
    v.unrecognised_answer = answer;
    v.wrong.clear();
    v.report.clear();
    v.questions.clear();
    return v;
  };

  for (int32_t k = 1; k <= sheet.question_count; ++k) {
    // Read as the questions are reached: a sheet whose first question is
    // not recognised costs no more than that question.
    const Text question_line = NormaliseQuestionLine(sheet.lines[static_cast<size_t>(2 * k - 2)],
                                                     settings.separator, left, right);
    const std::string_view options_line = sheet.lines[static_cast<size_t>(2 * k - 1)];
    const Text t = QuestionTextOf(question_line, settings.separator, left);
    if (t.empty()) return stop(k, false);

    Text correct_code;
    PupilQuestion pupil;
    // The loaded bank first; the questions retired from the built-in bank
    // only for a question the loaded bank cannot mark.
    for (int pass = 0; pass < 2 && correct_code.empty(); ++pass) {
      const bool retired = pass == 1;
      if (retired && !bank.retired) break;
      const BankSnapshot& lines = retired ? *bank.retired : snapshot;
      const BankIndex& index = retired ? *bank.retired_index : *bank.index;
      std::vector<AnswerGroup>& groups = groups_for(pass, lines, index, t);
      // The answers in the order of their first live line, as a walk over
      // the bank meets them.
      std::vector<AnswerGroup*> live;
      for (AnswerGroup& g : groups) {
        if (g.next < g.lines.size()) live.push_back(&g);
      }
      std::sort(live.begin(), live.end(), [](const AnswerGroup* a, const AnswerGroup* b) {
        return a->lines[a->next] < b->lines[b->next];
      });
      const CandidateVerdict judged = JudgeCandidates(
          live, settings, label_count, code_count, question_line, options_line, left, right, pupil);
      v.candidates_examined += judged.candidates_examined;
      correct_code = judged.correct_code;
      if (judged.wrong != nullptr) {
        v.wrong.push_back(k);
        v.report.Add(k, pupil.answer, ToHalfWidth(ToUpper(correct_code)));
        ++judged.wrong->next;  // that line is removed for the rest of the run
      }
    }
    if (correct_code.empty()) return stop(k, true);
    v.questions.push_back({t, v.wrong.empty() || v.wrong.back() != k});
  }
  return v;
}

Text MarkReport(const SheetVerdict& verdict) { return MarkedReport(verdict.report); }

MarkResult MarkSheet(Fields& fields, const MarkingBank& bank, const MarkingSettings& settings,
                     AnsweredSheet sheet) {
  return MarkSheet(
      fields, bank, settings, std::move(sheet),
      [](const Text& report, const ByteBuffer& stored) { return Concat(report, stored); });
}

namespace {

// Judges the sheet; an unrecognised question is shown in the fields.
bool JudgeAndShow(Fields& fields, const MarkingBank& bank, const MarkingSettings& settings,
                  AnsweredSheet& sheet, MarkResult& result) {
  const Text left = fields.GetFieldText(field::左包裹答案符号);
  const Text right = fields.GetFieldText(field::右包裹答案符号);
  result.verdict = JudgeSheet(bank, settings, left, right, sheet);
  const SheetVerdict& v = result.verdict;
  if (v.unrecognised == 0) return true;
  ShowUnrecognised(fields, v);
  result.outcome =
      v.unrecognised_answer ? MarkOutcome::kUnrecognisedAnswer : MarkOutcome::kUnrecognisedQuestion;
  return false;
}

}  // namespace

Text UnrecognisedLine(int32_t number) {
  return Concat("\r\n无法识别,题目序号:"_gbk, NumberToText(number));
}

void ShowUnrecognised(Fields& fields, const SheetVerdict& v) {
  ShowRecognisedFormats(fields);
  fields.AppendFieldText(field::样本编辑框, {UnrecognisedLine(v.unrecognised)});
  fields.SetFieldText(field::提示编辑框,
                      v.unrecognised_answer ? "无法识别答案"_gbk : "无法识别题目"_gbk);
}

ClaimedSheet ClaimSheetFile(const Text& path) {
  ClaimedSheet sheet;
  sheet.status = SheetClaim::Take(path, sheet.claim);
  if (sheet.status == ClaimStatus::kClaimed) sheet.stored = sheet.claim.ReadAll();
  return sheet;
}

MarkOutcome UnclaimedOutcome(const ClaimedSheet& sheet) {
  return sheet.status == ClaimStatus::kBusy ? MarkOutcome::kClaimedElsewhere
                                            : MarkOutcome::kNotReopened;
}

MarkResult WriteMarkedSheet(const SheetVerdict& verdict, const Text& path, ClaimedSheet& sheet,
                            const MarkedSheetComposer& compose, MarkedName naming,
                            MarkedSheetBatch* batch) {
  MarkResult result;
  result.verdict = verdict;
  if (!sheet.stored) {
    result.outcome = UnclaimedOutcome(sheet);
    return result;
  }
  // A sheet that may not be written is left alone.
  if (!CanOpenForWriting(path)) {
    result.outcome = MarkOutcome::kNotReopened;
    result.failure = LastFileFailure();
    return result;
  }
  PendingReplacement replacement =
      PendingReplacement::Begin(path, {compose(MarkReport(result.verdict), *sheet.stored)});
  if (!replacement.begun()) {
    result.outcome = MarkOutcome::kWriteFailed;
    result.failure = LastFileFailure();
    return result;
  }
  // Alone, a sheet is a batch of one: the same steps in the same order.
  MarkedSheetBatch one(1);
  MarkedSheetBatch& into = batch ? *batch : one;
  result.outcome = MarkOutcome::kPending;
  result.pending = into.Add(result, path, std::move(sheet), std::move(replacement), naming);
  if (batch) return result;
  SettleMarkResult(result, one.Finish());
  return result;
}

MarkResult MarkSheet(Fields& fields, const MarkingBank& bank, const MarkingSettings& settings,
                     AnsweredSheet sheet, const MarkedSheetComposer& compose) {
  MarkResult result;
  // Claimed and read before judging (which normalises the lines in place):
  // the report goes only in front of the text that was judged.
  ClaimedSheet claimed = ClaimSheetFile(sheet.path);
  const bool same_text =
      claimed.stored && SheetFromText(Text(TextOfBytes(*claimed.stored))).lines == sheet.lines;
  if (!JudgeAndShow(fields, bank, settings, sheet, result)) return result;
  if (claimed.stored && !same_text) {
    result.outcome = MarkOutcome::kChanged;
    return result;
  }
  return WriteMarkedSheet(result.verdict, sheet.path, claimed, compose, MarkedName::kPrefixed);
}

MarkResult MarkSheetFile(Fields& fields, const MarkingBank& bank, const MarkingSettings& settings,
                         const Text& path) {
  return MarkSheetFile(
      fields, bank, settings, path,
      [](const ByteBuffer& stored) { return std::optional<Text>(Text(TextOfBytes(stored))); },
      [](const Text& report, const ByteBuffer& stored) { return Concat(report, stored); });
}

MarkResult MarkSheetFile(Fields& fields, const MarkingBank& bank, const MarkingSettings& settings,
                         const Text& path, const SheetDecoder& decode,
                         const MarkedSheetComposer& compose) {
  MarkResult result;
  ClaimedSheet claimed = ClaimSheetFile(path);
  if (claimed.status == ClaimStatus::kBusy || claimed.status == ClaimStatus::kMissing) {
    // Nothing of this file to judge: held by another run, or no longer there.
    result.outcome = UnclaimedOutcome(claimed);
    return result;
  }
  // A sheet that cannot be read is judged as an empty one, as the open-file
  // dialog reads it.
  AnsweredSheet sheet;
  bool taken = false;  // the decoder took the bytes over
  if (claimed.stored) {
    const bool had_bytes = !claimed.stored->empty();
    std::optional<Text> text = decode(*claimed.stored);
    if (!text) {
      result.outcome = MarkOutcome::kChanged;
      return result;
    }
    taken = had_bytes && claimed.stored->empty();
    sheet = SheetFromText(std::move(*text));
  }
  sheet.chosen = true;
  sheet.path = path;
  if (!JudgeAndShow(fields, bank, settings, sheet, result)) return result;
  if (taken) claimed.stored = std::move(sheet.lines).TakeText();
  return WriteMarkedSheet(result.verdict, path, claimed, compose, MarkedName::kPrefixed);
}

Text MarkFailedStatus() { return "批阅未完成"_gbk; }

Text WithSystemReason(Text text, const std::string& reason) {
  if (reason.empty()) return text;
  return Concat(text, "："_gbk, Utf8ToGbk(reason));
}

std::optional<Text> MarkFailureText(const MarkResult& result) {
  switch (result.outcome) {
    case MarkOutcome::kNotReopened:
      return WithSystemReason(":无法打开并写入,未批阅"_gbk, result.failure);
    case MarkOutcome::kWriteFailed:
      return WithSystemReason(":批阅结果无法写入,文件未改动"_gbk, result.failure);
    case MarkOutcome::kRenameFailed:
      return ":批阅结果已写入,但已批阅的文件名已存在,未改名"_gbk;
    case MarkOutcome::kChanged:
      return ":批阅期间文件被改动或替换,未批阅"_gbk;
    case MarkOutcome::kClaimedElsewhere:
      return ":正由另一次批阅处理,已跳过"_gbk;
    case MarkOutcome::kNothingCounted:
      return ":没有一道题可以判断(题库中的题目已改动或已作废),未批阅"_gbk;
    case MarkOutcome::kMarked:
    case MarkOutcome::kUnrecognisedQuestion:
    case MarkOutcome::kUnrecognisedAnswer:
    case MarkOutcome::kPending:
      break;
  }
  return std::nullopt;
}

std::optional<Text> NotMarkedReason(const MarkResult& result) {
  switch (result.outcome) {
    case MarkOutcome::kUnrecognisedQuestion:
    case MarkOutcome::kUnrecognisedAnswer:
      return Concat(result.outcome == MarkOutcome::kUnrecognisedAnswer ? ":无法识别答案"_gbk
                                                                       : ":无法识别题目"_gbk,
                    ",题目序号:"_gbk, NumberToText(result.verdict.unrecognised), ",未批阅"_gbk);
    default:
      return MarkFailureText(result);
  }
}

}  // namespace xiti
