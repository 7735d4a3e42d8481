// SPDX-License-Identifier: Apache-2.0
#include "feedback/click_actions.h"

#include <atomic>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "bank/bank.h"
#include "feedback/outcome_texts.h"
#include "generate/printable_file.h"
#include "generate/sheets.h"
#include "linetools/duplicates.h"
#include "marking/class_marking.h"
#include "marking/marking.h"
#include "toolkit/codec.h"
#include "toolkit/dialogs.h"
#include "toolkit/files.h"
#include "update/update.h"

namespace xiti {
namespace {

// A desktop that passes every call on to inner; the desktops below change
// one call each.
class ForwardingDesktop : public Desktop {
 public:
  explicit ForwardingDesktop(Desktop& inner) : inner_(inner) {}

  std::optional<Text> ChooseFile(const Text& prompt) override { return inner_.ChooseFile(prompt); }
  std::vector<Text> ChooseFiles(const Text& prompt) override { return inner_.ChooseFiles(prompt); }
  int ShowMessage(const Text& text, int style, const Text& title) override {
    return inner_.ShowMessage(text, style, title);
  }
  void ShellOpen(const Text& path) override { inner_.ShellOpen(path); }
  Clock& GetClock() override { return inner_.GetClock(); }
  void ShowNotice(const Text& text, int style, const Text& title) override {
    inner_.ShowNotice(text, style, title);
  }
  Text SpecialFolder(Folder folder) override { return inner_.SpecialFolder(folder); }

 protected:
  Desktop& inner_;
};

// The desktop of an operation, which calls chosen after each file chosen in
// the open-file dialog: the operation's real work starts there.
class ChoiceWatchingDesktop final : public ForwardingDesktop {
 public:
  ChoiceWatchingDesktop(Desktop& inner, std::function<void()> chosen)
      : ForwardingDesktop(inner), chosen_(std::move(chosen)) {}

  std::optional<Text> ChooseFile(const Text& prompt) override {
    std::optional<Text> path = inner_.ChooseFile(prompt);
    if (path) chosen_();
    return path;
  }
  std::vector<Text> ChooseFiles(const Text& prompt) override {
    std::vector<Text> paths = inner_.ChooseFiles(prompt);
    if (!paths.empty()) chosen_();
    return paths;
  }

 private:
  std::function<void()> chosen_;
};

// The desktop of the bank import, which calls closed with the dialog's
// answer as soon as the open-file dialog closes.
class DialogClosingDesktop final : public ForwardingDesktop {
 public:
  DialogClosingDesktop(Desktop& inner, std::function<void(const std::optional<Text>&)> closed)
      : ForwardingDesktop(inner), closed_(std::move(closed)) {}

  std::optional<Text> ChooseFile(const Text& prompt) override {
    std::optional<Text> path = inner_.ChooseFile(prompt);
    closed_(path);
    return path;
  }

 private:
  std::function<void(const std::optional<Text>&)> closed_;
};

// The desktop of a generation: the files the run would open are held back,
// so that a run of many sheets does not start an editor per sheet.
class HeldOpensDesktop final : public ForwardingDesktop {
 public:
  using ForwardingDesktop::ForwardingDesktop;

  void ShellOpen(const Text& path) override { held.push_back(path); }

  std::vector<Text> held;
};

// The fields of a generation of several sheets: the status that each sheet
// written would leave ("生成完毕" + its number) shows as progress instead
// ("生成12/40"), and the last of them is the status once the run ends.
class GenerationStatusFields final : public Fields {
 public:
  GenerationStatusFields(Fields& inner, ProgressScope& work, int32_t total)
      : inner_(inner), work_(work), total_(total) {}

  Text GetFieldText(std::string_view name) override { return inner_.GetFieldText(name); }
  void SetFieldText(std::string_view name, std::string_view text) override {
    static const Text kWritten = "生成完毕"_gbk;
    if (name == field::提示编辑框 && text.starts_with(kWritten)) {
      last_written_ = Text(text);
      shown_ = GenerationProgressStatus(TextToInt(text.substr(kWritten.size())), total_);
      work_.Begin(shown_);
      return;
    }
    inner_.SetFieldText(name, text);
  }
  void AppendFieldTexts(std::string_view name, std::span<const std::string_view> texts) override {
    inner_.AppendFieldTexts(name, texts);
  }

  // The run has ended: the last sheet's status replaces the progress, unless
  // the run wrote a status of its own after it.
  void ShowLastWritten() {
    if (last_written_.empty() || inner_.GetFieldText(field::提示编辑框) != shown_) return;
    inner_.SetFieldText(field::提示编辑框, last_written_);
  }

