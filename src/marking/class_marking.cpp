// SPDX-License-Identifier: Apache-2.0
#include "marking/class_marking.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

#include "bank/displays.h"
#include "marking/class_responses.h"
#include "marking/logged_marks.h"
#include "marking/marked_sheet_batch.h"
#include "toolkit/codec.h"
#include "toolkit/dialogs.h"
#include "toolkit/files.h"

namespace xiti {
namespace {

constexpr ClassOutput kWindowFiles[] = {ClassOutput::kSummary, ClassOutput::kItemStats,
                                        ClassOutput::kReport};

bool Unrecognised(const MarkResult& r) {
  return r.outcome == MarkOutcome::kUnrecognisedQuestion ||
         r.outcome == MarkOutcome::kUnrecognisedAnswer;
}

std::string BytesOf(ClassOutput kind, const ClassFigures& f) {
  switch (kind) {
    case ClassOutput::kSummary:
      return ClassSummaryCsv(f.results, f.responses.scoring);
    case ClassOutput::kItemStats:
      return ClassItemStatsCsv(f.analysis);
    case ClassOutput::kResponses:
      return ClassResponsesCsv(f.responses);
    case ClassOutput::kReport:
      return ClassReportHtml(f.results, f.responses, f.analysis);
  }
  return std::string();
}

// What a name is, without following a link at its end, and for a regular
// file which one it is.
struct NameState {
  bool exists = false;
  bool regular = false;
  FileIdentity file;  // a regular file's identity

