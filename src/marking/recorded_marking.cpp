// SPDX-License-Identifier: Apache-2.0
#include "marking/recorded_marking.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "bank/displays.h"
#include "marking/logged_marks.h"
#include "marking/marked_sheet_batch.h"
#include "records/recorded_layout.h"
#include "toolkit/codec.h"
#include "toolkit/encoding.h"
#include "toolkit/files.h"
#include "toolkit/sha256.h"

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
  r.pupil.sheet_code = SheetCodeOf(*match.run, match.sheet->number);
  r.pupil.run_tag = match.run->tag;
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
  const auto find = [&](const RecordedQuestion& q) {
    return RecordedLayouts::Found{LayoutInBank(q, bank, settings.separator), RecordKey(q.question)};
  };
  std::vector<RecordedLayouts::Found> own;
  const std::vector<RecordedLayouts::Found>* layouts = &own;
  if (choices.layouts) {
    layouts = &choices.layouts->Of(match.run, *match.sheet, find);
  } else {
    for (const RecordedQuestion& q : recorded) own.push_back(find(q));
  }
  r.pupil.questions.reserve(recorded.size());
  v.questions.reserve(recorded.size());
  for (size_t i = 0; i < recorded.size(); ++i) {
    const RecordedQuestion& q = recorded[i];
    MarkedQuestion asked;
    asked.bank_line = q.bank_line;
    asked.question = q.question;
    asked.printed_number = q.number;
    asked.option_count = static_cast<int32_t>(q.options.size());
    const int32_t k = sheet_of[i];
    if (k > 0) asked.typed = answers[static_cast<size_t>(k - 1)];
    const RecordedLayouts::Found& known = (*layouts)[i];
    const auto& found = known.layout;
    if (!found || static_cast<size_t>(found->second.right_label) >= settings.codes.size()) {
      asked.kind = AnswerKind::kChanged;
      r.changed_lines.push_back(q.bank_line);
      r.pupil.questions.push_back(std::move(asked));
      continue;
    }
    const auto& [line, layout] = *found;
    asked.bank_line = line;
    // The options in bank order, for the class report to name them.
    asked.options.resize(q.options.size());
    for (size_t l = 0; l < q.options.size() && l < layout.positions.size(); ++l) {
      const size_t at = static_cast<size_t>(layout.positions[l] - 1);
      if (at < asked.options.size()) asked.options[at] = q.options[l];
    }
    asked.voided = choices.voided.count(line) > 0;
    const Text trimmed = TrimBlanks(asked.typed);
    const int32_t label = ChosenLabel(trimmed, settings.codes, q.options.size());
    if (label >= 0) asked.chosen_option = layout.positions[static_cast<size_t>(label)];
    asked.kind =
        label >= 0 && label == layout.right_label ? AnswerKind::kRight : OtherKind(trimmed, label);
    if (!asked.voided) {
      v.questions.push_back({known.key, asked.kind == AnswerKind::kRight});
      if (asked.kind != AnswerKind::kRight) {
        v.wrong.push_back(q.number);
        v.report.Add(q.number, asked.typed,
                     ToHalfWidth(ToUpper(settings.codes[static_cast<size_t>(layout.right_label)])));
      }
    }
    r.pupil.questions.push_back(std::move(asked));
  }
  return r;
}

