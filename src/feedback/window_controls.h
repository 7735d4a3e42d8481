// SPDX-License-Identifier: Apache-2.0
// The main window as every shell builds it: its size, the table of its
// controls (kind, name, place and size at 96 DPI, caption or initial text,
// whether Tab reaches it) and which button starts which click. The Qt window
// and the Win32 window both build themselves and wire their buttons from
// these tables, so they cannot drift apart.
//
// Constant data, pure functions and BusyLaunchers; safe from any thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "feedback/click_actions.h"
#include "feedback/progress.h"
#include "feedback/whole_status.h"
#include "toolkit/desktop.h"
#include "toolkit/fields.h"
#include "toolkit/mutex.h"
#include "update/connection.h"

namespace xiti {

// The buttons' names.
namespace control {
inline constexpr std::string_view 导入题库 = "导入题库";
inline constexpr std::string_view 样式1 = "样式1";
inline constexpr std::string_view 样式2 = "样式2";
inline constexpr std::string_view 样式3 = "样式3";
inline constexpr std::string_view 样本按钮 = "样本按钮";
inline constexpr std::string_view 生成习题 = "生成习题";
inline constexpr std::string_view 删除文本重复 = "删除文本重复";
inline constexpr std::string_view 取出文本重复 = "取出文本重复";
inline constexpr std::string_view 核对检查按钮 = "核对检查按钮";
inline constexpr std::string_view 核对答案 = "核对答案";
inline constexpr std::string_view 下载更新 = "下载更新";
}  // namespace control

// The inside of the window at 96 DPI; with its frame the window is meant to
// be 465 x 200.
inline constexpr int kWindowClientWidth = 460;
inline constexpr int kWindowClientHeight = 171;
inline constexpr int kWindowOuterWidth = 465;
inline constexpr int kWindowOuterHeight = 200;

enum class ControlKind {
  kLabel,       // red on black, sunken, centred
  kEdit,        // one line, yellow on black, sunken, centred
  kDigitEdit,   // kEdit that takes only digits and "-" as typed characters
  kStatusEdit,  // kEdit that the user cannot change
  kTextArea,    // many lines, black on white, read-only, wrapped, no scroll bars
  kButton,
};

enum class TabStop { kSkipped, kTaken };

struct WindowControl {
  ControlKind kind;
  std::string_view name;
  int x, y, w, h;            // inside the window, pixels at 96 DPI
  std::string_view caption;  // UTF-8; labels and buttons (edit boxes: see ControlText)
  TabStop tab;
};

// Every visible control, row by row as they stand in the window; the tab
// order is the order of this table.
std::span<const WindowControl> WindowControls();
// The row of a name; nullptr for another name.
const WindowControl* FindWindowControl(std::string_view name);
// What the control shows at start (UTF-8): a label's or button's caption, an
// edit box's initial text.
std::string_view ControlText(const WindowControl& control);

// What a button's click starts.
enum class ClickAction {
  kImportBank,
  kShowSample,
  kShowRecognisedFormats,
  kStylePreset1,
  kStylePreset2,
  kStylePreset3,
  kGenerate,
  kMark,
  kRemoveDuplicates,
  kExtractDuplicates,
  kUpdate,
};

// Where the click's work runs: at once on the window thread, or as a
// background task that the click starts (the update's check included).
enum class ClickThread { kWindowThread, kBackgroundTask };

struct ButtonClick {
  std::string_view button;
  ClickAction action;
  ClickThread thread;
};

// One row per button of WindowControls.
std::span<const ButtonClick> ButtonClicks();
// The click of a button's name; nullptr for a name that is no button.
const ButtonClick* FindButtonClick(std::string_view button);

// The launchers of one window whose task still runs (generation, marking
// and the two line tools), and the status note of a click ignored meanwhile. Safe from
// any thread.
class BusyLaunchers {
 public:
  // Claims action for a task; false when its task still runs.
  bool Claim(ClickAction action);
  // The status says why a click of action was ignored: through progress
  // while work runs (the status from before returns when it ends),
  // otherwise directly, until Release.
  void NoteIgnored(ClickAction action, Fields& fields, Progress& progress);
  // action's task has ended; a note that still shows gives way to the
  // status from before it.
  void Release(ClickAction action, Fields& fields);

 private:
  Mutex mu_;
  std::set<ClickAction> running_ XITI_GUARDED_BY(mu_);
  std::optional<Text> before_note_ XITI_GUARDED_BY(mu_);  // the status a direct note replaced
  Text note_ XITI_GUARDED_BY(mu_);
};

// The status when a click is ignored because the same button's task still
// runs: "生成尚未结束" for generation, "批阅尚未结束" for marking,
// "处理尚未结束" for the line tools.
Text BusyLauncherStatus(ClickAction action);

// Every status text the window adds to the operations' own, each at its
// widest (the largest figures it shows), for checking that each fits the
// status field whole.
std::vector<Text> WidestAddedStatusTexts();

// What a click works with; every part must outlive the tasks it starts.
struct ClickContext {
  Fields& fields;
  Desktop& desktop;
  ConnectionHost& host;
  Progress& progress;
  TaskStarter start_task;
  std::shared_ptr<BusyLaunchers> busy = std::make_shared<BusyLaunchers>();
  // Whether a status fits the window's status field whole (see
  // whole_status.h); unset, every status fits.
  StatusFits status_fits{};
};

// Does the click on the thread that calls it (the window thread): a
// window-thread action runs here and returns when done; a background action
// starts its task and returns at once. A click of a launcher whose task
// still runs starts nothing (no second dialog) and the status says why.
void PerformClick(ClickAction action, const ClickContext& context);

}  // namespace xiti