 private:
  Fields& inner_;
  ProgressScope& work_;
  const int32_t total_;
  Text last_written_;
  Text shown_;
};

// The download's events, passed on after the bytes so far are shown.
class CountingEvents final : public ConnectionEvents {
 public:
  CountingEvents(std::shared_ptr<ConnectionEvents> inner, Progress& progress)
      : inner_(std::move(inner)), progress_(progress) {}

  void OnData(std::string_view bytes) override {
    const uint64_t before = received_ / 1024;
    received_ += bytes.size();
    if (before != received_ / 1024 || received_ == bytes.size()) {
      progress_.Show(DownloadedStatus(received_));
    }
    inner_->OnData(bytes);
  }
  bool WantsMore() const override { return inner_->WantsMore(); }
  void OnClosed(bool timed_out) override { inner_->OnClosed(timed_out); }

 private:
  std::shared_ptr<ConnectionEvents> inner_;
  Progress& progress_;
  uint64_t received_ = 0;  // event thread only
};

class CountingHost final : public ConnectionHost {
 public:
  CountingHost(ConnectionHost& inner, Progress& progress) : inner_(inner), progress_(progress) {}

  void Adopt(int fd, std::shared_ptr<ConnectionEvents> events, ConnectionLimits limits) override {
    inner_.Adopt(fd, std::make_shared<CountingEvents>(std::move(events), progress_), limits);
  }