// Pairs the sheet questions the record does not hold with the recorded
// questions the sheet lacks at the same place: between the same two
// questions found, in order when there are as many on both sides, otherwise
// by printed number. Only a question line whose text could be read is
// paired (an empty or unreadable line is no edited question). Sets their
// recorded_index and gives their recorded printed numbers.
std::vector<int32_t> PairEditedQuestions(SheetRecordMatch& match, const std::vector<Text>& keys,
                                         const std::vector<Text>& printed) {
  std::vector<int32_t> edited;
  const std::vector<RecordedQuestion>& recorded = match.sheet->questions;
  std::vector<int32_t>& index = match.recorded_index;
  size_t k = 0;
  int32_t before = -1;  // the recorded index of the last question found
  while (k < index.size()) {
    if (index[k] >= 0) {
      before = index[k++];
      continue;
    }
    // A gap of the sheet, and the record's gap between the same questions.
    const size_t first = k;
    while (k < index.size() && index[k] < 0) ++k;
    const int32_t after = k < index.size() ? index[k] : static_cast<int32_t>(recorded.size());
    std::vector<size_t> sheet_gap;
    for (size_t g = first; g < k; ++g) {
      if (g < keys.size() && !keys[g].empty()) sheet_gap.push_back(g);
    }
    const bool in_order = sheet_gap.size() == static_cast<size_t>(after - before - 1) &&
                          k - first == sheet_gap.size();
    std::vector<bool> taken(recorded.size(), false);
    for (size_t n = 0; n < sheet_gap.size(); ++n) {
      const size_t g = sheet_gap[n];
      int32_t place = -1;
      if (in_order) {
        place = before + 1 + static_cast<int32_t>(n);
      } else {
        for (int32_t i = before + 1; i < after && g < printed.size(); ++i) {
          if (!taken[static_cast<size_t>(i)] &&
              printed[g] == NumberToText(recorded[static_cast<size_t>(i)].number)) {
            place = i;
            break;
          }
        }
      }
      if (place < 0) continue;
      taken[static_cast<size_t>(place)] = true;
      index[g] = place;
      edited.push_back(recorded[static_cast<size_t>(place)].number);
    }
  }
  return edited;
}

// "3, 5": question numbers for a flag.
std::string NumbersText(const std::vector<int32_t>& numbers) {
  std::string text;
  for (const int32_t n : numbers) text += (text.empty() ? "" : ", ") + std::to_string(n);
  return text;
}

// What a sheet marked without a record asked, for the class results: each
// question's bank line (the first whose right answer is on the sheet), the
// option chosen and how the answer counts.
std::vector<MarkedQuestion> DescribeUnrecorded(
    const MarkingBank& bank, const MarkingSettings& settings, const std::vector<Text>& keys,
    const std::vector<Text>& answers, const std::vector<Text>& options_lines,
    const SheetVerdict& verdict, const MarkingChoices& choices) {
  std::vector<MarkedQuestion> out;
  const size_t label_count =
      std::min({kMarkedLabels, settings.labels.size(), settings.codes.size()});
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
    int32_t label = ChosenLabel(trimmed, settings.codes, label_count);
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
      // A question with fewer options than labels takes only their codes.
      const size_t in_use = std::min(fields.size() - 1, label_count);
      asked.option_count = static_cast<int32_t>(in_use);
      if (label >= static_cast<int32_t>(in_use)) label = -1;
      for (size_t f = 1; f < fields.size() && f <= label_count; ++f) {
        asked.options.push_back(Text(fields[f]));
      }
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

// Whether a kept run asks any of the first count questions of lines (a
// question line, then its options line). A sheet none of whose questions a
// run asks has no record to look for, and is then never read question by
// question into lists that hold many times its bytes (a huge file of bare
// line ends). The keys go to the store a batch at a time, so the walk holds
// little more than one batch.
bool AnyQuestionRecorded(RecordStore& store, const TextLines& lines, size_t count,
                         const MarkingSettings& settings, std::string_view left,
                         std::string_view right) {
  constexpr size_t kBatch = 1024;
  std::vector<Text> batch;
  LineIterator line = lines.begin();
  for (size_t k = 0; k < count; ++k) {
    // Most lines of a file that is no sheet are passed over at a glance; an
    // empty one at once.
    if (!(*line).empty() && MayHoldQuestionText(*line, settings.separator, left, right)) {
      Text key = QuestionTextOf(NormaliseQuestionLine(*line, settings.separator, left, right),
                                settings.separator, left);
      if (!key.empty()) batch.push_back(std::move(key));
    }
    ++line;
    ++line;
    if (batch.size() == kBatch || (k + 1 == count && !batch.empty())) {
      if (!store.RunsAsking(batch).empty()) return true;
      batch.clear();
    }
  }
  return false;
}

}  // namespace

