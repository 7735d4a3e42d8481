// SPDX-License-Identifier: Apache-2.0
#include "marking/logged_marks.h"

#include <algorithm>
#include <map>
#include <utility>

#include "marking/marked_sheet_batch.h"
#include "toolkit/codec.h"
#include "toolkit/files.h"
#include "toolkit/memory_fields.h"
#include "toolkit/native_files.h"
#include "toolkit/sha256.h"

namespace xiti {
namespace {

// The flags a sheet carries on its own; the others are the class's.
bool SheetOwnFlag(SheetFlag flag) {
  // The switch has no default, so every flag is listed: the four returning true are copied into
  // the log entry by LogEntryOf, and the rest fall out to false and are never logged.
  switch (flag) {
    case SheetFlag::kAltered:
    case SheetFlag::kEditedQuestion:
    case SheetFlag::kUnrecorded:
    case SheetFlag::kForgedReport:
      return true;
    case SheetFlag::kCopy:
    case SheetFlag::kOtherRun:
    case SheetFlag::kNamedAsMarked:
    case SheetFlag::kCodeRepeated:
      break;
  }
  return false;
}

// How a question went, from its letter in the entry's answers. A voided
// question keeps what was chosen: right when the right option was.
AnswerKind KindOf(char letter, const LoggedQuestion& q) {
  // Reverses the letters written by LogEntryOf. 'B' and any unknown letter end as blank. A 'V'
  // letter keeps no kind, so the kind is rebuilt from the logged choice: option 1 gives right, 2
  // gives wrong, and no option gives invalid when something was typed (e.g. "AB") or blank when
  // nothing was.
  switch (letter) {
    case 'R':
      return AnswerKind::kRight;
    case 'W':
      return AnswerKind::kWrong;
    case 'I':
      return AnswerKind::kInvalid;
    case 'C':
      return AnswerKind::kChanged;
    case 'V':
      if (q.chosen_option == 1) return AnswerKind::kRight;
      if (q.chosen_option > 1) return AnswerKind::kWrong;
      return q.typed.empty() ? AnswerKind::kBlank : AnswerKind::kInvalid;
    default:
      break;
  }
  return AnswerKind::kBlank;
}

}  // namespace

// Writes one answer letter per question, in question order. A voided question is written as 'V'
// whatever its kind, so its kind comes back only through KindOf. The test's kinds R W B I C plus a
// voided wrong give "RWBICV".
MarkEntry LogEntryOf(const PupilResult& pupil) {
  MarkEntry entry;
  entry.source =
      pupil.source == PupilSource::kTypedRow ? MarkSource::kTypedRow : MarkSource::kSheet;
  entry.code = pupil.sheet_code;
  for (const MarkedQuestion& q : pupil.questions) {
    entry.answers += q.voided                         ? 'V'
                     : q.kind == AnswerKind::kRight   ? 'R'
                     : q.kind == AnswerKind::kWrong   ? 'W'
                     : q.kind == AnswerKind::kBlank   ? 'B'
                     : q.kind == AnswerKind::kInvalid ? 'I'
                                                      : 'C';
    LoggedQuestion logged;
    logged.bank_line = q.bank_line;
    logged.chosen_option = q.chosen_option;
    logged.option_count = q.option_count;
    logged.printed_number = q.printed_number;
    // The log holds UTF-8 text; PupilOfEntry converts it back to GBK.
    logged.typed = GbkToUtf8(q.typed);
    entry.questions.push_back(std::move(logged));
  }
  std::vector<SheetFlagNote> own;
  for (const SheetFlagNote& note : pupil.flags) {
    if (!SheetOwnFlag(note.flag)) continue;
    own.push_back(note);
    // The key text is what FlagOfKeyText parses back in PupilOfEntry, e.g. "altered=F3PWN1-3";
    // flags that are not the sheet's own never reach either field.
    entry.sheet_flags.push_back(FlagKeyText(note));
  }
  // The readable flag text is built only from the sheet's own flags, and only in English.
  entry.flags = FlagsText(own, Language::kEnglish);
  return entry;
}

void StageTypedRow(MarkingLog& log, const Text& path, const TypedAnswerRow& row,
                   const TypedRowMarking& marking) {
  // Only a marked row gets an entry; any other status stages nothing.
  if (marking.status != TypedRowStatus::kMarked) return;
  MarkEntry entry = LogEntryOf(marking.result.pupil);
  entry.source = MarkSource::kTypedRow;
  entry.run_tag = marking.result.pupil.run_tag;
  entry.sheet = marking.sheet_number;
  // The row's name is the answers file's name plus its line, e.g. "answers.csv:2", converted to
  // UTF-8.
  entry.name = GbkToUtf8(Concat(FileNamePart(path), ":", NumberToText(row.line)));
  // A row has no file of its own: its digest is of what was typed, which
  // no marked sheet can share.
  entry.digest = Sha256Hex(Concat("typed row\t", row.name, "\t", row.code, "\t", row.answers));
  // The entry goes under the answers file's folder, but EarlierPupils and ReadBackUnlogged pass
  // over typed-row entries, so it never joins a folder's class.
  log.Stage(MarkingLog::FolderOf(path), std::move(entry));
}

PupilResult PupilOfEntry(const MarkEntry& entry, std::string shown, const BankSnapshot& bank,
                         std::string_view separator, const std::set<int32_t>& voided) {
  PupilResult pupil;
  pupil.sheet = std::move(shown);
  pupil.judged = true;
  // A pupil counts as having a record exactly when the entry carries a run tag.
  pupil.record_found = !entry.run_tag.empty();
  pupil.sheet_code = entry.code;
  pupil.run_tag = entry.run_tag;
  pupil.source =
      entry.source == MarkSource::kTypedRow ? PupilSource::kTypedRow : PupilSource::kSheet;
  for (size_t i = 0; i < entry.questions.size(); ++i) {
    const LoggedQuestion& logged = entry.questions[i];
    MarkedQuestion q;
    q.bank_line = logged.bank_line;
    q.printed_number = logged.printed_number;
    q.chosen_option = logged.chosen_option;
    q.option_count = logged.option_count;
    q.typed = Utf8ToGbk(logged.typed);
    // An answers string shorter than the questions reads as 'B' for the rest, which gives blank.
    q.kind = KindOf(i < entry.answers.size() ? entry.answers[i] : 'B', logged);
    // Voiding comes from this run's set, not from a logged 'V'. With an empty set, a question
    // logged as 'V' with option 2 comes back unvoided and wrong.
    q.voided = voided.count(q.bank_line) > 0;
    // Bank lines are numbered from 1. A line of 0, or one past the bank's count, leaves the
    // question text and options empty.
    if (q.bank_line > 0 && static_cast<size_t>(q.bank_line) <= bank.Count()) {
      const std::vector<std::string_view> fields =
          SplitTextViews(bank.Line(static_cast<size_t>(q.bank_line)), separator);
      if (!fields.empty()) q.question = Text(fields.front());
      // The options the sheet could show, as far as the bank line still has them.
      for (size_t f = 1;
           f < fields.size() && q.options.size() < static_cast<size_t>(q.option_count); ++f) {
        q.options.push_back(Text(fields[f]));
      }
    }
    pupil.questions.push_back(std::move(q));
  }
  for (const std::string& text : entry.sheet_flags) {
    // Key texts that no longer parse are dropped without error.
    if (const std::optional<SheetFlagNote> note = FlagOfKeyText(text)) pupil.flags.push_back(*note);
  }
  return pupil;
}

void AddRunSheet(std::vector<MarkedFolder>& folders, const Text& path, std::string_view shown,
                 const Text& marked_path) {
  // Folders are matched by log key, so two paths with the same key share one MarkedFolder.
  const std::string key = MarkingLog::FolderOf(path);
  auto folder = std::find_if(folders.begin(), folders.end(),
                             [&key](const MarkedFolder& f) { return f.key == key; });
  if (folder == folders.end()) {
    // New folders go at the end, so folders stay in the order they were first met.
    folder = folders.insert(folders.end(), MarkedFolder{});
    folder->key = key;
    const size_t slash = path.rfind('/');
    // The path is kept through its last "/", e.g. "class/b.txt" gives "class/"; a bare name gives
    // an empty folder.
    folder->path = slash == Text::npos ? Text() : path.substr(0, slash + 1);
    const size_t shown_slash = shown.rfind('/');
    folder->shown = shown_slash == std::string_view::npos
                        ? std::string()
                        : std::string(shown.substr(0, shown_slash + 1));
  }
  folder->marked.insert(GbkToUtf8(FileNamePart(path)));
  // Both the chosen name and the marked name are recorded, so an earlier entry under either name
  // is passed over.
  if (!marked_path.empty()) folder->marked.insert(GbkToUtf8(FileNamePart(marked_path)));
}

std::vector<std::string> KeysOf(const std::vector<MarkedFolder>& folders) {
  std::vector<std::string> keys;
  for (const MarkedFolder& folder : folders) keys.push_back(folder.key);
  return keys;
}

std::vector<PupilResult> EarlierPupils(const std::vector<MarkedFolder>& folders,
                                       const MarkingLog::EntriesByFolder& entries,
                                       const BankSnapshot& bank, std::string_view separator,
                                       const std::set<int32_t>& voided) {
  std::vector<PupilResult> pupils;
  for (const MarkedFolder& folder : folders) {
    const auto found = entries.find(folder.key);
    if (found == entries.end()) continue;
    // The latest entry of each name, in the order first marked.
    std::map<std::string, size_t> latest;
    std::vector<std::string> order;
    for (size_t i = 0; i < found->second.size(); ++i) {
      const MarkEntry& e = found->second[i];
      // Typed rows are skipped, and so are entries without questions, which older logs wrote.
      if (e.source != MarkSource::kSheet || e.questions.empty()) continue;
      if (folder.marked.count(e.name)) continue;
      // emplace fails on a repeated name; only its index is then moved on. Entries a(W), gone,
      // a(R) give order [a, gone] with a pointing at the later R.
      if (latest.emplace(e.name, i).second) {
        order.push_back(e.name);
      } else {
        latest[e.name] = i;
      }
    }
    for (const std::string& name : order) {
      // Only what is still in the folder: a sheet the teacher took out has
      // left the class.
      if (TypeOfName(Concat(folder.path, Utf8ToGbk(name))) != PathType::kFile) continue;
      pupils.push_back(
          PupilOfEntry(found->second[latest[name]], folder.shown + name, bank, separator, voided));
    }
  }
  return pupils;
}

std::vector<PupilResult> ReadBackUnlogged(Fields& fields, const MarkingBank& bank,
                                          const MarkingSettings& settings,
                                          const MarkingChoices& choices,
                                          const std::vector<MarkedFolder>& folders,
                                          const MarkingLog::EntriesByFolder& entries) {
  std::vector<PupilResult> pupils;
  // Judged as marking again judges, writing nothing, into fields of its own
  // with the run's answer wrappers.
  MarkingChoices again;
  // The caller's choices are copied with again and dry_run set, so the judging runs as a re-mark
  // that writes nothing.
  again.records = choices.records;
  again.layouts = choices.layouts;
  again.voided = choices.voided;
  again.again = true;
  again.dry_run = true;
  // Only the two answer-wrapper fields are copied into these private fields, so the caller's
  // fields are only read.
  InMemoryFields quiet;
  for (const std::string_view field : {field::左包裹答案符号, field::右包裹答案符号}) {
    quiet.SetFieldText(field, fields.GetFieldText(field));
  }
  // Hands the bytes back through TextOfBytes and never returns nullopt.
  const SheetDecoder as_gbk = [](ByteBuffer& bytes) -> std::optional<Text> {
    return Text(TextOfBytes(bytes));
  };
  // MarkSheetWithRecords needs a composer; this one only joins the report and the bytes.
  const MarkedSheetComposer unused = [](const Text& report, const ByteBuffer& bytes) {
    return Concat(report, bytes);
  };
  for (const MarkedFolder& folder : folders) {
    // Names that EarlierPupils can rebuild from entries, i.e. sheet entries with questions, are
    // not judged again here.
    std::set<std::string> described;
    if (const auto found = entries.find(folder.key); found != entries.end()) {
      for (const MarkEntry& e : found->second) {
        if (e.source == MarkSource::kSheet && !e.questions.empty()) described.insert(e.name);
      }
    }
    const std::optional<std::vector<std::string>> names = os::NamesIn(folder.key);
    // A folder that cannot be listed contributes nobody.
    if (!names) continue;
    std::vector<std::string> sorted = *names;
    // Sorting makes the order of the read-back pupils independent of the listing order.
    std::sort(sorted.begin(), sorted.end());
    for (const std::string& name : sorted) {
      if (folder.marked.count(name) || described.count(name)) continue;
      const Text gbk = Utf8ToGbk(name);
      // The name must carry the marked-name mark and end in ".txt" in any case; a name shorter
      // than four bytes is compared whole and so fails.
      if (!HasMarkedName(gbk) ||
          ToLower(std::string_view(gbk).substr(gbk.size() < 4 ? 0 : gbk.size() - 4)) != ".txt") {
        continue;
      }
      const Text path = Concat(folder.path, gbk);
      if (TypeOfName(path) != PathType::kFile) continue;
      const RecordedMarkResult judged =
          MarkSheetWithRecords(quiet, bank, settings, path, as_gbk, unused, again);
      // A file without our report, not judged, or with an unrecognised question or answer is left
      // out of the class.
      if (judged.no_old_report || !judged.pupil.judged ||
          judged.mark.outcome == MarkOutcome::kUnrecognisedQuestion ||
          judged.mark.outcome == MarkOutcome::kUnrecognisedAnswer) {
        continue;
      }
      PupilResult pupil = judged.pupil;
      pupil.sheet = folder.shown + name;
      pupils.push_back(std::move(pupil));
    }
  }
  return pupils;
}

std::vector<PupilResult> FolderClass(std::vector<PupilResult> earlier,
                                     std::vector<PupilResult> run) {
  std::set<std::string> earlier_names;
  for (const PupilResult& pupil : earlier) earlier_names.insert(pupil.sheet);
  // Earlier pupils come first; each run pupil is appended after them unless skipped below.
  for (PupilResult& pupil : run) {
    // An unjudged run sheet whose marked name, in shown form, equals an earlier pupil's sheet is
    // dropped, since the earlier entry already stands for it.
    if (!pupil.judged && pupil.source == PupilSource::kSheet &&
        earlier_names.count(GbkToUtf8(MarkedNameOf(Utf8ToGbk(pupil.sheet))))) {
      continue;
    }
    earlier.push_back(std::move(pupil));
  }
  return earlier;
}

}  // namespace xiti
