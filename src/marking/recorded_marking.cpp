// SPDX-License-Identifier: Apache-2.0
#include "marking/recorded_marking.h"

#include <algorithm>
#include <unordered_map>

#include "bank/displays.h"
#include "marking/marked_sheet_batch.h"
#include "records/recorded_layout.h"
#include "toolkit/codec.h"
#include "toolkit/encoding.h"
#include "toolkit/files.h"

namespace xiti {
namespace {

// The longest run of sheet questions that the record holds in the same
// order (a longest common subsequence; questions are mostly distinct, so it
// is found as a longest increasing run of record positions). Gives its
// length and fills assign.
int32_t MatchInOrder(const std::vector<Text>& keys, const std::vector<Text>& recorded,
                     std::vector<int32_t>& assign) {
  assign.assign(keys.size(), -1);
  std::multimap<std::string_view, int32_t> positions;
  for (size_t i = 0; i < recorded.size(); ++i) {
    positions.emplace(recorded[i], static_cast<int32_t>(i));
  }
  struct Step {
    int32_t position;
    int32_t k;
    int32_t previous;  // index into steps, -1 at the start
  };
  std::vector<Step> steps;
  std::vector<int32_t> tails;  // tails[l]: the step ending the best run of length l + 1
  for (size_t k = 0; k < keys.size(); ++k) {
    if (keys[k].empty()) continue;
    const auto [first, last] = positions.equal_range(keys[k]);
    std::vector<int32_t> here;
    for (auto it = first; it != last; ++it) here.push_back(it->second);
    // Highest first, so that one sheet question extends a run only once.
    std::sort(here.rbegin(), here.rend());
    for (const int32_t p : here) {
      const auto at =
          std::lower_bound(tails.begin(), tails.end(), p, [&steps](int32_t step, int32_t pos) {
            return steps[static_cast<size_t>(step)].position < pos;
          });
      const int32_t previous = at == tails.begin() ? -1 : *(at - 1);
      steps.push_back({p, static_cast<int32_t>(k), previous});
      const int32_t step = static_cast<int32_t>(steps.size() - 1);
      if (at == tails.end()) {
        tails.push_back(step);
      } else {
        *at = step;
      }
    }
  }
  if (tails.empty()) return 0;
  for (int32_t s = tails.back(); s >= 0; s = steps[static_cast<size_t>(s)].previous) {
    assign[static_cast<size_t>(steps[static_cast<size_t>(s)].k)] =
        steps[static_cast<size_t>(s)].position;
  }
  return static_cast<int32_t>(tails.size());
}

// How many labels of a sheet question show the option q recorded behind them.
int32_t OptionsAgreeing(const RecordedQuestion& q, const TextList& shown) {
  int32_t agreeing = 0;
  for (size_t i = 0; i < shown.size() && i < q.options.size(); ++i) {
    agreeing += !shown[i].empty() && shown[i] == ComparableAnswer(q.options[i]);
  }
  return agreeing;
}

// "k:...," entries up to the end of a line, at least one.
bool IsEntries(std::string_view s) {
  if (s.empty()) return false;
  while (!s.empty()) {
    size_t digits = 0;
    while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9') ++digits;
    if (digits == 0 || digits >= s.size() || s[digits] != ':') return false;
    const size_t comma = s.find(',', digits);
    if (comma == std::string_view::npos) return false;
    s.remove_prefix(comma + 1);
  }
  return true;
}

size_t ReportLengthIn(std::string_view s, std::string_view all_right, std::string_view pupil,
                      std::string_view correct) {
  if (s.substr(0, all_right.size()) == all_right) return all_right.size();
  if (s.substr(0, pupil.size()) != pupil) return 0;
  // The pupil's entries hold whatever was typed, so only their line end is
  // looked for; the right answers' line must be entries exactly.
  const size_t first_end = s.find("\r\n");
  if (first_end == std::string_view::npos || s[first_end - 1] != ',') return 0;
  const std::string_view second = s.substr(first_end + 2);
  if (second.substr(0, correct.size()) != correct) return 0;
  const size_t second_end = second.find("\r\n");
  if (second_end == std::string_view::npos ||
      !IsEntries(second.substr(correct.size(), second_end - correct.size()))) {
    return 0;
  }
  return first_end + 2 + second_end + 2;
}

// The code (0-based label) the trimmed answer names, -1 when it names none.
int32_t ChosenLabel(std::string_view trimmed, const TextList& codes, size_t count) {
  for (size_t i = 0; i < count && i < codes.size(); ++i) {
    if (trimmed == ToUpper(ToHalfWidth(codes[i]))) return static_cast<int32_t>(i);
  }
  return -1;
}

// How an answer counts when it is not the right one.
AnswerKind OtherKind(std::string_view trimmed, int32_t label) {
  if (trimmed.empty()) return AnswerKind::kBlank;
  return label < 0 ? AnswerKind::kInvalid : AnswerKind::kWrong;
}

// The layout of a recorded question on the bank now: on its own line, or
// on another line holding the same question and texts (lines inserted
// above it since).
std::optional<std::pair<int32_t, RecordedLayout>> LayoutInBank(const RecordedQuestion& q,
                                                               const MarkingBank& bank,
                                                               const Text& separator) {
  const BankSnapshot& snapshot = *bank.bank;
  auto try_line = [&](uint32_t line) -> std::optional<RecordedLayout> {
    if (line < 1 || line > snapshot.Count()) return std::nullopt;
    const auto fields = SplitTextViews(snapshot.Line(line), separator);
    return LayoutOn(q, fields, q.options.size());
  };
  if (q.bank_line > 0) {
    if (auto layout = try_line(static_cast<uint32_t>(q.bank_line))) {
      return std::pair{q.bank_line, *layout};
    }
  }
  for (const uint32_t line :
       bank.index->LinesWithQuestion(snapshot, ComparableQuestion(q.question))) {
    if (auto layout = try_line(line)) return std::pair{static_cast<int32_t>(line), *layout};
  }
  return std::nullopt;
}

// Judges the sheet's questions against its record; lines are normalised.
RecordedMarkResult JudgeWithRecord(const MarkingBank& bank, const MarkingSettings& settings,
                                   const std::vector<Text>& answers, const SheetRecordMatch& match,
                                   const MarkingChoices& choices) {
  RecordedMarkResult r;
  SheetVerdict& v = r.mark.verdict;
  r.pupil.record_found = true;
  r.pupil.sheet_code = SheetCode(match.run->tag, match.sheet->number);
  const std::vector<RecordedQuestion>& recorded = match.sheet->questions;
  std::vector<int32_t> sheet_of(recorded.size(), 0);  // recorded index -> sheet question k
  for (size_t k = 0; k < match.recorded_index.size(); ++k) {
    if (match.recorded_index[k] >= 0) {
      sheet_of[static_cast<size_t>(match.recorded_index[k])] = static_cast<int32_t>(k + 1);
    } else {
      r.not_in_record.push_back(static_cast<int32_t>(k + 1));
    }
  }
  v.question_count = static_cast<int32_t>(recorded.size());
  for (size_t i = 0; i < recorded.size(); ++i) {
    const RecordedQuestion& q = recorded[i];
    MarkedQuestion asked;
    asked.bank_line = q.bank_line;
    asked.question = q.question;
    asked.printed_number = q.number;
    asked.option_count = static_cast<int32_t>(q.options.size());
    const int32_t k = sheet_of[i];
    if (k > 0) asked.typed = answers[static_cast<size_t>(k - 1)];
    const auto found = LayoutInBank(q, bank, settings.separator);
    if (!found || static_cast<size_t>(found->second.right_label) >= settings.codes.size()) {
      asked.kind = AnswerKind::kChanged;
      r.changed_lines.push_back(q.bank_line);
      r.pupil.questions.push_back(std::move(asked));
      continue;
    }
    const auto& [line, layout] = *found;
    asked.bank_line = line;
    asked.voided = choices.voided.count(line) > 0;
    const Text trimmed = TrimBlanks(asked.typed);
    const int32_t label = ChosenLabel(trimmed, settings.codes, q.options.size());
    if (label >= 0) asked.chosen_option = layout.positions[static_cast<size_t>(label)];
    asked.kind =
        label >= 0 && label == layout.right_label ? AnswerKind::kRight : OtherKind(trimmed, label);
    if (!asked.voided) {
      v.questions.push_back({RecordKey(q.question), asked.kind == AnswerKind::kRight});
      if (asked.kind != AnswerKind::kRight) {
        const Text number = NumberToText(q.number);
        v.wrong.push_back(q.number);
        v.pupil_answers += Concat(number, ":", asked.typed, ",");
        v.correct_answers += Concat(
            number, ":",
            ToHalfWidth(ToUpper(settings.codes[static_cast<size_t>(layout.right_label)])), ",");
      }
    }
    r.pupil.questions.push_back(std::move(asked));
  }
  return r;
}

// What a sheet marked without a record asked, for the class results: each
// question's bank line (the first whose right answer is on the sheet), the
// option chosen and how the answer counts.
std::vector<MarkedQuestion> DescribeUnrecorded(
    const MarkingBank& bank, const MarkingSettings& settings, const std::vector<Text>& keys,
    const std::vector<Text>& answers, const std::vector<Text>& options_lines,
    const SheetVerdict& verdict, const MarkingChoices& choices) {
  std::vector<MarkedQuestion> out;
  const size_t label_count = std::min({size_t{4}, settings.labels.size(), settings.codes.size()});
  const BankSnapshot& snapshot = *bank.bank;
  for (size_t k = 0; k < keys.size(); ++k) {
    MarkedQuestion asked;
    asked.printed_number = static_cast<int32_t>(k + 1);
    asked.typed = answers[k];
    asked.option_count = static_cast<int32_t>(label_count);
    const Text converted = ToHalfWidth(ToUpper(options_lines[k]));
    std::vector<Text> shown;
    for (size_t i = 0; i < label_count; ++i) {
      shown.push_back(TextBetween(converted, settings.labels[i], "  "));
    }
    const Text trimmed = TrimBlanks(asked.typed);
    const int32_t label = ChosenLabel(trimmed, settings.codes, label_count);
    const bool wrong = std::find(verdict.wrong.begin(), verdict.wrong.end(),
                                 static_cast<int32_t>(k + 1)) != verdict.wrong.end();
    for (const uint32_t line : bank.index->LinesWithQuestion(snapshot, keys[k])) {
      const auto fields = SplitTextViews(snapshot.Line(line), settings.separator);
      if (fields.size() < 2 ||
          std::find(shown.begin(), shown.end(), ComparableAnswer(fields[1])) == shown.end()) {
        continue;
      }
      // Where the bank asks the question more than once, take a line that
      // agrees with the verdict: its right option chosen exactly when the
      // answer was judged right.
      if (label >= 0 &&
          (ComparableAnswer(fields[1]) == shown[static_cast<size_t>(label)]) == wrong) {
        continue;
      }
      asked.bank_line = static_cast<int32_t>(line);
      asked.question = Text(fields[0]);
      if (label >= 0) {
        for (size_t f = 1; f < fields.size() && f <= label_count; ++f) {
          if (ComparableAnswer(fields[f]) == shown[static_cast<size_t>(label)]) {
            asked.chosen_option = static_cast<int32_t>(f);
            break;
          }
        }
      }
      break;
    }
    asked.kind = wrong ? OtherKind(trimmed, label) : AnswerKind::kRight;
    asked.voided = choices.voided.count(asked.bank_line) > 0;
    out.push_back(std::move(asked));
  }
  return out;
}

// The fields as MarkSheet leaves them for a question it cannot recognise.
void ShowUnrecognised(Fields& fields, const SheetVerdict& v) {
  ShowRecognisedFormats(fields);
  fields.AppendFieldText(field::样本编辑框,
                         {"\r\n无法识别,题目序号:"_gbk, NumberToText(v.unrecognised)});
  fields.SetFieldText(field::提示编辑框,
                      v.unrecognised_answer ? "无法识别答案"_gbk : "无法识别题目"_gbk);
}

}  // namespace

std::optional<SheetRecordMatch> FindSheetRecord(RecordStore& store, const std::vector<Text>& keys,
                                                const std::vector<TextList>& shown,
                                                std::string_view handed_in) {
  std::vector<Text> wanted;
  for (const Text& key : keys) {
    if (!key.empty()) wanted.push_back(key);
  }
  if (wanted.empty()) return std::nullopt;
  const Text name = WithoutMarkedPrefixes(handed_in);
  // Only the sheets with the most questions in common can be chosen. How
  // many a sheet has in common is at most the number of the wanted
  // questions it asks, which the runs' key indexes give at once; the
  // ordered match, which costs far more, is worked out only for sheets whose
  // bound reaches the best match found so far (a class of a thousand sheets
  // would otherwise match every sheet against every record).
  std::unordered_map<std::string_view, int32_t> times_wanted;
  for (const Text& key : wanted) ++times_wanted[key];
  struct Candidate {
    size_t run = 0;
    size_t sheet = 0;
    int32_t bound = 0;
    SheetRecordMatch match{};
  };
  // Runs come oldest first, so a later run with as much in common wins.
  const std::vector<std::shared_ptr<const RunRecord>> runs = store.RunsAsking(wanted);
  std::vector<Candidate> candidates;
  for (size_t r = 0; r < runs.size(); ++r) {
    const std::shared_ptr<const RecordStore::RunKeyIndex> index = store.KeysOfRun(*runs[r]);
    std::unordered_map<uint32_t, int32_t> bound_of_sheet;
    for (const auto& [key, times] : times_wanted) {
      const auto it = index->find(Text(key));
      if (it == index->end()) continue;
      for (const RecordStore::KeyUse& use : it->second) {
        bound_of_sheet[use.sheet] += std::min(times, use.times);
      }
    }
    for (const auto& [sheet, bound] : bound_of_sheet) candidates.push_back({r, sheet, bound});
  }
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.bound > b.bound; });
  int32_t most = 0;
  std::vector<Candidate> leading;  // those with the most in common
  for (Candidate& c : candidates) {
    if (c.bound < most) break;
    const std::shared_ptr<const RunRecord>& run = runs[c.run];
    c.match = {run, &run->sheets[c.sheet], {}, 0};
    c.match.in_common = MatchInOrder(keys, *store.SheetKeys(*run, c.sheet), c.match.recorded_index);
    if (c.match.in_common == 0 || c.match.in_common < most) continue;
    if (c.match.in_common > most) leading.clear();
    most = c.match.in_common;
    leading.push_back(std::move(c));
  }
  // In the order of the runs and their sheets, as the choice below expects.
  std::sort(leading.begin(), leading.end(), [](const Candidate& a, const Candidate& b) {
    return a.run != b.run ? a.run < b.run : a.sheet < b.sheet;
  });

  std::optional<SheetRecordMatch> best;
  int32_t best_options = -1;
  int32_t best_numbers = -1;
  bool best_named = false;
  for (Candidate& c : leading) {
    SheetRecordMatch& match = c.match;
    const std::shared_ptr<const RunRecord>& run = match.run;
    const SheetRecord& sheet = *match.sheet;
    int32_t options = 0;
    int32_t numbers = 0;
    for (size_t k = 0; k < keys.size(); ++k) {
      const int32_t i = match.recorded_index[k];
      if (i < 0) continue;
      const RecordedQuestion& q = sheet.questions[static_cast<size_t>(i)];
      numbers += q.number == static_cast<int32_t>(k + 1);
      if (k < shown.size()) options += OptionsAgreeing(q, shown[k]);
    }
    const bool named = sheet.file_name == name;
    bool better = !best || match.in_common > best->in_common;
    if (best && match.in_common == best->in_common) {
      if (options != best_options) {
        better = options > best_options;
      } else if (run != best->run) {
        better = true;  // newer
      } else {
        better = numbers != best_numbers ? numbers > best_numbers
                                         : named && !best_named;  // else the lower number
      }
    }
    if (better) {
      best = std::move(match);
      best_options = options;
      best_numbers = numbers;
      best_named = named;
    }
  }
  return best;
}