  bool SameAs(const NameState& o) const {
    return exists == o.exists && regular == o.regular && file == o.file;
  }
};

NameState StateOf(const Text& path) {
  NameState state;
  const PathType type = TypeOfName(path);
  if (type == PathType::kMissing) return state;
  state.exists = true;
  if (type != PathType::kFile) return state;
  const std::optional<FileIdentity> file = IdentityOfName(path);
  if (!file) return state;  // gone or changed in between: not a regular file now
  state.regular = true;
  state.file = *file;
  return state;
}

// Whether path names one of the run's sheets.
bool IsInput(const Text& path, const NameState& state, const std::vector<Text>& inputs) {
  for (const Text& input : inputs) {
    if (input == path) return true;
    if (!state.regular) continue;
    const std::optional<FileIdentity> file = IdentityOfName(input);
    if (file && file->device == state.file.device && file->inode == state.file.inode) return true;
  }
  return false;
}

// What a class file's name holds now.
enum class NameUse {
  kFree,     // nothing has the name
  kOurs,     // an earlier class file of ours, a regular file: replaced
  kInTheWay  // anything else (see the status): left as it is
};

struct NameLook {
  NameUse use = NameUse::kFree;
  ClassFileStatus status = ClassFileStatus::kWritten;  // kInTheWay: why
  NameState state;
};

NameLook LookAtName(ClassOutput kind, const Text& path, const std::vector<Text>& inputs) {
  NameLook look;
  if (!NativeName(path)) {
    look.use = NameUse::kInTheWay;
    look.status = ClassFileStatus::kFailed;
    return look;
  }
  look.state = StateOf(path);
  auto in_the_way = [&look](ClassFileStatus why) {
    look.use = NameUse::kInTheWay;
    look.status = why;
    return look;
  };
  if (IsInput(path, look.state, inputs)) return in_the_way(ClassFileStatus::kInput);
  if (!look.state.exists) return look;
  if (!look.state.regular) return in_the_way(ClassFileStatus::kNotRegular);
  const std::optional<std::string> head = ReadHeadOf(path, look.state.file, 1024);
  if (!head) return in_the_way(ClassFileStatus::kFailed);
  if (!IsOurClassOutput(kind, *head)) return in_the_way(ClassFileStatus::kForeign);
  look.use = NameUse::kOurs;
  return look;
}

// The name of a class file with the suffix n: 成绩.csv for 0, 成绩(2).csv
// for 2.
Text SuffixedName(ClassOutput kind, int32_t n) {
  const Text name = ClassFileName(kind);
  if (n == 0) return name;
  const size_t dot = name.rfind('.');
  return Concat(name.substr(0, dot), "(", NumberToText(n), ")", name.substr(dot));
}

// The most suffixes looked at for a set of class files that can be written.
constexpr int32_t kMostSuffixes = 99;

ClassFileStatus WriteClassFile(ClassOutput kind, const Text& path, const ClassFigures& figures,
                               const std::vector<Text>& inputs, std::string& failure) {
  const NameLook look = LookAtName(kind, path, inputs);
  if (look.use == NameUse::kInTheWay) return look.status;
  const NameState& before = look.state;
  const std::string bytes = BytesOf(kind, figures);
  ReplaceOptions options;
  // Only over the file looked at (or into a name still free).
  options.still_same = [&] { return StateOf(path).SameAs(before); };
  // Read by all who may, written by the teacher alone, whatever the umask.
  options.access = FileAccess::kShared;
  const ReplaceResult replaced = ReplaceFileGuarded(path, {bytes}, options);
  switch (replaced.status) {
    case ReplaceStatus::kReplaced:
      return ClassFileStatus::kWritten;
    case ReplaceStatus::kChanged: {
      // Something took the name meanwhile: say what it is.
      const NameState now = StateOf(path);
      return now.exists && !now.regular ? ClassFileStatus::kNotRegular : ClassFileStatus::kForeign;
    }
    case ReplaceStatus::kFailed:
      failure = LastFileFailure();
      break;
  }
  return ClassFileStatus::kFailed;
}

// The sheet as chosen, marked as one sheet is marked by 核对答案.
RecordedMarkResult MarkChosen(Fields& fields, const MarkingBank& bank,
                              const MarkingSettings& settings, const AnsweredSheet& chosen,
                              const MarkingChoices& choices) {
  // The sheet is claimed and read again; what it holds then is judged, and
  // only when it reads as the text the dialog read (in whichever encoding).
  Encoding encoding = chosen.encoding;
  const SheetDecoder same_as_chosen = [&](const ByteBuffer& stored) -> std::optional<Text> {
    GbkText read = ToGbk(TextFileContent(stored), EncodingChoice::kAuto);
    if (SheetFromText(read.gbk).lines != chosen.lines) return std::nullopt;
    encoding = read.encoding;
    return std::move(read.gbk);
  };
  // The report goes in front in the sheet's own encoding.
  const MarkedSheetComposer in_its_encoding = [&encoding](const Text& report,
                                                          const ByteBuffer& stored) {
    return ReportInFront(report, stored, encoding);
  };
  // Nothing read (a folder, a pipe, a link to nowhere, an empty file) is
  // judged as the empty sheet it is; there is no record to look for.
  if (chosen.lines.empty()) {
    RecordedMarkResult result;
    result.mark = MarkSheet(fields, bank, settings, chosen);
    result.pupil.judged = false;
    return result;
  }
  return MarkSheetWithRecords(fields, bank, settings, chosen.path, same_as_chosen, in_its_encoding,
                              choices);
}

// Whether the sheet starts with our report.
bool CarriesReport(const AnsweredSheet& sheet) {
  Text head;
  for (size_t i = 0; i < 2 && i < sheet.lines.size(); ++i) {
    head += Concat(sheet.lines[i], "\r\n");
  }
  return OldReportLength(head) > 0;
}

bool NamedMarked(const AnsweredSheet& sheet) { return HasMarkedName(sheet.path); }

// What the teacher answered when asked about the sheets marked before.
enum class MarkAgainAnswer {
  kMarkAgain,      // 是: replace their reports
  kLeaveAsMarked,  // 否: leave them as they are, mark the others
  kMarkNothing,    // 取消: mark no sheet at all
  kNoAnswer,       // a desktop that cannot ask: mark them as any other sheet
};

// Asks once whether the sheets marked before are to be marked again.
MarkAgainAnswer AskMarkAgain(Desktop& desktop, size_t marked_before, size_t chosen) {
  const Text text =
      chosen == 1 ? "这份习题已经批阅过。\r\n是否重新批阅(替换原来的批阅结果)?"_gbk
                  : Concat("所选的"_gbk, NumberToText(static_cast<int32_t>(chosen)),
                           "份习题中有"_gbk, NumberToText(static_cast<int32_t>(marked_before)),
                           "份已经批阅过。\r\n是否重新批阅(替换原来的批阅结果)?"_gbk);
  switch (ShowMessage(desktop, text, kStyleYesNoCancelQuestion, "重新批阅"_gbk)) {
    case kButtonYes:
      return MarkAgainAnswer::kMarkAgain;
    case kButtonNo:
      return MarkAgainAnswer::kLeaveAsMarked;
    case kButtonCancel:
      return MarkAgainAnswer::kMarkNothing;
    default:
      return MarkAgainAnswer::kNoAnswer;
  }
}

// Whether a file's name ends in ".csv", in any case. A '.' is never the
// second byte of a GBK character, so the last four bytes are the name's own.
bool IsCsvName(const Text& path) {
  if (path.size() < 4) return false;
  const Text end = ToLower(std::string_view(path).substr(path.size() - 4));
  return end == ".csv";
}

// The rows of a chosen file of typed answers, each marked against the
// record its code names in store (none when the records are off).
TypedFileMarking MarkTypedFile(const Text& path, std::string_view bytes, RecordStore* store,
                               const MarkingBank& bank, const MarkingSettings& settings,
                               const MarkingChoices& choices) {
  TypedFileMarking file;
  file.path = path;
  if (!store) {
    file.status = TypedFileStatus::kRecordsOff;
    return file;
  }
  TypedAnswersFile read = ReadTypedAnswers(bytes);
  if (!read.problem.empty()) {
    file.status = TypedFileStatus::kUnreadable;
    return file;
  }
  file.rows = std::move(read.rows);
  if (file.rows.empty()) file.status = TypedFileStatus::kNoRows;
  // The rows ask a few sheets' questions over and over: each found once.
  RecordedLayouts layouts;
  MarkingChoices row_choices = choices;
  row_choices.layouts = &layouts;
  file.marked.reserve(file.rows.size());
  for (const TypedAnswerRow& row : file.rows) {
    file.marked.push_back(MarkTypedRow(*store, bank, settings, row_choices, row));
    if (choices.log) StageTypedRow(*choices.log, path, row, file.marked.back());
  }
  if (choices.log) choices.log->Commit();  // a log that cannot be written stops nothing
  return file;
}

}  // namespace

bool IsTypedAnswersFile(const Text& path, std::string_view bytes) {
  return IsCsvName(path) && LooksLikeTypedAnswers(bytes);
}

std::string TypedRowPupil(const Text& file, const TypedAnswerRow& row) {
  if (!row.name.empty()) return GbkToUtf8(row.name);
  return GbkToUtf8(Concat(FileNamePart(file), " 第"_gbk, NumberToText(row.line), "行"_gbk));
}

ClassFigures FiguresOfClass(ClassResults results, const ScoringSettings& scoring) {
  ClassFigures figures;
  figures.results = std::move(results);
  FlagClass(figures.results);
  figures.responses = ResponsesOf(figures.results, scoring);
  figures.analysis = AnalyseClass(figures.responses);
  return figures;
}

PupilResult PupilOfMarking(const RecordedMarkResult& marked, std::string sheet) {
  PupilResult pupil = marked.pupil;
  pupil.sheet = std::move(sheet);
  pupil.judged = pupil.judged && !marked.no_old_report && !Unrecognised(marked.mark);
  if (!pupil.judged && pupil.problem.empty()) {
    const std::optional<Text> why = NotMarkedReason(marked);
    if (why) pupil.problem = GbkToUtf8(std::string_view(*why).substr(why->starts_with(":")));
  }
  return pupil;
}

Text ClassFileName(ClassOutput kind) {
  switch (kind) {
    case ClassOutput::kSummary:
      return "成绩.csv"_gbk;
    case ClassOutput::kItemStats:
      return "题目分析.csv"_gbk;
    case ClassOutput::kReport:
      return "班级报告.html"_gbk;
    case ClassOutput::kResponses:
      break;
  }
  return Text();
}

std::vector<ClassFileOutcome> WriteClassFiles(const Text& folder, const ClassFigures& figures,
                                              const std::vector<Text>& inputs) {
  // The one suffix all three files take: the first under which earlier
  // files of ours lie and nothing else is in the way, else the first under
  // which nothing is in the way.
  std::vector<NameLook> plain;  // the names without a suffix
  int32_t chosen = -1;
  int32_t first_free = -1;
  for (int32_t n = 0; n <= kMostSuffixes && chosen < 0; ++n) {
    bool blocked = false;
    bool ours = false;
    for (const ClassOutput kind : kWindowFiles) {
      NameLook look = LookAtName(kind, Concat(folder, SuffixedName(kind, n)), inputs);
      blocked |= look.use == NameUse::kInTheWay;
      ours |= look.use == NameUse::kOurs;
      if (n == 0) plain.push_back(std::move(look));
    }
    if (blocked) continue;
    if (ours) chosen = n;
    if (first_free < 0) first_free = n;
  }
  // Nothing free at all: the plain names, each saying what is in its way.
  if (chosen < 0) chosen = std::max(first_free, 0);
  std::vector<ClassFileOutcome> outcomes;
  for (size_t i = 0; i < std::size(kWindowFiles); ++i) {
    const ClassOutput kind = kWindowFiles[i];
    ClassFileOutcome outcome;
    outcome.kind = kind;
    outcome.path = Concat(folder, SuffixedName(kind, chosen));
    outcome.status = WriteClassFile(kind, outcome.path, figures, inputs, outcome.failure);
    if (chosen > 0 && plain[i].use == NameUse::kInTheWay) {
      outcome.passed_over = Concat(folder, ClassFileName(kind));
      outcome.passed_over_status = plain[i].status;
    }
    outcomes.push_back(std::move(outcome));
  }
  return outcomes;
}

std::optional<Text> ClassFileFailureText(ClassFileStatus status) {
  switch (status) {
    case ClassFileStatus::kWritten:
      return std::nullopt;
    case ClassFileStatus::kForeign:
      return ":同名文件不是本程序生成的,未覆盖"_gbk;
    case ClassFileStatus::kNotRegular:
      return ":同名的不是普通文件(链接、文件夹或设备),未覆盖"_gbk;
    case ClassFileStatus::kInput:
      return ":是这次批阅的习题,未覆盖"_gbk;
    case ClassFileStatus::kFailed:
      break;
  }
  return ":无法写入,未生成"_gbk;
}

std::optional<Text> ClassFileFailureText(const ClassFileOutcome& outcome) {
  const std::optional<Text> text = ClassFileFailureText(outcome.status);
  if (!text) return std::nullopt;
  return WithSystemReason(*text, outcome.failure);
}

Text RecordsUnreadableText() { return "未批阅: 出题记录无法读取: "_gbk; }

MarkingClick MarkChosenSheets(Fields& fields, Desktop& desktop, const MarkedCount& marked_count) {
  MarkingClick click;
  const MarkingSettings settings = ReadMarkingSettings(fields);
  BankPtr snapshot = CurrentBank();
  if (snapshot->empty()) {
    ImportBank(fields, desktop);
    return click;
  }
  const MarkingBank bank = MarkingBankFor(std::move(snapshot), settings);
  if (!bank.Valid()) {
    ValidateBank(fields, desktop, bank.bank->Lines());  // reports the bad line
    ImportBank(fields, desktop);
    return click;
  }
  // Against each sheet's record when generation kept one. Records that
  // cannot be read at all stop the click before any sheet is chosen.
  std::optional<RecordStore> store;
  std::optional<MarkingLog> log;
  MarkingChoices choices;
  if (!RecordsOffByEnvironment()) {
    choices.records = &store.emplace(DefaultDataFolder());
    choices.log = &log.emplace(DefaultDataFolder());
    if (std::string problem = store->Open(); !problem.empty()) {
      fields.SetFieldText(field::提示编辑框, MarkFailedStatus());
      fields.AppendFieldText(field::样本编辑框,
                             {"\r\n"_gbk, RecordsUnreadableText(), Utf8ToGbk(problem)});
      click.records_problem = std::move(problem);
      return click;
    }
  }
  static const Text kPrompt = "读入习题"_gbk;
  const std::vector<Text> paths = ChooseSeveral(desktop, kPrompt);
  if (paths.empty()) return click;  // cancelled: nothing is marked

  // Each chosen file is read once: a file of typed answers as its bytes,
  // any other as the sheet it holds.
  std::vector<AnsweredSheet> chosen;
  std::vector<std::optional<ByteBuffer>> typed(paths.size());
  bool any_typed = false;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (IsCsvName(paths[i])) {
      std::optional<ByteBuffer> bytes = ReadDiskBytes(paths[i]);
      if (bytes && IsTypedAnswersFile(paths[i], *bytes)) {
        typed[i] = std::move(bytes);
        any_typed = true;
        AnsweredSheet& stand_in = chosen.emplace_back();
        stand_in.chosen = true;
        stand_in.path = paths[i];
        continue;
      }
    }
    chosen.push_back(AnsweredSheetOf(ReadChosenFile(paths[i])));
  }

