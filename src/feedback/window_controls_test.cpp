// SPDX-License-Identifier: Apache-2.0
#include "feedback/window_controls.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bank/bank.h"
#include "generate/sheets.h"
#include "test_support.h"
#include "toolkit/codec.h"
#include "toolkit/memory_fields.h"

namespace xiti {
namespace {

// Each pair of controls is compared once, because j starts after i, so 28 controls make 378
// comparisons; a repeated name fails because set::insert returns false in .second when the name is
// already there.
TEST(WindowControlsTest, EveryControlFitsTheWindowWithoutOverlapping) {
  const auto controls = WindowControls();
  // ASSERT ends the test at once if the count is wrong, so the loops below only ever check the
  // full table of 28.
  ASSERT_EQ(controls.size(), 28u);
  std::set<std::string_view> names;
  for (size_t i = 0; i < controls.size(); ++i) {
    const WindowControl& a = controls[i];
    EXPECT_TRUE(names.insert(a.name).second) << a.name;
    EXPECT_GE(a.x, 0) << a.name;
    EXPECT_GE(a.y, 0) << a.name;
    // The right and bottom edges may equal the client size; a control with x + w ==
    // kWindowClientWidth still fits.
    EXPECT_LE(a.x + a.w, kWindowClientWidth) << a.name;
    EXPECT_LE(a.y + a.h, kWindowClientHeight) << a.name;
    for (size_t j = i + 1; j < controls.size(); ++j) {
      const WindowControl& b = controls[j];
      // Edges are half-open, so controls that only touch are apart: a at x=0, w=10 and b at x=10
      // satisfy a.x + a.w <= b.x.
      const bool apart =
          a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
      EXPECT_TRUE(apart) << a.name << " overlaps " << b.name;
    }
  }
}

// Names are gathered in the order WindowControls() lists them, so the comparison checks the tab
// order as well as which controls take a tab stop.
TEST(WindowControlsTest, TabReachesTheOneLineEditsAndSixButtons) {
  std::vector<std::string_view> taken;
  for (const WindowControl& c : WindowControls()) {
    if (c.tab == TabStop::kTaken) taken.push_back(c.name);
  }
  // Eight field:: names and six control:: names; EXPECT_EQ on vectors compares element by element,
  // so moving one of them in the table fails here.
  const std::vector<std::string_view> expected = {
      field::提示编辑框,     field::生成数编辑框, control::样式1,        field::题库分隔符,
      field::题标编辑框,     field::抽提数编辑框, control::样式2,        field::左包裹答案符号,
      field::右包裹答案符号, control::样式3,      control::删除文本重复, control::取出文本重复,
      field::填写格式编辑框, control::下载更新};
  EXPECT_EQ(taken, expected);
}

// Labels and buttons only need some text; every other kind counts as an edit and must show its
// field's initial text, converted from GBK because ControlText is compared as UTF-8.
TEST(WindowControlsTest, EditBoxesStartWithTheFieldDefaults) {
  int edits = 0;
  for (const WindowControl& c : WindowControls()) {
    if (c.kind == ControlKind::kLabel || c.kind == ControlKind::kButton) {
      EXPECT_FALSE(ControlText(c).empty()) << c.name;
      continue;
    }
    ++edits;
    EXPECT_EQ(std::string(ControlText(c)), GbkToUtf8(InitialFieldText(c.name))) << c.name;
  }
  // Nine controls in the table are neither labels nor buttons.
  EXPECT_EQ(edits, 9);
  EXPECT_EQ(ControlText(*FindWindowControl(field::提示编辑框)), "未导入题库");
  EXPECT_EQ(ControlText(*FindWindowControl(control::核对答案)), "进行核对答案");
  // An unknown name gives nullptr rather than failing.
  EXPECT_EQ(FindWindowControl("no such control"), nullptr);
}

// The set of button names must equal the set of clicked names: a duplicate click fails the insert,
// and the set comparison catches a button without a click or a click for a name that is not a
// button.
TEST(WindowControlsTest, EveryButtonHasOneClickAndOnlyTheLaunchersRunAsTasks) {
  std::set<std::string_view> buttons;
  for (const WindowControl& c : WindowControls()) {
    if (c.kind == ControlKind::kButton) buttons.insert(c.name);
  }
  std::set<std::string_view> clicked;
  std::set<std::string_view> tasks;
  for (const ButtonClick& click : ButtonClicks()) {
    EXPECT_TRUE(clicked.insert(click.button).second) << click.button;
    // The lookup must return the address of the entry inside ButtonClicks() itself, not of a copy.
    EXPECT_EQ(FindButtonClick(click.button), &click);
    if (click.thread == ClickThread::kBackgroundTask) tasks.insert(click.button);
  }
  EXPECT_EQ(clicked, buttons);
  const std::set<std::string_view> launchers = {control::生成习题, control::核对答案,
                                                control::删除文本重复, control::取出文本重复,
                                                control::下载更新};
  // Exactly these five buttons run as background tasks; every other click runs on the window
  // thread.
  EXPECT_EQ(tasks, launchers);
  EXPECT_EQ(FindButtonClick(field::生成数编辑框), nullptr);
}

// Adopt fails the test if it is ever called, so none of the clicks below may hand over a
// connection.
class UnusedHost : public ConnectionHost {
 public:
  void Adopt(int, std::shared_ptr<ConnectionEvents>, ConnectionLimits) override { ADD_FAILURE(); }
};

class PerformClickTest : public testing::TempFolderTest {};

// Window-thread clicks do their work before PerformClick returns; the
// launchers hand theirs to the task starter and return at once.
TEST_F(PerformClickTest, RunsHereOrHandsTheWorkToATask) {
  InMemoryFields fields;
  testing::FakeDesktop desktop;
  UnusedHost host;
  Progress progress(fields);
  std::vector<std::function<void()>> started;
  // The task starter stores each task instead of running it and reports success, so the test
  // decides when, and whether, each task runs.
  ClickContext context{fields, desktop, host, progress, [&](std::function<void()> task) {
                         started.push_back(std::move(task));
                         return true;
                       }};

  // Preset 2 followed by preset 1 must leave different text in 题标编辑框, which shows that each preset
  // writes the field before PerformClick returns.
  PerformClick(ClickAction::kStylePreset2, context);
  const Text labels_after_preset_2 = fields.GetFieldText(field::题标编辑框);
  PerformClick(ClickAction::kStylePreset1, context);
  EXPECT_NE(fields.GetFieldText(field::题标编辑框), labels_after_preset_2);
  EXPECT_TRUE(started.empty());

  PerformClick(ClickAction::kMark, context);
  PerformClick(ClickAction::kRemoveDuplicates, context);
  PerformClick(ClickAction::kExtractDuplicates, context);
  // kMark, kRemoveDuplicates and kExtractDuplicates each stored one task, in click order.
  ASSERT_EQ(started.size(), 3u);
  EXPECT_TRUE(desktop.prompts().empty()) << "no dialog before the task runs";

  // The duplicate tool's task shows its dialog when it runs (cancelled here).
  started[1]();
  ASSERT_EQ(desktop.prompts().size(), 1u);
  EXPECT_EQ(desktop.prompts()[0], "需删除文中重复文本文件"_gbk);
}

// A launcher's second click while its task runs opens no second dialog; the
// status says why until the task ends.
TEST_F(PerformClickTest, ASecondClickWhileItsTaskRunsStartsNothingAndSaysWhy) {
  // A one-line bank is installed here and cleared with nullptr at the end, so later tests start
  // without a bank.
  ReplaceBank(std::make_shared<const BankSnapshot>("q//a//b//c//d\r\n"));
  InMemoryFields fields;
  testing::FakeDesktop desktop;
  UnusedHost host;
  Progress progress(fields);
  std::vector<std::function<void()>> started;
  ClickContext context{fields, desktop, host, progress, [&](std::function<void()> task) {
                         started.push_back(std::move(task));
                         return true;
                       }};
  // This is the status that must come back once the marking task ends.
  fields.SetFieldText(field::提示编辑框, "可生成习题"_gbk);

  PerformClick(ClickAction::kMark, context);
  // The second kMark click comes while the first task is still stored and unrun.
  PerformClick(ClickAction::kMark, context);
  EXPECT_EQ(started.size(), 1u);
  EXPECT_EQ(fields.GetFieldText(field::提示编辑框), "批阅尚未结束"_gbk);
  // The busy check is made per button, so a different launcher still starts its task.
  PerformClick(ClickAction::kRemoveDuplicates, context);  // another button
  EXPECT_EQ(started.size(), 2u);

  // While work shows its progress, the note gives way to what was before.
  progress.Begin("正在处理…"_gbk);
  // A repeat click while progress is shown still starts nothing, and it leaves its own note in the
  // field.
  PerformClick(ClickAction::kRemoveDuplicates, context);
  EXPECT_EQ(started.size(), 2u);
  EXPECT_EQ(fields.GetFieldText(field::提示编辑框), "处理尚未结束"_gbk);
  // End brings back the text that was in the field before Begin, not the note written in between.
  progress.End();
  EXPECT_EQ(fields.GetFieldText(field::提示编辑框), "批阅尚未结束"_gbk);

  // The marking ends (its dialog cancelled): the status from before comes
  // back and the button starts its task again.
  started[0]();
  EXPECT_EQ(fields.GetFieldText(field::提示编辑框), "可生成习题"_gbk);
  PerformClick(ClickAction::kMark, context);
  EXPECT_EQ(started.size(), 3u);
  // These two tasks are still pending, so they are run here and no task is left unrun before the
  // bank is cleared.
  started[1]();
  started[2]();
  ReplaceBank(nullptr);
}

// Generation runs as a task with the settings and the folder of its click;
// a second click meanwhile starts nothing and says why.
TEST_F(PerformClickTest, GenerationWorksWithWhatTheClickSaw) {
  // A two-line bank in GBK; XITI_NO_RECORDS is unset again before the bank is cleared.
  ReplaceBank(std::make_shared<const BankSnapshot>("q//a//b//c//d\r\nr//a//b//c//d\r\n"_gbk));
  testing::SetVariable("XITI_NO_RECORDS", "1");
  InMemoryFields fields;
  testing::FakeDesktop desktop;
  UnusedHost host;
  Progress progress(fields);
  std::vector<std::function<void()>> started;
  ClickContext context{fields, desktop, host, progress, [&](std::function<void()> task) {
                         started.push_back(std::move(task));
                         return true;
                       }};
  fields.SetFieldText(field::提示编辑框, "可生成习题"_gbk);
  // 生成数编辑框 holds 2 at the time of the click; the files written later show that this value is the
  // one used.
  fields.SetFieldText(field::生成数编辑框, "2");
  fields.SetFieldText(field::抽提数编辑框, "2");

  PerformClick(ClickAction::kGenerate, context);
  ASSERT_EQ(started.size(), 1u);
  // The click only captures its settings; no file exists until the task runs.
  EXPECT_TRUE(ListFolder().empty()) << "nothing written before the task runs";
  PerformClick(ClickAction::kGenerate, context);
  EXPECT_EQ(started.size(), 1u);
  EXPECT_EQ(fields.GetFieldText(field::提示编辑框), "生成尚未结束"_gbk);
  // Changed after the click: not this run's.
  fields.SetFieldText(field::生成数编辑框, "5");
  const Text folder = CurrentDirectory();
  const std::filesystem::path here = std::filesystem::current_path();
  ASSERT_TRUE(std::filesystem::create_directory(here / "elsewhere"));
  std::filesystem::current_path(here / "elsewhere");

  // Sheet 2 exists and sheet 3 does not, so the count of 2 from the click was used, not 5; the
  // files land in the old folder and elsewhere stays empty.
  started[0]();
  EXPECT_EQ(fields.GetFieldText(field::提示编辑框), "生成完毕2"_gbk);
  EXPECT_TRUE(FileExists(Concat(folder, SheetFileName(2))));
  EXPECT_FALSE(FileExists(Concat(folder, SheetFileName(3))));
  EXPECT_TRUE(std::filesystem::is_empty(here / "elsewhere"));
  // The working folder is restored before the next click and before the fixture ends.
  std::filesystem::current_path(here);
  PerformClick(ClickAction::kGenerate, context);
  EXPECT_EQ(started.size(), 2u) << "the button is free again";
  testing::SetVariable("XITI_NO_RECORDS", nullptr);
  ReplaceBank(nullptr);
}

}  // namespace
}  // namespace xiti