RecordSearch FindSheetRecord(RecordStore& store, const std::vector<Text>& keys,
                             const std::vector<TextList>& shown, std::string_view handed_in,
                             const std::function<bool(const Text&)>& in_bank) {
  RecordSearch search;
  std::vector<Text> wanted;
  for (const Text& key : keys) {
    if (!key.empty()) wanted.push_back(key);
  }
  if (wanted.empty()) return search;
  const Text name = WithoutMarkedPrefixes(handed_in);
  // How many questions a record sheet shares with this one, in any order,
  // which the runs' key indexes give at once: a bound on what it has in
  // common in order. The ordered match, which costs far more, is worked out
  // only for sheets whose bound can still decide (a class of a thousand
  // sheets would otherwise match every sheet against every record).
  std::unordered_map<std::string_view, int32_t> times_wanted;
  for (const Text& key : wanted) ++times_wanted[key];
  std::unordered_map<std::string_view, bool> known_key;
  int32_t known = 0;  // questions of the sheet the bank holds: every usable record holds them
  for (const auto& [key, times] : times_wanted) {
    const bool in = in_bank(Text(key));
    known_key[key] = in;
    if (in) known += times;
  }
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
  // Most shared first; among equals the newest run, then the lowest sheet.
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    if (a.bound != b.bound) return a.bound > b.bound;
    return a.run != b.run ? a.run > b.run : a.sheet < b.sheet;
  });
  if (candidates.empty()) return search;

  int32_t most = 0;
  std::vector<Candidate> usable;  // those with the most in common
  for (Candidate& c : candidates) {
    // A usable sheet holds every question the bank knows, so fewer shared
    // rules it out, and it can have no more in common than it shares.
    if (c.bound < known || c.bound < most) break;
    const std::shared_ptr<const RunRecord>& run = runs[c.run];
    const SheetRecord& sheet = run->sheets[c.sheet];
    const std::vector<Text>& recorded = *store.SheetKeys(*run, c.sheet);
    c.match = {run, &sheet, {}, 0};
    c.match.in_common = MatchInOrder(keys, recorded, c.match.recorded_index);
    // Every question recognised on the sheet (the bank or this record
    // holds it) in the record, in order.
    const std::set<std::string_view> on_record(recorded.begin(), recorded.end());
    int32_t recognised = 0;
    for (const Text& key : wanted) recognised += known_key[key] || on_record.count(key) > 0;
    if (c.match.in_common != recognised) continue;
    // Enough of the record sheet is there, or what is there shows its
    // options as recorded.
    bool enough = 2 * static_cast<size_t>(c.match.in_common) >= sheet.questions.size();
    if (!enough) {
      int32_t as_recorded = 0;
      for (size_t k = 0; k < keys.size(); ++k) {
        const int32_t i = c.match.recorded_index[k];
        if (i < 0 || k >= shown.size()) continue;
        const RecordedQuestion& q = sheet.questions[static_cast<size_t>(i)];
        as_recorded += !q.options.empty() &&
                       OptionsAgreeing(q, shown[k]) == static_cast<int32_t>(q.options.size());
      }
      enough = 2 * as_recorded >= c.match.in_common;
    }
    if (!enough || c.match.in_common < most) continue;
    if (c.match.in_common > most) usable.clear();
    most = c.match.in_common;
    usable.push_back(std::move(c));
  }
  if (usable.empty()) {
    // The closest record: the one sharing most, newest first.
    const Candidate& closest = candidates.front();
    const std::shared_ptr<const RunRecord>& run = runs[closest.run];
    search.match = SheetRecordMatch{run, &run->sheets[closest.sheet], {}, closest.bound};
    search.fit =
        2 * static_cast<size_t>(closest.bound) >= run->sheets[closest.sheet].questions.size()
            ? RecordFit::kAltered
            : RecordFit::kUnrecorded;
    return search;
  }
  // In the order of the runs and their sheets, as the choice below expects.
  std::sort(usable.begin(), usable.end(), [](const Candidate& a, const Candidate& b) {
    return a.run != b.run ? a.run < b.run : a.sheet < b.sheet;
  });

  std::optional<SheetRecordMatch> best;
  int32_t best_options = -1;
  int32_t best_numbers = -1;
  bool best_named = false;
  for (Candidate& c : usable) {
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
  search.fit = RecordFit::kUsed;
  search.match = std::move(best);
  return search;
}

const std::vector<RecordedLayouts::Found>& RecordedLayouts::Of(
    const std::shared_ptr<const RunRecord>& run, const SheetRecord& sheet,
    const std::function<Found(const RecordedQuestion&)>& find) {
  auto it = found_.find(&sheet);
  if (it == found_.end()) {
    runs_.insert(run);
    std::vector<Found> made;
    made.reserve(sheet.questions.size());
    for (const RecordedQuestion& q : sheet.questions) made.push_back(find(q));
    it = found_.emplace(&sheet, std::move(made)).first;
  }
  return it->second;
}