  // Sheets marked before: asked about once, whatever their number.
  std::vector<bool> carries(chosen.size(), false);
  std::vector<bool> was_marked(chosen.size(), false);
  size_t marked_before = 0;
  for (size_t i = 0; i < chosen.size(); ++i) {
    if (typed[i]) continue;  // only read, never marked again
    carries[i] = CarriesReport(chosen[i]);
    was_marked[i] = carries[i] || NamedMarked(chosen[i]);
    if (was_marked[i]) ++marked_before;
  }
  const MarkAgainAnswer answer = marked_before > 0
                                     ? AskMarkAgain(desktop, marked_before, chosen.size())
                                     : MarkAgainAnswer::kNoAnswer;
  if (answer == MarkAgainAnswer::kMarkNothing) return click;
  if (answer == MarkAgainAnswer::kLeaveAsMarked) {
    // Those sheets are left out here, untouched; the caller names them.
    size_t kept = 0;
    for (size_t i = 0; i < chosen.size(); ++i) {
      if (was_marked[i]) {
        click.left_as_marked.push_back(chosen[i].path);
        continue;
      }
      chosen[kept] = std::move(chosen[i]);
      typed[kept] = std::move(typed[i]);
      carries[kept] = carries[i];
      ++kept;
    }
    chosen.resize(kept);
    typed.resize(kept);
    carries.resize(kept);
    if (chosen.empty()) return click;
  }
  const bool again = answer == MarkAgainAnswer::kMarkAgain;

