// SPDX-License-Identifier: Apache-2.0
#include "feedback/window_controls.h"

#include "bank/bank.h"
#include "bank/displays.h"
#include "bank/presets.h"
#include "feedback/outcome_texts.h"
#include "feedback/settings_at_click.h"
#include "marking/marking.h"
#include "toolkit/codec.h"
#include "toolkit/files.h"
#include "update/package_download.h"

namespace xiti {
namespace {

using K = ControlKind;
constexpr TabStop kTab = TabStop::kTaken;
constexpr TabStop kNoTab = TabStop::kSkipped;

// Positions are inside the window at 96 DPI. The rows share y values 2, 31, 59, 88, 115 and 142,
// and the right column of buttons stands at x 374, beside the 370-wide text area.
constexpr WindowControl kControls[] = {
    {K::kLabel, "标签6", 1, 2, 90, 24, "操作提示:", kNoTab},
    {K::kStatusEdit, field::提示编辑框, 94, 2, 82, 24, "", kTab},
    {K::kButton, control::导入题库, 177, 2, 110, 24, "导入题库", kNoTab},
    {K::kLabel, "标签7", 289, 2, 50, 24, "生成数:", kNoTab},
    {K::kDigitEdit, field::生成数编辑框, 341, 2, 30, 24, "", kTab},
    {K::kButton, control::样式1, 374, 2, 84, 24, "样式配置一", kTab},
    {K::kLabel, "标签1", 1, 31, 90, 24, "题目分隔符:", kNoTab},
    {K::kEdit, field::题库分隔符, 93, 31, 40, 24, "", kTab},
    {K::kLabel, "标签2", 135, 31, 40, 24, "题标:", kNoTab},
    {K::kEdit, field::题标编辑框, 177, 31, 110, 24, "", kTab},
    {K::kLabel, "标签5", 289, 31, 50, 24, "取题数:", kNoTab},
    {K::kDigitEdit, field::抽提数编辑框, 341, 31, 30, 24, "", kTab},
    {K::kButton, control::样式2, 374, 31, 84, 24, "样式配置二", kTab},
    {K::kLabel, "标签9", 1, 59, 90, 24, "包裹答案符号:", kNoTab},
    {K::kEdit, field::左包裹答案符号, 93, 59, 40, 24, "", kTab},
    {K::kLabel, "标签8", 135, 59, 40, 24, "答案", kNoTab},
    {K::kEdit, field::右包裹答案符号, 178, 59, 40, 24, "", kTab},
    {K::kButton, control::样本按钮, 220, 59, 70, 24, "生成样本", kNoTab},
    {K::kButton, control::生成习题, 292, 59, 80, 24, "生成习题", kNoTab},
    {K::kButton, control::样式3, 374, 59, 84, 24, "样式配置三", kTab},
    {K::kTextArea, field::样本编辑框, 1, 88, 370, 50, "", kNoTab},
    {K::kButton, control::删除文本重复, 374, 88, 84, 24, "删除文本重复", kTab},
    {K::kButton, control::取出文本重复, 374, 115, 84, 24, "取出文本重复", kTab},
    {K::kLabel, "标签4", 1, 142, 70, 24, "答题格式:", kNoTab},
    {K::kEdit, field::填写格式编辑框, 73, 142, 115, 24, "", kTab},
    {K::kButton, control::核对检查按钮, 190, 142, 90, 24, "检查核对识别", kNoTab},
    {K::kButton, control::核对答案, 282, 142, 90, 24, "进行核对答案", kNoTab},
    {K::kButton, control::下载更新, 374, 142, 84, 24, "下载更新", kTab},
};

using A = ClickAction;
constexpr ClickThread kHere = ClickThread::kWindowThread;
constexpr ClickThread kTask = ClickThread::kBackgroundTask;

// Generation, marking, the two line tools and the update run as tasks. PerformClick sends the
// first four through StartLauncherTask, while the update starts its own.
constexpr ButtonClick kClicks[] = {
    {control::导入题库, A::kImportBank, kHere},
    {control::样式1, A::kStylePreset1, kHere},
    {control::样式2, A::kStylePreset2, kHere},
    {control::样本按钮, A::kShowSample, kHere},
    {control::生成习题, A::kGenerate, kTask},
    {control::样式3, A::kStylePreset3, kHere},
    {control::删除文本重复, A::kRemoveDuplicates, kTask},
    {control::取出文本重复, A::kExtractDuplicates, kTask},
    {control::核对检查按钮, A::kShowRecognisedFormats, kHere},
    {control::核对答案, A::kMark, kTask},
    {control::下载更新, A::kUpdate, kTask},
};

}  // namespace

std::span<const WindowControl> WindowControls() { return kControls; }

// A linear search; the first row with the name wins.
const WindowControl* FindWindowControl(std::string_view name) {
  for (const WindowControl& c : kControls) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

// An edit box or the text area takes the utf8_text of the FieldDefaults row with its name, and
// shows empty text when there is none.
std::string_view ControlText(const WindowControl& control) {
  if (control.kind == ControlKind::kLabel || control.kind == ControlKind::kButton) {
    return control.caption;
  }
  for (const FieldDefault& d : FieldDefaults()) {
    if (d.name == control.name) return d.utf8_text;
  }
  return {};
}

std::span<const ButtonClick> ButtonClicks() { return kClicks; }

const ButtonClick* FindButtonClick(std::string_view button) {
  for (const ButtonClick& c : kClicks) {
    if (c.button == button) return &c;
  }
  return nullptr;
}

// insert reports false when the action is already in running_, so each launcher has at most one
// task claimed at a time.
bool BusyLaunchers::Claim(ClickAction action) {
  MutexLock lock(&mu_);
  return running_.insert(action).second;
}

// While a Progress work runs, the note goes through progress.Show, and Progress brings back its
// own saved status when the work ends; nothing is recorded here then.
void BusyLaunchers::NoteIgnored(ClickAction action, Fields& fields, Progress& progress) {
  const Text note = BusyLauncherStatus(action);
  if (progress.Busy()) {
    progress.Show(note);
    return;
  }
  const Text shown = fields.GetFieldText(field::提示编辑框);
  {
    MutexLock lock(&mu_);
    // A repeated note keeps the first saved status. Example: the status is "总数:12", and a click
    // saves it and shows the note. A second click finds its own note shown, so the saved text
    // stays "总数:12". A field changed since is saved afresh.
    if (!before_note_ || shown != note_) before_note_ = shown;
    note_ = note;
  }
  fields.SetFieldText(field::提示编辑框, note);
}

// One saved status is shared by all launchers, so any Release takes it and clears it. It is
// restored only while the field still shows the note; an outcome written meanwhile stays.
void BusyLaunchers::Release(ClickAction action, Fields& fields) {
  std::optional<Text> before;
  Text note;
  {
    MutexLock lock(&mu_);
    running_.erase(action);
    before = std::move(before_note_);
    before_note_.reset();
    note = note_;
  }
  if (before && fields.GetFieldText(field::提示编辑框) == note) {
    fields.SetFieldText(field::提示编辑框, *before);
  }
}

// Generation and marking have their own texts; every other action, both line tools included, gets
// the processing text.
Text BusyLauncherStatus(ClickAction action) {
  switch (action) {
    case ClickAction::kMark:
      return "批阅尚未结束"_gbk;
    case ClickAction::kGenerate:
      return "生成尚未结束"_gbk;
    default:
      return "处理尚未结束"_gbk;
  }
}

// The three BusyLauncherStatus calls cover each of its three texts; kRemoveDuplicates reaches the
// default one.
std::vector<Text> WidestAddedStatusTexts() {
  return {ProcessingStatus(),
          CheckingUpdateStatus(),
          DownloadedStatus(static_cast<uint64_t>(kDefaultMaxPackageBytes)),
          GenerationProgressStatus(999, 999),
          GenerationProgressStatus(999999, 1000000),
          MarkingProgressStatus(999, 999),
          MarkingProgressStatus(999999, 1000000),
          MarkedStatus(),
          MarkFailedStatus(),
          LeftAsMarkedStatus(),
          OutOfMemoryStatus(),
          BusyLauncherStatus(ClickAction::kGenerate),
          BusyLauncherStatus(ClickAction::kMark),
          BusyLauncherStatus(ClickAction::kRemoveDuplicates)};
}

namespace {

// Starts a launcher's task unless the same launcher's task still runs.
void StartLauncherTask(ClickAction action, const ClickContext& context,
                       std::function<void()> work) {
  // The task lambda holds copies of these, not context itself, and the shared_ptr keeps
  // BusyLaunchers alive while the task runs.
  const std::shared_ptr<BusyLaunchers> busy = context.busy;
  Fields* f = &context.fields;
  // A refused claim starts nothing; the note tells the user why.
  if (!busy->Claim(action)) {
    busy->NoteIgnored(action, *f, context.progress);
    return;
  }
  // Release runs on the task after work returns, so the launcher stays claimed for the whole work.
  const bool started = context.start_task([busy, f, action, work = std::move(work)] {
    work();
    busy->Release(action, *f);
  });
  // The task did not start, so the claim is given back here; otherwise the button would refuse
  // every later click.
  if (!started) busy->Release(action, *f);
}

}  // namespace

// These raw pointers are captured by value in the task lambdas; ClickContext requires their
// objects to outlive the tasks.
void PerformClick(ClickAction action, const ClickContext& context) {
  Fields* f = &context.fields;
  Desktop* d = &context.desktop;
  ConnectionHost* h = &context.host;
  Progress* p = &context.progress;
  // The fields of one click, which show a status too wide for its field
  // whole in the text area once the click is done.
  auto click_fields = [&context] {
    // Each call makes fresh fields, so a click notes only the status it wrote itself.
    return std::make_shared<WholeStatusFields>(context.fields, context.status_fits);
  };
  // A click done here on the window thread.
  auto here = [&click_fields](const std::function<void(Fields&)>& work) {
    const std::shared_ptr<WholeStatusFields> w = click_fields();
    work(*w);
    // For a window-thread action the click is done once work returns, so the whole status is shown
    // right then.
    w->ShowWholeStatus();
  };
  switch (action) {
    case A::kImportBank:
      here([d](Fields& w) { ImportClick(w, *d); });
      return;
    case A::kShowSample:
      here([d](Fields& w) { ShowSample(w, *d); });
      return;
    case A::kShowRecognisedFormats:
      here([](Fields& w) { ShowRecognisedFormats(w); });
      return;
    case A::kStylePreset1:
      here([](Fields& w) { ApplyStylePreset(w, 1); });
      return;
    case A::kStylePreset2:
      here([](Fields& w) { ApplyStylePreset(w, 2); });
      return;
    case A::kStylePreset3:
      here([](Fields& w) { ApplyStylePreset(w, 3); });
      return;
    case A::kGenerate: {
      // The settings and the folder as they are now; the sheets are
      // written on the task, so the window stays free meanwhile.
      std::shared_ptr<WholeStatusFields> w = click_fields();
      // The settings are frozen here on the window thread. Status writes still pass through w, so
      // they are noted for ShowWholeStatus.
      auto settings = std::make_shared<SettingsAtClick>(*w);
      // CurrentDirectory is read now, at the click, and the lambda owns its copy.
      StartLauncherTask(action, context, [w, settings, d, p, folder = CurrentDirectory()] {
        GenerateClick(*settings, *d, *p, folder);
        w->ShowWholeStatus();
      });
      return;
    }
    case A::kMark:
      // click_fields() runs here on the window thread when the lambda is made; the task owns the
      // result through the shared_ptr.
      StartLauncherTask(action, context, [w = click_fields(), d, p] {
        MarkClick(*w, *d, *p);
        w->ShowWholeStatus();
      });
      return;
    case A::kRemoveDuplicates:
      StartLauncherTask(action, context, [w = click_fields(), d, p] {
        DuplicatesClick(*w, *d, *p, DuplicateMode::kRemove);
        w->ShowWholeStatus();
      });
      return;
    case A::kExtractDuplicates:
      StartLauncherTask(action, context, [w = click_fields(), d, p] {
        DuplicatesClick(*w, *d, *p, DuplicateMode::kExtract);
        w->ShowWholeStatus();
      });
      return;
    case A::kUpdate:
      // The update gets the window's fields and start_task directly, bypassing StartLauncherTask
      // and WholeStatusFields.
      UpdateClick(*f, *d, *h, *p, context.start_task);
      return;
  }
}

}  // namespace xiti