std::optional<Text> NotMarkedReason(const RecordedMarkResult& result) {
  if (result.no_old_report) return ":没有可替换的批阅结果,未改动"_gbk;
  return NotMarkedReason(result.mark);
}

size_t OldReportLength(std::string_view bytes, size_t* bom_length) {
  return MarkedReportLength(bytes, bom_length);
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
  // A head like our report is ours only when the log knows these bytes;
  // any other is the pupil's text. Without a log, every such head is taken
  // for ours, as it always was.
  const std::string log_folder = choices.log ? MarkingLog::FolderOf(path) : std::string();
  const bool forged_head = choices.log && claimed.stored && !choices.again &&
                           OldReportLength(*claimed.stored) > 0 &&
                           !choices.log->Wrote(log_folder, *claimed.stored);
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
  if (forged_head && length > 0) {
    // Judged below the head, which stays in front of the pupil's text.
    const size_t report_lines = length == head.size() && lines == 2 ? 2 : 1;
    sheet.lines.DropFront(report_lines);
    sheet.question_count = static_cast<int32_t>(sheet.lines.size() / 2);
    result.pupil.flags.push_back({SheetFlag::kForgedReport, std::string()});
  }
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
  const size_t question_lines = static_cast<size_t>(std::max<int32_t>(
      0, std::min<int32_t>(sheet.question_count, static_cast<int32_t>(sheet.lines.size() / 2))));
  std::vector<Text> keys, answers, options_lines;
  std::vector<Text> printed;  // what stands before each question line's colon
  // Every question of the sheet, read when a record is looked for or the
  // sheet has been judged; a sheet that judging stops early (a huge file of
  // anything but questions) is never read whole.
  auto read_questions = [&] {
    if (!keys.empty()) return;
    LineIterator at = sheet.lines.begin();
    for (size_t k = 0; k < question_lines; ++k) {
      const Text line = NormaliseQuestionLine(*at, settings.separator, left, right);
      keys.push_back(QuestionTextOf(line, settings.separator, left));
      answers.push_back(AnswerCodeOf(line, left, right));
      // The number in front of the first colon, which normalising replaced.
      const Text half = ToHalfWidth(*at);
      printed.push_back(half.substr(0, std::min(half.size(), half.find(':'))));
      options_lines.emplace_back(*++at);
      ++at;
    }
  };

  std::optional<SheetRecordMatch> match;
  RecordSearch search;
  // A sheet marked before is not marked over its report (see again): it
  // stops at its first line as it always has.
  const bool marked_before = length > 0 && !choices.again && !forged_head;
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
  if (choices.records && !marked_before &&
      AnyQuestionRecorded(*choices.records, sheet.lines, question_lines, settings, left, right)) {
    read_questions();
    const size_t label_count =
        std::min({kMarkedLabels, settings.labels.size(), settings.codes.size()});
    std::vector<TextList> shown;
    for (const Text& line : options_lines) {
      const Text converted = ToHalfWidth(ToUpper(line));
      TextList& texts = shown.emplace_back();
      for (size_t i = 0; i < label_count; ++i) {
        texts.push_back(TextBetween(converted, settings.labels[i], "  "));
      }
    }
    const auto in_bank = [&bank](const Text& key) {
      if (!bank.index->LinesWithQuestion(*bank.bank, key).empty()) return true;
      return bank.retired_index &&
             !bank.retired_index->LinesWithQuestion(*bank.retired, key).empty();
    };
    search = FindSheetRecord(*choices.records, keys, shown, FileNamePart(sheet.path), in_bank);
    if (search.fit == RecordFit::kUsed) {
      match = std::move(search.match);
    } else if (search.match) {
      // Never graded against a record it does not fit: marked from its own
      // options, and the teacher told which record it came closest to.
      result.pupil.flags.push_back(
          {search.fit == RecordFit::kAltered ? SheetFlag::kAltered : SheetFlag::kUnrecorded,
           SheetCodeOf(*search.match->run, search.match->sheet->number)});
    }
  }

  // Our report first when marking again, whatever the sheet held before it.
  // With a log, the digest of exactly the bytes written is kept for its entry.
  std::string marked_digest;
  const MarkedSheetComposer write = [&](const Text& report, const ByteBuffer& stored) {
    ByteBuffer marked;
    if (!choices.again) {
      marked = compose(report, stored);
    } else {
      size_t bom = 0;
      const size_t length = OldReportLength(stored, &bom);
      marked = compose(report, Concat(stored.substr(0, bom), stored.substr(bom + length)));
    }
    if (choices.log) marked_digest = Sha256Hex(marked);
    return marked;
  };
  const MarkedName naming = choices.again ? MarkedName::kKept : MarkedName::kPrefixed;
  // Writes the marked sheet. With a log, its entry is staged and kept on
  // disk before the sheet takes its marked name (alone, a batch of one).
  auto write_marked = [&](const SheetVerdict& verdict, const PupilResult& pupil,
                          const SheetRecordMatch* used) {
    MarkedSheetBatch alone(1);
    MarkedSheetBatch* batch = choices.batch;
    if (!batch && choices.log) {
      // A log that cannot be written does not stop the marking.
      alone.BeforeNaming([&choices] { choices.log->Commit(); });
      batch = &alone;
    }
    MarkResult marked = WriteMarkedSheet(verdict, path, claimed, write, naming, batch);
    if (choices.log && !marked_digest.empty()) {
      MarkEntry entry = LogEntryOf(pupil);
      entry.digest = marked_digest;
      if (used) {
        entry.run_tag = used->run->tag;
        entry.sheet = used->sheet->number;
      }
      entry.name = GbkToUtf8(
          FileNamePart(naming == MarkedName::kPrefixed ? MarkedNameOf(path) : Text(path)));
      choices.log->Stage(log_folder, std::move(entry));
    }
    if (batch == &alone) SettleMarkResult(marked, alone.Finish());
    return marked;
  };

  if (!match) {
    result.mark.verdict = JudgeSheet(bank, settings, left, right, sheet);
    const SheetVerdict& v = result.mark.verdict;
    if (v.unrecognised != 0) {
      ShowUnrecognised(fields, v);
      result.mark.outcome = v.unrecognised_answer ? MarkOutcome::kUnrecognisedAnswer
                                                  : MarkOutcome::kUnrecognisedQuestion;
      return result;
    }
    read_questions();
    result.pupil.judged = true;
    result.pupil.questions =
        DescribeUnrecorded(bank, settings, keys, answers, options_lines, v, choices);
    if (TallyOf(result.pupil, 0).counted == 0) {
      result.mark.outcome = MarkOutcome::kNothingCounted;
      result.pupil.judged = false;
    } else if (choices.dry_run) {
      result.mark.outcome = MarkOutcome::kMarked;
      result.mark.marked_path = path;
    } else {
      put_back();
      result.mark = write_marked(v, result.pupil, nullptr);
    }
    return result;
  }

  const std::vector<int32_t> edited = PairEditedQuestions(*match, keys, printed);
  RecordedMarkResult judged = JudgeWithRecord(bank, settings, answers, *match, choices);
  judged.pupil.sheet = std::move(result.pupil.sheet);
  judged.pupil.flags = std::move(result.pupil.flags);
  if (!edited.empty()) {
    judged.edited = edited;
    judged.pupil.flags.push_back({SheetFlag::kEditedQuestion, NumbersText(edited)});
  }
  judged.old_report = std::move(result.old_report);
  judged.pupil.judged = true;
  // A sheet of which no question counts (every bank line edited since, or
  // voided, or a bank it was not made from) is never "all right".
  if (TallyOf(judged.pupil, 0).counted == 0) {
    judged.mark.outcome = MarkOutcome::kNothingCounted;
    judged.pupil.judged = false;
    return judged;
  }
  if (choices.dry_run) {
    judged.mark.outcome = MarkOutcome::kMarked;
    judged.mark.marked_path = path;
    return judged;
  }
  const SheetVerdict verdict = judged.mark.verdict;
  put_back();
  judged.mark = write_marked(verdict, judged.pupil, &*match);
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
  if (TallyOf(judged.pupil, 0).counted == 0) {
    judged.mark.outcome = MarkOutcome::kNothingCounted;
    judged.pupil.judged = false;
  }
  return judged;
}

}  // namespace xiti