  auto choices_for = [&](size_t i) {
    MarkingChoices c = choices;
    c.again = again && carries[i];
    return c;
  };

  bool renamed_any = false;
  if (chosen.size() == 1 && !any_typed) {
    const AnsweredSheet& sheet = chosen.front();
    const MarkingChoices one = choices_for(0);
    RecordedMarkResult marked = MarkChosen(fields, bank, settings, sheet, one);
    click.one_flags = std::move(marked.pupil.flags);
    const MarkResult result = std::move(marked.mark);
    click.one_marked_again = one.again && result.outcome == MarkOutcome::kMarked;
    if (const std::optional<Text> failure = MarkFailureText(result)) {
      fields.SetFieldText(field::提示编辑框, MarkFailedStatus());
      fields.AppendFieldText(field::样本编辑框, {"\r\n", FileNamePart(sheet.path), *failure});
    }
    switch (result.outcome) {
      case MarkOutcome::kMarked:
      case MarkOutcome::kRenameFailed:
      case MarkOutcome::kWriteFailed:
        SetLastOpenedPath(Text());
        break;
      default:
        break;
    }
    click.one = result;
    if (store) click.record_faults = store->Faults();
    return click;
  }

  ClassMarking& marked = click.several.emplace();
  // The marked sheets are written in batches: their flushes to disk overlap,
  // and each sheet is still renamed only once its new content is on disk.
  MarkedSheetBatch batch;
  choices.batch = &batch;
  // A log that cannot be written does not stop the marking.
  if (choices.log) {
    batch.BeforeNaming([&log] { log->Commit(); });
  }
  // Files of typed answers are only read: they have no place here.
  std::vector<RecordedMarkResult> sheet_results(chosen.size());
  const auto total = static_cast<int32_t>(chosen.size());
  int32_t done = 0;
  auto count_one = [&] {
    ++done;
    if (marked_count) marked_count(done, total);
  };
  size_t settled = 0;
  for (size_t i = 0; i < chosen.size(); ++i) {
    if (!typed[i]) {
      sheet_results[i] = MarkChosen(fields, bank, settings, chosen[i], choices_for(i));
      count_one();
    }
    if (!batch.full() && i + 1 < chosen.size()) continue;
    const std::vector<MarkResult> finished = batch.Finish();
    for (; settled <= i; ++settled) {
      if (!typed[settled]) SettleMarkResult(sheet_results[settled].mark, finished);
    }
  }
  ClassResults results;
  std::vector<Text> inputs;
  for (size_t i = 0; i < chosen.size(); ++i) {
    if (typed[i]) {
      TypedFileMarking file = MarkTypedFile(chosen[i].path, *typed[i], store ? &*store : nullptr,
                                            bank, settings, choices);
      for (size_t k = 0; k < file.rows.size(); ++k) {
        const TypedRowMarking& row = file.marked[k];
        const bool row_marked = row.status == TypedRowStatus::kMarked;
        PupilResult pupil = PupilOfMarking(row_marked ? row.result : RecordedMarkResult{},
                                           TypedRowPupil(file.path, file.rows[k]));
        pupil.source = PupilSource::kTypedRow;
        pupil.judged = pupil.judged && row_marked;
        if (!row_marked) {
          const std::optional<Text> why = TypedRowWhy(file.rows[k], row);
          pupil.problem = why ? GbkToUtf8(std::string_view(*why).substr(1)) : std::string();
        }
        if (pupil.judged) ++marked.judged;
        results.pupils.push_back(std::move(pupil));
      }
      inputs.push_back(chosen[i].path);
      marked.typed.push_back(std::move(file));
      count_one();
      continue;
    }
    RecordedMarkResult& r = sheet_results[i];
    renamed_any |= r.mark.outcome == MarkOutcome::kMarked;
    results.pupils.push_back(PupilOfMarking(r, GbkToUtf8(FileNamePart(chosen[i].path))));
    if (results.pupils.back().judged) ++marked.judged;
    marked.paths.push_back(chosen[i].path);
    inputs.push_back(chosen[i].path);
    if (!r.mark.marked_path.empty()) inputs.push_back(r.mark.marked_path);
    marked.sheets.push_back(std::move(r));
  }
  if (renamed_any) SetLastOpenedPath(Text());
  const Text& first = chosen.front().path;
  const size_t slash = first.rfind('/');
  const Text folder = slash == Text::npos ? Text() : first.substr(0, slash + 1);
  // For sheets the class is their folder: those marked there before join
  // this click's, as the marking log has them, read under its lock so that
  // the last of two markings at once writes files that hold both.
  std::vector<MarkedFolder> folders;
  for (size_t i = 0; log && i < marked.paths.size(); ++i) {
    AddRunSheet(folders, marked.paths[i], GbkToUtf8(FileNamePart(marked.paths[i])),
                marked.sheets[i].mark.marked_path);
  }
  auto describe_class = [&](const MarkingLog::EntriesByFolder& entries) {
    ClassResults in_folder;
    in_folder.pupils =
        EarlierPupils(folders, entries, *bank.bank, settings.separator, std::set<int32_t>());
    for (PupilResult& pupil : ReadBackUnlogged(fields, bank, settings, choices, folders, entries)) {
      in_folder.pupils.push_back(std::move(pupil));
    }
    in_folder.pupils = FolderClass(std::move(in_folder.pupils), std::move(results.pupils));
    marked.figures = FiguresOfClass(in_folder, ScoringSettings{});
    // A class of which no sheet could be judged has no figures to keep: the
    // files of an earlier class stay as they are.
    if (marked.judged > 0) marked.files = WriteClassFiles(folder, marked.figures, inputs);
  };
  if (folders.empty()) {
    describe_class({});
  } else {
    log->WithEntries(KeysOf(folders), describe_class);  // without the log: this click's alone
  }
  for (const ClassFileOutcome& file : marked.files) {
    if (file.kind == ClassOutput::kReport && file.status == ClassFileStatus::kWritten) {
      desktop.ShellOpen(file.path);
    }
  }
  if (store) click.record_faults = store->Faults();
  return click;
}

std::optional<MarkResult> MarkAnsweredSheet(Fields& fields, Desktop& desktop) {
  return MarkChosenSheets(fields, desktop).one;
}

}  // namespace xiti