size_t OldReportLength(std::string_view bytes, size_t* bom_length) {
  size_t bom = 0;
  if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) bom = kUtf8Bom.size();
  if (bom_length) *bom_length = bom;
  const std::string_view rest = bytes.substr(bom);
  static const Text kAllRight = "你的答案全部正确！\r\n"_gbk;
  static const Text kPupil = "你的答案:"_gbk;
  static const Text kCorrect = "正确答案:"_gbk;
  if (const size_t n = ReportLengthIn(rest, kAllRight, kPupil, kCorrect); n > 0) return n;
  return ReportLengthIn(rest, "你的答案全部正确！\r\n", "你的答案:", "正确答案:");
}

RecordedMarkResult MarkSheetWithRecords(Fields& fields, const MarkingBank& bank,
                                        const MarkingSettings& settings, const Text& path,
                                        const SheetDecoder& decode,
                                        const MarkedSheetComposer& compose,
                                        const MarkingChoices& choices) {
  RecordedMarkResult result;
  result.pupil.sheet = GbkToUtf8(path);
  // Claimed and read before anything is judged: the report goes only in
  // front of the bytes judged, and only while path still names them.
  ClaimedSheet claimed = ClaimSheetFile(path);
  if (claimed.status == ClaimStatus::kBusy || claimed.status == ClaimStatus::kMissing) {
    result.mark.outcome = UnclaimedOutcome(claimed);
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
      result.mark.outcome = MarkOutcome::kChanged;
      return result;
    }
    taken = had_bytes && claimed.stored->empty();
    sheet = SheetFromText(std::move(*text));
  }
  // The bytes back where the writer looks for them, whole (the lines of an
  // old report dropped below included); the sheet is read no more after.
  auto put_back = [&] {
    if (taken) claimed.stored = std::move(sheet.lines).TakeText();
    taken = false;
  };
  sheet.chosen = true;
  sheet.path = path;
  // Our report is two lines, or one when all was right.
  Text head;
  size_t lines = 0;
  for (; lines < 2 && lines < sheet.lines.size(); ++lines) {
    head += Concat(sheet.lines[lines], "\r\n");
  }
  const size_t length = OldReportLength(head);
  if (choices.again) {
    if (length == 0) {
      result.no_old_report = true;
      return result;
    }
    const size_t report_lines = length == head.size() && lines == 2 ? 2 : 1;
    Text old;
    for (size_t i = 0; i < report_lines; ++i) {
      old += Concat(i ? "\r\n" : "", sheet.lines[i]);
    }
    result.old_report = old;
    sheet.lines.DropFront(report_lines);
    sheet.question_count = static_cast<int32_t>(sheet.lines.size() / 2);
  }

  const Text left = fields.GetFieldText(field::左包裹答案符号);
  const Text right = fields.GetFieldText(field::右包裹答案符号);
  std::vector<Text> keys, answers, options_lines;
  // Every question of the sheet, read when a record is looked for or the
  // sheet has been judged; a sheet that judging stops early (a huge file of
  // anything but questions) is never read whole.
  auto read_questions = [&] {
    if (!keys.empty()) return;
    const size_t count = static_cast<size_t>(std::max<int32_t>(
        0, std::min<int32_t>(sheet.question_count, static_cast<int32_t>(sheet.lines.size() / 2))));
    for (size_t k = 0; k < count; ++k) {
      const Text line = NormaliseQuestionLine(sheet.lines[2 * k], settings.separator, left, right);
      keys.push_back(QuestionTextOf(line, settings.separator, left));
      answers.push_back(AnswerCodeOf(line, left, right));
      options_lines.emplace_back(sheet.lines[2 * k + 1]);
    }
  };

  std::optional<SheetRecordMatch> match;
  // A sheet marked before is not marked over its report (see again): it
  // stops at its first line as it always has.
  const bool marked_before = length > 0 && !choices.again;
  if (marked_before && choices.finish_naming && !choices.dry_run) {
    const Text marked = MarkedNameOf(path);
    if (!HasMarkedName(path) && !FileExists(marked) && claimed.claim.StillNamedBy(path) &&
        RenameFile(path, marked)) {
      result.mark.outcome = MarkOutcome::kMarked;
      result.mark.marked_path = marked;
      result.only_renamed = true;
      return result;
    }
  }
  if (choices.records && !marked_before) {
    read_questions();
    const size_t label_count = std::min({size_t{4}, settings.labels.size(), settings.codes.size()});
    std::vector<TextList> shown;
    for (const Text& line : options_lines) {
      const Text converted = ToHalfWidth(ToUpper(line));
      TextList& texts = shown.emplace_back();
      for (size_t i = 0; i < label_count; ++i) {
        texts.push_back(TextBetween(converted, settings.labels[i], "  "));
      }
    }
    match = FindSheetRecord(*choices.records, keys, shown, FileNamePart(sheet.path));
  }

  // Our report first when marking again, whatever the sheet held before it.
  const MarkedSheetComposer write = [&](const Text& report, const ByteBuffer& stored) {
    if (!choices.again) return compose(report, stored);
    size_t bom = 0;
    const size_t length = OldReportLength(stored, &bom);
    return compose(report, Concat(stored.substr(0, bom), stored.substr(bom + length)));
  };
  const MarkedName naming = choices.again ? MarkedName::kKept : MarkedName::kPrefixed;

  if (!match) {
    result.mark.verdict = JudgeSheet(bank, settings, left, right, sheet);
    const SheetVerdict& v = result.mark.verdict;
    if (v.unrecognised != 0) {
      ShowUnrecognised(fields, v);
      result.mark.outcome = v.unrecognised_answer ? MarkOutcome::kUnrecognisedAnswer
                                                  : MarkOutcome::kUnrecognisedQuestion;
    } else if (choices.dry_run) {
      result.mark.outcome = MarkOutcome::kMarked;
      result.mark.marked_path = path;
    } else {
      read_questions();
      put_back();
      result.mark = WriteMarkedSheet(v, path, claimed, write, naming, choices.batch);
    }
    result.pupil.judged = result.mark.verdict.unrecognised == 0;
    if (result.pupil.judged) {
      read_questions();
      result.pupil.questions = DescribeUnrecorded(bank, settings, keys, answers, options_lines,
                                                  result.mark.verdict, choices);
    }
    return result;
  }

  RecordedMarkResult judged = JudgeWithRecord(bank, settings, answers, *match, choices);
  judged.pupil.sheet = std::move(result.pupil.sheet);
  judged.old_report = std::move(result.old_report);
  judged.pupil.judged = true;
  if (choices.dry_run) {
    judged.mark.outcome = MarkOutcome::kMarked;
    judged.mark.marked_path = path;
    return judged;
  }
  const SheetVerdict verdict = judged.mark.verdict;
  put_back();
  judged.mark = WriteMarkedSheet(verdict, path, claimed, write, naming, choices.batch);
  return judged;
}

RecordedMarkResult MarkRecordedAnswers(const MarkingBank& bank, const MarkingSettings& settings,
                                       const std::shared_ptr<const RunRecord>& run, size_t s,
                                       std::vector<Text> answers, const MarkingChoices& choices) {
  const SheetRecord& sheet = run->sheets[s];
  SheetRecordMatch match{run, &sheet, {}, static_cast<int32_t>(sheet.questions.size())};
  for (size_t i = 0; i < sheet.questions.size(); ++i) {
    match.recorded_index.push_back(static_cast<int32_t>(i));
  }
  answers.resize(sheet.questions.size());
  RecordedMarkResult judged = JudgeWithRecord(bank, settings, answers, match, choices);
  judged.pupil.judged = true;
  judged.mark.outcome = MarkOutcome::kMarked;
  return judged;
}

}  // namespace xiti