 private:
  ConnectionHost& inner_;
  Progress& progress_;
};

// A chosen file too large for the memory at hand: said in the status, the
// text area and one message box.
void ShowOutOfMemory(Fields& fields, Desktop& desktop) {
  fields.SetFieldText(field::提示编辑框, OutOfMemoryStatus());
  fields.SetFieldText(field::样本编辑框, OutOfMemoryText());
  ShowMessage(desktop, OutOfMemoryText(), kStyleTaskModalInfo);
}

// The files of the sheet records a click left out, each on a line of the
// text area after what the click says.
void AppendRecordFaults(Fields& fields, const std::vector<std::string>& faults) {
  for (const std::string& fault : faults) {
    fields.AppendFieldText(field::样本编辑框, {"\r\n出题记录中未用的文件: "_gbk, Utf8ToGbk(fault)});
  }
}

}  // namespace

void MarkClick(Fields& fields, Desktop& desktop, Progress& progress) {
  ProgressScope work(progress);
  ChoiceWatchingDesktop watched(desktop, [&] { work.Begin(ProcessingStatus()); });
  MarkingClick click;
  try {
    // A class shows how many of its files are marked ("批阅12/40").
    click = MarkChosenSheets(fields, watched, [&](int32_t done, int32_t total) {
      work.Begin(MarkingProgressStatus(done, total));
    });
  } catch (const std::bad_alloc&) {
    // The sheets' claims and any new file begun were given up on the way out.
    ShowOutOfMemory(fields, desktop);
    return;
  }
  // Sheets marked before and left as they are, said first: what was
  // marked follows.
  const Text left = LeftAsMarkedLines(click.left_as_marked);
  if (click.several) {
    fields.SetFieldText(field::提示编辑框, ClassMarkingStatus(*click.several));
    fields.SetFieldText(field::样本编辑框, Concat(left, ClassMarkingTextArea(*click.several)));
    AppendRecordFaults(fields, click.record_faults);
    return;
  }
  const std::optional<MarkResult>& result = click.one;
  if (!result) {
    if (!left.empty()) {
      fields.SetFieldText(field::提示编辑框, LeftAsMarkedStatus());
      fields.SetFieldText(field::样本编辑框, left);
    }
    AppendRecordFaults(fields, click.record_faults);
    return;
  }
  if (result->outcome != MarkOutcome::kMarked) {
    if (!left.empty()) {
      const Text area = fields.GetFieldText(field::样本编辑框);
      fields.AppendFieldText(field::样本编辑框,
                             {area.empty() || area.ends_with("\n") ? "" : "\r\n", left});
    }
    AppendRecordFaults(fields, click.record_faults);
    return;
  }
  fields.SetFieldText(field::提示编辑框, MarkedStatus());
  const Text report = MarkReport(result->verdict);
  const Text name = FileNamePart(result->marked_path);
  fields.SetFieldText(
      field::样本编辑框,
      Concat(left, MarkingTextArea(Text(),
                                   Concat(click.one_marked_again ? MarkedAgainLines(report, name)
                                                                 : MarkedSheetLines(report, name),
                                          FlagLine(name, click.one_flags)),
                                   Text())));
  AppendRecordFaults(fields, click.record_faults);
}

void DuplicatesClick(Fields& fields, Desktop& desktop, Progress& progress, DuplicateMode mode) {
  ProgressScope work(progress);
  ChoiceWatchingDesktop watched(desktop, [&] { work.Begin(ProcessingStatus()); });
  if (RunDuplicateTool(fields, watched, mode).out_of_memory) ShowOutOfMemory(fields, desktop);
}

void ImportClick(Fields& fields, Desktop& desktop) {
  std::optional<Text> chosen;
  bool closed = false;
  DialogClosingDesktop watched(desktop, [&](const std::optional<Text>& path) {
    // What earlier clicks wrote (a bad bank's line among them) no longer
    // holds for the bank about to be loaded.
    fields.SetFieldText(field::样本编辑框, "");
    chosen = path;
    closed = true;
  });
  ImportBank(fields, watched);
  if (!closed || !fields.GetFieldText(field::样本编辑框).empty()) return;
  fields.SetFieldText(field::样本编辑框,
                      ImportedBankLine(chosen ? FileNamePart(*chosen) : Text(),
                                       static_cast<int32_t>(CurrentBank()->Count())));
}

void GenerateClick(Fields& fields, Desktop& desktop, Progress& progress, const Text& folder) {
  RecordingChoice recording = RecordingFromEnvironment();
  recording.describe = true;  // for the printable sheets, also when not kept
  HeldOpensDesktop holding(desktop);
  GenerationResult result;
  {
    ProgressScope work(progress);
    const int32_t total = TextToInt(fields.GetFieldText(field::生成数编辑框));
    work.Begin(total > 1 ? GenerationProgressStatus(0, total) : ProcessingStatus());
    if (total > 1) {
      GenerationStatusFields counted(fields, work, total);
      result = GenerateRecordedSheetsIn(counted, holding, folder, recording);
      counted.ShowLastWritten();
    } else {
      result = GenerateRecordedSheetsIn(fields, holding, folder, recording);
    }
  }
  const int32_t written = result.written;
  // A run the records stopped says so itself.
  if (!result.record_problem.empty() && !result.refused) {
    // The sheets are written; only marking them against their record is lost.
    fields.AppendFieldText(field::样本编辑框,
                           {"\r\n"_gbk, "未保存出题记录: "_gbk, Utf8ToGbk(result.record_problem)});
  }
  if (written <= 0) return;
  const Text text = GeneratedSheetsText(written, folder);
  if (written >= TextToInt(fields.GetFieldText(field::生成数编辑框))) {
    fields.SetFieldText(field::样本编辑框, text);
  } else {
    fields.AppendFieldText(field::样本编辑框, {text});
  }
  // The sheets written, as printed pages beside them.
  if (result.run) {
    const TextList labels = SplitText(fields.GetFieldText(field::题标编辑框), ",");
    fields.AppendFieldText(
        field::样本编辑框,
        {PrintableSheetsLine(WritePrintableSheetsIn(folder, *result.run, labels))});
  }
  AppendRecordFaults(fields, result.record_faults);
  // One sheet is opened; more are found in the folder the text area names.
  if (written == 1 && holding.held.size() == 1) desktop.ShellOpen(holding.held.front());
}

void UpdateClick(Fields& fields, Desktop& desktop, ConnectionHost& host, Progress& progress,
                 const TaskStarter& start_task) {
  if (!BeginUpdateClick()) {
    const Text area = fields.GetFieldText(field::样本编辑框);
    const bool at_line_start = area.empty() || area.ends_with("\n");
    fields.AppendFieldText(field::样本编辑框,
                           {at_line_start ? "" : "\r\n", UpdateAlreadyRunningLine()});
    return;
  }
  // The caption shows how the latest update ended, never an earlier one's.
  fields.SetFieldText(field::MainWindow, InitialFieldText(field::MainWindow));
  progress.Begin(CheckingUpdateStatus());
  UpdateSettings settings = DefaultUpdateSettings();
  // The end of an update comes once, on whichever thread it happens.
  settings.on_end = [&progress](const UpdateResult&) { progress.End(); };
  Fields* f = &fields;
  Desktop* d = &desktop;
  ConnectionHost* h = &host;
  Progress* p = &progress;
  const bool started = start_task([f, d, h, p, settings] {
    CountingHost counting(*h, *p);
    CheckForUpdate(*f, *d, counting, settings);
  });
  if (!started) {
    FinishUpdate();
    progress.End();
  }
}

}  // namespace xiti
