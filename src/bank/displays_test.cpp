// SPDX-License-Identifier: Apache-2.0
#include "bank/displays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "bank/presets.h"
#include "test_support.h"
#include "toolkit/random.h"
#include "toolkit/shuffled_draw.h"

namespace xiti {
namespace {

// These tests pin the exact text that both displays write under chosen settings. Sample builds
// fresh fields and a fake desktop, applies the settings, fixes the clock and resets the reseed
// offset, so each shuffle repeats. kClosing is the note that ShowRecognisedFormats appends, kept
// in UTF-8 to compare with fields.Utf8.
const std::string kClosing = "\r\n答题格式和题标是对应的,答题格式A对应答题选项A:,或1对应A:...";

struct Settings {
  const char* labels = nullptr;  // UTF-8; nullptr keeps the initial text
  const char* separator = nullptr;
  int preset = 0;
};

// The preset goes first so that explicit labels or a separator override what it set.
void Apply(testing::MemoryFields& fields, const Settings& s) {
  if (s.preset) ApplyStylePreset(fields, s.preset);
  if (s.labels) fields.SetUtf8(field::题标编辑框, s.labels);
  if (s.separator) fields.SetUtf8(field::题库分隔符, s.separator);
}

// The sample for a fixed clock, starting from reseed offset 0.
std::string Sample(const Settings& s, uint32_t clock_ms) {
  testing::MemoryFields fields;
  testing::FakeDesktop desktop(clock_ms);
  Apply(fields, s);
  // The offset is reset before every draw here, so equal clocks give equal orders;
  // EachClickReplacesTheLastSample relies on this.
  SetReseedOffset(0);
  ShowSample(fields, desktop);
  return fields.Utf8(field::样本编辑框);
}

TEST(ShowSample, ExactTexts) {
  struct Case {
    const char* name;
    Settings settings;
    uint32_t clock;
    std::string want;
  };
  // The clock-0 order is 3,2,5,4. With separator "目" the pattern splits into "题", "", "正确答案1",
  // "错误2", "错误3", "错误4", "", so that order shows 正确答案1, an empty piece, 错误3 and 错误2. With an empty
  // separator there is one piece: the whole pattern heads the result and every label is empty.
  const Case cases[] = {
      {"initial settings, clock 0",
       {},
       0,
       "可分割样式:题目//正确答案1//错误2//错误3//错误4//\r\n"
       "分割后结果:题目()\r\n"
       "A:错误2  B:正确答案1  C:错误4  D:错误3  "},
      {"initial settings, clock 1000",
       {},
       1000,
       "可分割样式:题目//正确答案1//错误2//错误3//错误4//\r\n"
       "分割后结果:题目()\r\n"
       "A:错误2  B:错误4  C:正确答案1  D:错误3  "},
      {"no labels",
       {.labels = ""},
       0,
       "可分割样式:题目//\r\n"
       "分割后结果:题目()\r\n"},
      {"separator '/'",
       {.separator = "/"},
       0,
       "可分割样式:题目/正确答案1/错误2/错误3/错误4/\r\n"
       "分割后结果:题目()\r\n"
       "A:错误2  B:正确答案1  C:错误4  D:错误3  "},
      {"empty separator: labels with empty texts",
       {.separator = ""},
       0,
       "可分割样式:题目正确答案1错误2错误3错误4\r\n"
       "分割后结果:题目正确答案1错误2错误3错误4()\r\n"
       "A:  B:  C:  D:  "},
      {"preset 2",
       {.preset = 2},
       0,
       "可分割样式:题目//正确答案1//错误2//错误3//错误4//\r\n"
       "分割后结果:题目{}\r\n"
       "一:错误2  二:正确答案1  三:错误4  四:错误3  "},
      {"Chinese separator inside the pattern's words",
       {.separator = "目"},
       0,
       "可分割样式:题目目正确答案1目错误2目错误3目错误4目\r\n"
       "分割后结果:题()\r\n"
       "A:正确答案1  B:  C:错误3  D:错误2  "},
  };
  for (const Case& c : cases) EXPECT_EQ(Sample(c.settings, c.clock), c.want) << c.name;
}

TEST(ShowSample, FiveLabels) {
  const Settings five{.labels = "A:,B:,C:,D:,E:"};
  FixedClock clock(0);
  SetReseedOffset(0);
  // Rebuilds the expected order with the same draw at clock 0, so the test holds for any
  // five-label order while still checking the texts.
  const IntList order = ShuffledDraw(Sequence(2, 6), true, clock);
  const char* const pieces[] = {"题目", "正确答案1", "错误2", "错误3", "错误4", "错误5"};
  std::string options;
  for (size_t j = 0; j < order.size(); ++j) {
    options += std::string(1, static_cast<char>('A' + j)) + ":" + pieces[order[j] - 1] + "  ";
  }
  EXPECT_EQ(Sample(five, 0),
            "可分割样式:题目//正确答案1//错误2//错误3//错误4//错误5//\r\n"
            "分割后结果:题目()\r\n" +
                options);
  std::vector<int32_t> sorted(order.begin(), order.end());
  std::sort(sorted.begin(), sorted.end());
  // The order must use each answer piece exactly once.
  EXPECT_EQ(sorted, (std::vector<int32_t>{2, 3, 4, 5, 6}));
}

TEST(ShowSample, EachClickReplacesTheLastSample) {
  testing::MemoryFields fields;
  testing::FakeDesktop desktop(0);
  SetReseedOffset(0);
  ShowSample(fields, desktop);
  desktop.clock().Set(1000);
  SetReseedOffset(0);
  ShowSample(fields, desktop);
  // The second call's text must equal a fresh sample at clock 1000, with nothing left over from
  // the first call.
  EXPECT_EQ(fields.Utf8(field::样本编辑框), Sample({}, 1000));
}

TEST(ShowSample, RunsOnABackgroundThread) {
  testing::MemoryFields fields;
  testing::FakeDesktop desktop(0);
  SetReseedOffset(0);
  // Even with the offset reset on the main thread, the draw on another thread must give the
  // clock-0 text.
  std::thread task([&] { ShowSample(fields, desktop); });
  task.join();
  EXPECT_EQ(fields.Utf8(field::样本编辑框),
            "可分割样式:题目//正确答案1//错误2//错误3//错误4//\r\n"
            "分割后结果:题目()\r\n"
            "A:错误2  B:正确答案1  C:错误4  D:错误3  ");
}

TEST(ShowRecognisedFormats, ExactTexts) {
  struct Case {
    const char* name;
    Settings settings;
    std::string want;
  };
  const Case cases[] = {
      {"initial settings",
       {},
       "可识别格式:题目(A,B,C,D)\r\n可识别格式:A:答案1  B:答案2  C:答案3  D:答案4  " + kClosing},
      {"no labels", {.labels = ""}, "可识别格式:题目(A,B,C,D)\r\n可识别格式:" + kClosing},
      {"preset 3",
       {.preset = 3},
       "可识别格式:题目[A,B,C,D]\r\n可识别格式:①:答案1  ②:答案2  ③:答案3  ④:答案4  " + kClosing},
      {"five labels",
       {.labels = "A:,B:,C:,D:,E:"},
       "可识别格式:题目(A,B,C,D)\r\n可识别格式:A:答案1  B:答案2  C:答案3  D:答案4  E:答案5  " +
           kClosing},
  };
  // ShowRecognisedFormats draws nothing, so no clock or offset is set.
  for (const Case& c : cases) {
    testing::MemoryFields fields;
    Apply(fields, c.settings);
    ShowRecognisedFormats(fields);
    EXPECT_EQ(fields.Utf8(field::样本编辑框), c.want) << c.name;
  }
}

}  // namespace
}  // namespace xiti
