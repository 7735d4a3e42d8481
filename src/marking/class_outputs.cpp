// SPDX-License-Identifier: Apache-2.0
#include "marking/class_outputs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "marking/sheet_flags.h"
#include "toolkit/codec.h"
#include "toolkit/csv.h"
#include "toolkit/encoding.h"
#include "toolkit/html.h"

namespace xiti {
namespace {

// GBK to UTF-8, without a conversion for the usual all-ASCII answer codes.
std::string Utf8Of(std::string_view gbk) {
  // A byte of 0x80 or above marks a multibyte GBK character; text without one is plain ASCII,
  // whose bytes are the same in UTF-8, so it is returned unconverted.
  for (const char c : gbk) {
    if (static_cast<unsigned char>(c) >= 0x80) return GbkToUtf8(gbk);
  }
  return std::string(gbk);
}

// value with a fixed number of decimals; never "-0.0000".
std::string Fixed(double value, int decimals) {
  char buffer[64];
  // "%.*f" takes the number of decimals as an argument, so one buffer serves every precision the
  // callers ask for.
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  std::string text = buffer;
  // A small negative value rounds to a signed zero: Fixed(-0.00001, 4) gives "-0.0000", in which
  // only '-', '0' and '.' occur, so the sign is dropped to give "0.0000"; "-0.0001" holds a '1'
  // and keeps its sign.
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

// When there is no value the caller's missing text is returned; the report passes "-" and the CSV
// files pass "".
std::string Fixed(const std::optional<double>& value, int decimals, const std::string& missing) {
  return value ? Fixed(*value, decimals) : missing;
}

// A score in percent to one decimal, without a trailing ".0".
std::string Percent(double value) {
  // 87.5 stays "87.5", while 90.0 becomes "90.0" and then "90"; the size check keeps a text
  // shorter than three characters from being cut.
  std::string text = Fixed(value, 1);
  if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
  return text;
}

// These words fill the result column of the responses CSV; any value outside the listed kinds
// gives an empty cell.
const char* KindWord(AnswerKind kind) {
  switch (kind) {
    case AnswerKind::kRight:
      return "right";
    case AnswerKind::kWrong:
      return "wrong";
    case AnswerKind::kBlank:
      return "blank";
    case AnswerKind::kInvalid:
      return "invalid";
    case AnswerKind::kChanged:
      return "changed";
  }
  return "";
}

// The summary's columns before the points of each question.
constexpr const char* kSummaryColumns[] = {"文件/姓名", "代码", "答对", "答错",   "未答", "无效",
                                           "未计分",    "得分", "满分", "得分 %", "标记", "原因"};
// How summaries and item statistics of earlier versions began.
constexpr std::string_view kEarlierSummaryStart = "文件 file,记录 record,答对 right,答错 wrong";
constexpr std::string_view kEarlierItemStatsStart =
    "行号 bank line,题目 question,标记 flags,作答 asked,答对 right";

// Points to at most two decimals, without trailing zeros.
std::string Points(double value) {
  // Trailing zeros come off, then the dot, and the loop stops there: 0.5 gives "0.50" then "0.5",
  // while 10 gives "10.00" then "10", because the break keeps the integer's own zeros.
  std::string text = Fixed(value, 2);
  while (text.find('.') != std::string::npos && (text.back() == '0' || text.back() == '.')) {
    const bool dot = text.back() == '.';
    text.pop_back();
    if (dot) break;
  }
  return text;
}

// Items in the order of the item table: flagged first, then by bank line.
std::vector<const ItemFigures*> TableOrder(const ClassAnalysis& analysis) {
  // stable_sort keeps the items' given order within the flagged and within the unflagged, so
  // bank-line order holds only as far as analysis.items is already in that order.
  std::vector<const ItemFigures*> order;
  for (const ItemFigures& item : analysis.items) order.push_back(&item);
  std::stable_sort(order.begin(), order.end(), [](const ItemFigures* a, const ItemFigures* b) {
    // Comparing the flags as booleans with > puts every flagged item before every unflagged one.
    return (a->flags != 0) > (b->flags != 0);
  });
  return order;
}

// The item statistics get one option column for each option of the item with the most options;
// items with fewer options leave the remaining cells empty.
size_t LargestOptionCount(const ClassAnalysis& analysis) {
  size_t largest = 0;
  for (const ItemFigures& item : analysis.items) largest = std::max(largest, item.options.size());
  return largest;
}

// The report carries its own style sheet so the single file needs nothing beside it; when printed,
// rows, option tables and the histogram are kept from splitting across pages and the shaded
// backgrounds are printed too.
constexpr const char* kStyle = R"(
body { font-family: "Noto Sans CJK SC", "Source Han Sans SC", "WenQuanYi Micro Hei",
  "Microsoft YaHei", "PingFang SC", "Hiragino Sans GB", "SimHei", sans-serif;
  margin: 24px auto; max-width: 1200px; color: #222; padding: 0 16px; }
h1 { font-size: 26px; margin-bottom: 4px; }
h2 { font-size: 20px; border-bottom: 2px solid #4a78b8; padding-bottom: 4px; margin-top: 32px; }
h3 { font-size: 15px; margin: 18px 0 6px; }
table { border-collapse: collapse; font-size: 13px; }
th, td { border: 1px solid #c8ced8; padding: 4px 8px; text-align: right; vertical-align: top; }
th { background: #eef2f8; font-weight: 600; white-space: nowrap; }
td.text, th.text { text-align: left; }
td.question { min-width: 12em; max-width: 24em; text-align: left; }
td.choices { min-width: 12em; text-align: left; }
tr.flagged td { background: #fff4e5; }
tr.unmarked td { background: #f4f4f4; color: #555; }
td.flags { color: #b3261e; text-align: left; min-width: 10em; max-width: 22em; }
th.sort { cursor: pointer; }
th.sort::after { content: " ⇅"; color: #8a96a8; }
.warning { background: #fff4e5; border-left: 4px solid #e08a00; padding: 8px 12px; }
.figures td:first-child { text-align: left; }
.options { width: 100%; max-width: 760px; }
.options td { border: none; padding: 2px 6px; white-space: nowrap; }
.options td.label { width: 180px; text-align: left; white-space: normal; }
.options td.bar { width: 360px; }
.bar div { height: 14px; background: #7d9fcf; border-radius: 2px; }
.bar div.right { background: #3b9b5b; }
.bar div.none { background: #b0b0b0; }
.muted { color: #666; font-size: 13px; }
dl.notes dt { font-weight: 600; margin-top: 8px; }
dl.notes dd { margin: 2px 0 0 1.5em; font-size: 14px; }
@page { size: A4; margin: 14mm 12mm; }
@media print {
  body { margin: 0; max-width: none; padding: 0; font-size: 10pt; }
  table { font-size: 8.5pt; }
  th, td { padding: 2px 4px; }
  th.sort::after { content: ""; }
  thead { display: table-header-group; }
  tr, .options, svg { break-inside: avoid; page-break-inside: avoid; }
  h2, h3, dl.notes dt { break-after: avoid; page-break-after: avoid; }
  dl.notes dd { break-inside: avoid; page-break-inside: avoid; }
  tr.flagged td, .warning, .bar div { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
}
)";

// Sorts a table by a column when its heading is clicked: numbers by the
// cells' data-v, highest first on the first click; rows without a value
// stay at the end; equal values keep the order the sheets were marked in.
constexpr const char* kSortScript = R"(
document.querySelectorAll("th.sort").forEach(function (th) {
  th.addEventListener("click", function () {
    var body = th.closest("table").tBodies[0];
    var col = th.cellIndex;
    var down = th.getAttribute("data-dir") !== "down";
    th.setAttribute("data-dir", down ? "down" : "up");
    var rows = Array.prototype.slice.call(body.rows);
    function key(row) {
      var cell = row.cells[col];
      var v = cell ? cell.getAttribute("data-v") : null;
      return v === null || v === "" ? null : v;
    }
    rows.sort(function (a, b) {
      var x = key(a), y = key(b);
      if (x === null || y === null) {
        if (x !== y) return x === null ? 1 : -1;
      } else {
        var c = th.classList.contains("name") ? x.localeCompare(y, "zh") : Number(x) - Number(y);
        if (c !== 0) return down ? -c : c;
      }
      return Number(a.getAttribute("data-i")) - Number(b.getAttribute("data-i"));
    });
    rows.forEach(function (row) { body.appendChild(row); });
  });
});
)";

void HtmlTestFigures(std::string& out, const TestFigures& test) {
  // The points scale shows scores as points and adds the question count; on the percent scale each
  // pupil is scored against their own counted questions, so no single count is shown.
  const bool points = test.scale == ScoreScale::kPoints;
  const std::string unit = points ? "分" : "%";
  out += "<h2>测试指标</h2>\n";
  if (test.few_pupils) {
    out += "<p class=\"warning\">学生少于 " + std::to_string(kFewPupils) +
           " 人,以下数字只能粗略参考。</p>\n";
  }
  out += "<table class=\"figures\">\n";
  // Each figure is a row of name, value and note; the value cell carries an id, and only the notes
  // taken from reliability gap texts go through HtmlEscaped.
  auto row = [&out](const std::string& id, const std::string& name, const std::string& value,
                    const std::string& note) {
    out += "<tr><td>" + name + "</td><td id=\"" + id + "\">" + value +
           "</td><td class=\"text muted\">" + note + "</td></tr>\n";
  };
  row("pupils", "学生人数", std::to_string(test.pupils), "计入全班统计的习题");
  if (points) row("questions", "题数", std::to_string(test.questions), "计分的题目");
  const std::string scale_note =
      points ? "总分 (每题 1 分)" : "得分 (占本人计分题目的 %),各份习题题目不同";
  row("mean", "平均分", Fixed(test.mean, 2, "-"), scale_note);
  row("median", "中位数", Fixed(test.median, 2, "-"), scale_note);
  row("sd", "标准差", Fixed(test.sd, 2, "-"), scale_note);
  row("kr20", "KR-20 信度", Fixed(test.kr20, 4, "-"), HtmlEscaped(ReliabilityGapChinese(test.gap)));
  // With a split-half value the note gives the method and how many pupils it rested on; without
  // one it gives the reason it is missing.
  row("split-half", "分半信度", Fixed(test.split_half, 4, "-"),
      test.split_half ? "每人本人的题目随机分成两半,1000 次的平均相关,经 Spearman-Brown 校正 (" +
                            std::to_string(test.split_half_pupils) + " 人)"
                      : HtmlEscaped(ReliabilityGapChinese(test.split_half_gap)));
  // The error ratio and the measurement error take their reliability from KR-20 or from the
  // split-half figure; the note names which, and stays empty when neither was available.
  const char* source = test.sem_from == ReliabilitySource::kKr20        ? "由 KR-20 得出"
                       : test.sem_from == ReliabilitySource::kSplitHalf ? "由分半信度得出"
                                                                        : "";
  row("error-ratio", "误差比 √(1−信度)", Fixed(test.error_ratio, 4, "-"), source);
  row("sem", "测量标准误", Fixed(test.sem, 2, "-"),
      test.sem ? unit + "," + source + ";真实成绩大约在得分 ±1 个标准误之内 (约 68%)" : "");
  out += "</table>\n";
}

void HtmlHistogram(std::string& out, const ClassAnalysis& analysis) {
  // Ten bins of ten percent (100 % joins the last), and a bin of its own for
  // scores below 0 (a penalty) when there are any.
  int32_t bins[10] = {};
  int32_t below = 0;
  for (const PupilScore& s : analysis.scores) {
    // Pupils without a percent fall into no bin at all.
    if (!s.percent) continue;
    if (*s.percent < 0) {
      ++below;
      continue;
    }
    // A score's tens digit picks its bin: 47.5 gives floor(4.75) = 4, the 40–50 bin, while 100
    // gives 10, which min brings down to 9 so that 100 % joins 90–100.
    ++bins[std::min(static_cast<int>(std::floor(*s.percent / 10)), 9)];
  }
  struct Bin {
    std::string range;
    int32_t count;
  };
  std::vector<Bin> shown;
  // The bin for negative scores goes first, so it is drawn leftmost and is the only bar coloured
  // red.
  if (below > 0) shown.push_back({"&lt;0", below});
  for (int i = 0; i < 10; ++i) {
    shown.push_back({std::to_string(i * 10) + "–" + std::to_string(i * 10 + 10), bins[i]});
  }
  // Starting at 1 keeps the scale finite when every bin is empty; all bars then have zero height.
  int32_t tallest = 1;
  for (const Bin& b : shown) tallest = std::max(tallest, b.count);
  const int width = 640, height = 260, left = 40, bottom = 40, top = 20;
  // With ten bins each is (640 − 40 − 10) / 10 = 59 px wide; with the extra negative bin, 590 / 11
  // is about 53.6 px.
  const double bar_width = (width - left - 10) / static_cast<double>(shown.size());
  // The tallest bin fills the 200 px between the top margin and the axis: with 8 pupils in it,
  // each pupil is 25 px.
  const double scale = (height - bottom - top) / static_cast<double>(tallest);
  out += "<h2>成绩分布</h2>\n";
  out += "<svg id=\"histogram\" width=\"" + std::to_string(width) + "\" height=\"" +
         std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
         std::to_string(height) + "\" role=\"img\" aria-label=\"成绩分布\" font-size=\"12\">\n";
  const int axis_y = height - bottom;
  out += "<line x1=\"" + std::to_string(left) + "\" y1=\"" + std::to_string(axis_y) + "\" x2=\"" +
         std::to_string(width - 10) + "\" y2=\"" + std::to_string(axis_y) +
         "\" stroke=\"#444\"/>\n";
  for (size_t i = 0; i < shown.size(); ++i) {
    const Bin& b = shown[i];
    const double x = left + static_cast<double>(i) * bar_width;
    const double h = b.count * scale;
    const bool negative = below > 0 && i == 0;
    // SVG y grows downwards, so a bar starts h above the axis; the 3 px inset on each side leaves
    // gaps between bars.
    out += "<rect class=\"bin\" x=\"" + Fixed(x + 3, 1) + "\" y=\"" + Fixed(axis_y - h, 1) +
           "\" width=\"" + Fixed(bar_width - 6, 1) + "\" height=\"" + Fixed(h, 1) + "\" fill=\"" +
           (negative ? "#b3261e" : "#4a78b8") + "\"><title>" + b.range +
           "%: " + std::to_string(b.count) + " 人</title></rect>\n";
    // A count is written above a bar only when the bin holds someone.
    if (b.count > 0) {
      out += "<text x=\"" + Fixed(x + bar_width / 2, 1) + "\" y=\"" + Fixed(axis_y - h - 4, 1) +
             "\" text-anchor=\"middle\">" + std::to_string(b.count) + "</text>\n";
    }
    out += "<text x=\"" + Fixed(x + bar_width / 2, 1) + "\" y=\"" + std::to_string(axis_y + 16) +
           "\" text-anchor=\"middle\" fill=\"#444\">" + b.range + "</text>\n";
  }
  out += "<text x=\"" + std::to_string(left + (width - left) / 2) + "\" y=\"" +
         std::to_string(height - 6) + "\" text-anchor=\"middle\" fill=\"#444\">得分 (%)</text>\n";
  out += "<text x=\"12\" y=\"" + std::to_string(top + 10) + "\" fill=\"#444\">人数</text>\n";
  out += "</svg>\n";
}

// A cell that sorts by value (see kSortScript).
std::string SortCell(const std::string& shown, const std::string& value) {
  // Only the sort value is escaped here; the shown text is inserted as the caller gives it, and
  // the callers pass formatted numbers.
  return "<td data-v=\"" + HtmlEscaped(value) + "\">" + shown + "</td>";
}

void HtmlPupilTable(std::string& out, const ClassResults& results, double penalty) {
  out += "<h2>学生成绩</h2>\n";
  out +=
      "<p class=\"muted\">按批阅的顺序列出;点击“学生”“得分”或“得分 %”一列的列名可排序。"
      "得分 = 答对题数";
  if (penalty != 0) out += " − " + Points(penalty) + " × 答错题数";
  out +=
      ",满分 = 计分的题数 (不含作废和题库中已改动的题目)。未能批阅的习题也列在这里,并写明原因。"
      "</p>\n";
  out +=
      "<table id=\"pupils\" class=\"sortable\">\n<thead><tr><th class=\"text sort name\">学生</th>"
      "<th class=\"text\">代码</th><th>答对</th><th>答错</th><th>未答</th><th>无效</th>"
      "<th class=\"sort\">得分</th><th>满分</th><th class=\"sort\">得分 %</th>"
      "<th class=\"text\">标记 / 原因</th></tr></thead>\n<tbody>\n";
  int32_t index = 0;
  for (const PupilResult& p : results.pupils) {
    const std::string flags = FlagsText(p.flags, Language::kChinese);
    const std::string name = HtmlEscaped(p.sheet);
    // A pupil who could not be judged is greyed, which takes precedence over the flagged shading.
    const std::string row_class = !p.judged                        ? " class=\"unmarked\""
                                  : !p.flags.empty() || !p.counted ? " class=\"flagged\""
                                                                   : "";
    // data-i keeps the marking order that the sort script falls back to for equal values; the name
    // cell's data-v lets the name column sort through localeCompare.
    out += "<tr data-i=\"" + std::to_string(index++) + "\"" + row_class + ">" +
           "<td class=\"text\" data-v=\"" + name + "\">" + name + "</td><td class=\"text\">" +
           HtmlEscaped(p.sheet_code) + "</td>";
    // Seven empty cells fill 答对 through 得分 %, so the reason lands under the last heading, giving
    // ten cells like every other row.
    if (!p.judged) {
      std::string why = HtmlEscaped(p.problem.empty() ? "未批阅" : p.problem);
      if (!flags.empty()) why += "；" + HtmlEscaped(flags);
      out +=
          "<td></td><td></td><td></td><td></td><td></td><td></td><td></td>"
          "<td class=\"flags\">" +
          why + "</td></tr>\n";
      continue;
    }
    // With penalty 0.25, a pupil with 8 right and 2 wrong has 8 − 0.25 × 2 = 7.5 points, shown as
    // "7.5" and sorted by "7.500000".
    const PupilTally t = TallyOf(p, penalty);
    const double points = t.right - penalty * t.wrong;
    std::string notes = HtmlEscaped(flags);
    // The note that the pupil is left out of the class figures follows any flags, joined by "；".
    if (!p.counted) notes += std::string(notes.empty() ? "" : "；") + "不计入全班统计";
    out += "<td>" + std::to_string(t.right) + "</td><td>" + std::to_string(t.wrong) + "</td><td>" +
           std::to_string(t.blank) + "</td><td>" + std::to_string(t.invalid) + "</td>" +
           SortCell(Points(points), Fixed(points, 6)) + "<td>" + std::to_string(t.counted) +
           "</td>" + (t.counted > 0 ? SortCell(Percent(t.score), Fixed(t.score, 6)) : "<td></td>") +
           "<td class=\"flags\">" + notes + "</td></tr>\n";
  }
  out += "</tbody>\n</table>\n";
}

// How many chose each option, named by its text: "“北京”(正确) 5、“上海” 3".
std::string ChoiceCounts(const ItemFigures& item) {
  // Options follow the bank's order, and the first is the right answer, so only option 1 is marked
  // (正确).
  std::string text;
  for (size_t o = 0; o < item.options.size(); ++o) {
    if (!text.empty()) text += "、";
    text += HtmlEscaped(OptionName(item, static_cast<int32_t>(o + 1))) + (o == 0 ? "(正确)" : "") +
            " " + std::to_string(item.options[o].chosen);
  }
  return text;
}

void HtmlItemTable(std::string& out, const ClassAnalysis& analysis) {
  out += "<h2>题目分析</h2>\n";
  out +=
      "<p class=\"muted\">有标记的题目排在前面,其余按题库行号。出题 = 习题中有这道题的学生人数;"
      "各项指标的定义和标记的含义见文末的“说明”。</p>\n";
  out +=
      "<table id=\"items\">\n<thead><tr><th>行号</th><th class=\"text\">题目</th>"
      "<th class=\"text\">标记</th><th>出题</th><th>答对</th><th>答错</th><th>未答</th>"
      "<th>无效</th><th>难度</th><th>难度标准差</th><th>区分度</th><th>区分效率</th>"
      "<th>上下组指数</th><th class=\"text\">各选项人数</th></tr></thead>\n<tbody>\n";
  // The table follows TableOrder, the same order as the item statistics CSV.
  for (const ItemFigures* item : TableOrder(analysis)) {
    out += item->flags ? "<tr class=\"flagged\">" : "<tr>";
    // Question text is GBK, so it is converted to UTF-8 before escaping; missing figures are shown
    // as "-".
    out += "<td>" + std::to_string(item->bank_line) + "</td><td class=\"question\">" +
           HtmlEscaped(Utf8Of(item->question)) + "</td><td class=\"flags\">" +
           HtmlEscaped(ItemFlagChinese(*item)) + "</td><td>" + std::to_string(item->asked) +
           "</td><td>" + std::to_string(item->right) + "</td><td>" + std::to_string(item->wrong) +
           "</td><td>" + std::to_string(item->blank) + "</td><td>" + std::to_string(item->invalid) +
           "</td><td>" + Fixed(item->facility, 4, "-") + "</td><td>" +
           Fixed(item->facility_sd, 4, "-") + "</td><td>" +
           Fixed(item->discrimination_index, 2, "-") + "</td><td>" +
           Fixed(item->discriminative_efficiency, 2, "-") + "</td><td>" +
           Fixed(item->upper_lower_index, 4, "-") + "</td><td class=\"choices\">" +
           ChoiceCounts(*item) + "</td></tr>\n";
  }
  out += "</tbody>\n</table>\n";
}

void HtmlOptionBar(std::string& out, const std::string& label, int32_t count, double percent,
                   const std::string& bar_class, const std::string& note) {
  // The bar's width is clamped to 0–100 % so it never overflows its cell, while the percentage
  // printed beside it is left unclamped.
  out += "<tr><td class=\"label\">" + label + "</td><td class=\"bar\"><div class=\"" + bar_class +
         "\" style=\"width:" + Fixed(std::clamp(percent, 0.0, 100.0), 1) + "%\"></div></td><td>" +
         std::to_string(count) + " 人</td><td>" + Fixed(percent, 1) +
         "%</td><td class=\"text muted\">" + note + "</td></tr>\n";
}

void HtmlOptionCharts(std::string& out, const ClassAnalysis& analysis) {
  out += "<h2>选项分布</h2>\n";
  out +=
      "<p class=\"muted\">选项按题库中的顺序,第一项是正确答案 (绿色);"
      "百分比以出题人数为基数,后附选择者的平均得分。</p>\n";
  // The charts follow analysis.items in its own order, not the flagged-first order of the table.
  for (const ItemFigures& item : analysis.items) {
    out += "<h3>[" + std::to_string(item.bank_line) + "] " + HtmlEscaped(Utf8Of(item.question)) +
           "</h3>\n<table class=\"options\">\n";
    // Using 1 when nobody was asked keeps the blank and invalid percentages from dividing by zero;
    // both counts are then zero and so are their bars.
    const double asked = item.asked > 0 ? item.asked : 1;
    for (size_t o = 0; o < item.options.size(); ++o) {
      const OptionFigures& option = item.options[o];
      // The choosers' mean score is shown only when it exists.
      const std::string note = option.mean_score_of_choosers
                                   ? "平均得分 " + Fixed(*option.mean_score_of_choosers, 2) + "%"
                                   : "";
      HtmlOptionBar(
          out,
          HtmlEscaped(OptionName(item, static_cast<int32_t>(o + 1))) + (o == 0 ? " (正确)" : ""),
          option.chosen, option.percent_of_asked, o == 0 ? "right" : "", note);
    }
    // Blank and invalid answers get grey bars of their own, as percentages of the pupils asked.
    HtmlOptionBar(out, "未答", item.blank, 100.0 * item.blank / asked, "none", "");
    HtmlOptionBar(out, "无效", item.invalid, 100.0 * item.invalid / asked, "none", "");
    out += "</table>\n";
  }
}

// What every flag and figure means, and what to do about it, said once.
void HtmlNotes(std::string& out) {
  out += "<h2 id=\"notes\">说明</h2>\n<h3>题目的标记</h3>\n<dl class=\"notes\">\n";
  const char* const kItemNotes[][2] = {
      {"请检查答案",
       "区分度为负 (会做的学生反而答错),或者某个错误选项至少有 3 人、且至少占出题人数的 10% "
       "选择,而这些学生在其余题目上的平均得分比选正确项的学生高 10 分 (百分制) 以上。"
       "请核对题库中这道题的答案:多半是答案写错了 (题库中第一个选项才是正确答案)。"
       "改正题库后重新批阅 (命令行加 --again,窗口中答“是”重新批阅);也可以用 --void 作废这道题。"},
      {"区分度低",
       "区分度在 0 到 20 之间:这道题几乎分不出学得好和学得差的学生。"
       "检查题目是否含糊、是否有两个说得通的选项。"},
      {"太难", "难度 (答对比例) 低于 0.20。检查题目和答案,或者在课上再讲一遍。"},
      {"太易", "难度高于 0.80。几乎人人会做,下次可以换一道更有区分的题。"},
      {"选择者得分高于正确项",
       "选这个错误选项的学生,全卷平均得分高于选正确项的学生。看看这个选项是否也说得通。"},
      {"无人选择", "没有人选这个错误选项:它起不到干扰作用,可以换一个更像样的错误选项。"},
      {"作废", "用 --void 作废的题目:不计入任何学生的得分,但仍然给出各项指标。"},
  };
  // Each note becomes a term and its description in the definition list.
  for (const auto& note : kItemNotes) {
    out += std::string("<dt>") + note[0] + "</dt><dd>" + note[1] + "</dd>\n";
  }
  out += "</dl>\n<h3>学生的标记</h3>\n<dl class=\"notes\">\n";
  // Each flag by the words the class files and windows give it.
  const std::pair<SheetFlag, const char*> kSheetNotes[] = {
      {SheetFlag::kAltered,
       "习题与生成记录对不上 (题目被删改、调换或添加):按习题本身的选项批阅。请看原件。"},
      {SheetFlag::kEditedQuestion,
       "学生改动了这些题目的文字:按出题记录在原来的位置评判 (该处填的答案对照记录的正确项),"
       "照常计分,不因改题而少算。请看原件。"},
      {SheetFlag::kUnrecorded,
       "用同一题库但不带记录生成的习题 (或记录已删除):按习题本身的选项批阅。"},
      {SheetFlag::kCopy,
       "两份习题或两行答案用的是同一份生成的习题:只有第一份计入全班统计。请核实是否抄袭。"},
      {SheetFlag::kOtherRun, "这份习题来自与全班大多数不同的一批生成:可能是旧习题。"},
      {SheetFlag::kForgedReport, "文件开头写着像本程序的批阅结果,但不是本程序写的:已照常批阅。"},
      {SheetFlag::kNamedAsMarked, "文件名以“已批阅”开头,却不是本程序批阅的。"},
      {SheetFlag::kCodeRepeated, "输入的答案中,这一行的代码前面已经出现过:这一行不计分。"},
  };
  for (const auto& [flag, note] : kSheetNotes) {
    // The flag's label comes from FlagText with an empty detail, so the notes use the same words
    // as the tables above.
    out += "<dt>" + FlagText({flag, std::string()}, Language::kChinese) + "</dt><dd>" + note +
           "</dd>\n";
  }
  out += "</dl>\n<h3>指标的定义</h3>\n<dl class=\"notes\">\n";
  const char* const kFigureNotes[][2] = {
      {"难度",
       "答对人数 ÷ 出题人数。扣分 (--penalty) 不影响难度:答错就是没答对;未答和无效也算没答对。"},
      {"区分度",
       "100 × 本题得分与其余题目总分的相关系数。本题得分:答对 1,答错减去扣分,其他 0。"
       "各份习题题目不同时,其余题目按本人其余题目的得分 % 计。作废的题目 (--void) 仍然计算:"
       "本题按不作废时的得分,与学生的计分总分相比。全班总分都相同时区分度无从谈起,显示为 -。"},
      {"区分效率", "区分度的协方差占两列各自排序后所能达到的最大协方差的百分比。"},
      {"上下组指数",
       "得分最高的 27% 学生的答对比例减去得分最低的 27% 学生的答对比例。两组各占正好 27% 的名额;"
       "在分界处同分的学生平分剩下的名额 (每人按一个分数计入),因此结果与习题的顺序无关。"
       "总分按精确分数比较 (扣分时也是),同分就是同分。"},
      {"KR-20",
       "k/(k−1) × (1 − 各题方差之和 ÷ 总分方差),k 为计分的题数;只在每个学生的题目都相同时给出。"},
      {"分半信度",
       "把每个学生本人的计分题目随机分成两半 (⌊n/2⌋ 和 ⌈n/2⌉ 道),每半按答对的 % 计分,"
       "求两半得分在全班的相关系数;取 1000 次随机分半的平均值,再用 Spearman-Brown 公式 2r/(1+r) "
       "推到整份习题。随机数来自固定的种子,同一个班每次、在每台电脑上结果都一样。"
       "局限:每人的题目不同,两半的难度也不同,估计偏保守;题目少 (每半只有几道) 或学生少时很粗略;"
       "不给出估计本身的标准误。每个学生题目都相同时,它与 KR-20 并列,测量标准误仍由 KR-20 得出。"},
      {"测量标准误", "标准差 × √(1 − 信度):一个学生的得分大约有多大的偶然误差。"},
  };
  for (const auto& note : kFigureNotes) {
    out += std::string("<dt>") + note[0] + "</dt><dd>" + note[1] + "</dd>\n";
  }
  out += "</dl>\n";
}

}  // namespace

std::string ClassSummaryCsv(const ClassResults& results, const ScoringSettings& scoring) {
  // Counting is by the highest printed number, so a sheet whose numbers skip one still lines up
  // its columns by number.
  int32_t columns = 0;  // the most questions printed on one pupil's sheet
  for (const PupilResult& p : results.pupils) {
    for (const MarkedQuestion& q : p.questions) columns = std::max(columns, q.printed_number);
  }
  CsvTable table;
  std::vector<std::string> header(std::begin(kSummaryColumns), std::end(kSummaryColumns));
  // One column for each printed number from 1 up: sheets of up to 20 questions give 12 + 20 = 32
  // columns.
  for (int32_t n = 1; n <= columns; ++n) header.push_back(std::to_string(n));
  table.AddRow(header);
  // The points a wrong answer scores: a penalty of 0.25 gives "-0.25", and a penalty of zero or
  // less gives "0".
  const std::string wrong_points = scoring.penalty > 0 ? "-" + Points(scoring.penalty) : "0";
  for (const PupilResult& p : results.pupils) {
    std::vector<std::string> row{p.sheet, p.sheet_code};
    const std::string flags = FlagsText(p.flags, Language::kChinese);
    if (!p.judged) {
      // An unjudged row is padded to full width and carries only its name, code, flags (标记, index
      // 10) and reason (原因, index 11).
      row.resize(std::size(kSummaryColumns) + static_cast<size_t>(columns));
      row[10] = flags;
      row[11] = p.problem;
      table.AddRow(row);
      continue;
    }
    const PupilTally t = TallyOf(p, scoring.penalty);
    // The fifth count, 未计分, adds the changed and the voided questions together.
    for (const int32_t n : {t.right, t.wrong, t.blank, t.invalid, t.changed + t.voided}) {
      row.push_back(std::to_string(n));
    }
    // 8 right and 2 wrong with penalty 0.25 gives "7.5".
    row.push_back(Points(t.right - scoring.penalty * t.wrong));
    row.push_back(std::to_string(t.counted));
    // 得分 % stays empty when no question counted.
    row.push_back(t.counted > 0 ? Percent(t.score) : "");
    row.push_back(flags);
    row.push_back(p.counted ? "" : "不计入全班统计");
    row.resize(std::size(kSummaryColumns) + static_cast<size_t>(columns));
    for (const MarkedQuestion& q : p.questions) {
      // Cells for unprinted numbers, voided questions and changed questions stay empty because
      // they are not scored.
      if (q.printed_number < 1 || q.voided || q.kind == AnswerKind::kChanged) continue;
      std::string& cell =
          row[std::size(kSummaryColumns) + static_cast<size_t>(q.printed_number) - 1];
      // A right answer scores 1 and a wrong one the penalty points; blank and invalid answers
      // score 0.
      cell = q.kind == AnswerKind::kRight ? "1" : q.kind == AnswerKind::kWrong ? wrong_points : "0";
    }
    table.AddRow(row);
  }
  // The header row these bytes begin with is also the mark IsOurClassOutput builds from an empty
  // class, so changing the fixed columns changes what counts as a summary of ours.
  return table.Bytes();
}

std::string ClassItemStatsCsv(const ClassAnalysis& analysis) {
  const size_t options = LargestOptionCount(analysis);
  CsvTable table;
  std::vector<std::string> header{"行号 bank line",
                                  "题目 question",
                                  "标记 flags",
                                  "出题 asked",
                                  "答对 right",
                                  "答错 wrong",
                                  "未答 blank",
                                  "无效 invalid",
                                  "已变更 changed",
                                  "难度 facility",
                                  "难度标准差 facility SD",
                                  "区分度 discrimination index",
                                  "区分效率 discriminative efficiency",
                                  "上下组指数 upper-lower index"};
  // Option 1 is labelled as the right one, as the bank's first option is the right answer.
  for (size_t o = 1; o <= options; ++o) {
    header.push_back("选项" + std::to_string(o) + " option " + std::to_string(o) +
                     (o == 1 ? " (正确 right)" : ""));
  }
  table.AddRow(header);
  for (const ItemFigures* item : TableOrder(analysis)) {
    std::vector<std::string> row{std::to_string(item->bank_line),
                                 Utf8Of(item->question),
                                 ItemFlagText(*item),
                                 std::to_string(item->asked),
                                 std::to_string(item->right),
                                 std::to_string(item->wrong),
                                 std::to_string(item->blank),
                                 std::to_string(item->invalid),
                                 std::to_string(item->changed),
                                 Fixed(item->facility, 4, ""),
                                 Fixed(item->facility_sd, 4, ""),
                                 Fixed(item->discrimination_index, 2, ""),
                                 Fixed(item->discriminative_efficiency, 2, ""),
                                 Fixed(item->upper_lower_index, 4, "")};
    for (size_t o = 0; o < options; ++o) {
      row.push_back(o < item->options.size() ? std::to_string(item->options[o].chosen) : "");
    }
    table.AddRow(row);
  }
  return table.Bytes();
}

std::string ClassResponsesCsv(const ClassResponses& responses) {
  // Each bank line's text is converted once; later rows for the same line reuse the first
  // conversion.
  std::map<int32_t, std::string> question_utf8;  // converted once per bank line
  CsvTable table;
  table.AddRow({"学生 pupil", "习题 sheet", "题号 number", "行号 bank line", "题目 question",
                "填写 typed", "选项 option chosen", "结果 result"});
  for (const PupilSheet& sheet : responses.pupils) {
    for (const AskedQuestion& q : sheet.questions) {
      auto it = question_utf8.find(q.bank_line);
      if (it == question_utf8.end()) {
        it = question_utf8.emplace(q.bank_line, Utf8Of(q.question)).first;
      }
      table.AddRow(std::vector<std::string>{
          sheet.sheet_file, sheet.sheet, std::to_string(q.printed_number),
          std::to_string(q.bank_line), it->second, Utf8Of(q.typed),
          q.chosen_option > 0 ? std::to_string(q.chosen_option) : "", KindWord(q.kind)});
    }
  }
  return table.Bytes();
}

std::string ClassReportHtml(const ClassResults& results, const ClassResponses& responses,
                            const ClassAnalysis& analysis) {
  std::string out;
  // This first line is the mark IsOurClassOutput looks for in a report; changing it would make
  // every earlier report count as foreign and be passed over.
  out +=
      "<!DOCTYPE html><!-- xiti class report 习题 班级报告 -->\n<html "
      "lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>班级报告</title>\n<style>";
  out += kStyle;
  out += "</style>\n</head>\n<body>\n<h1>班级报告</h1>\n";
  int32_t with_record = 0;
  for (const PupilSheet& p : responses.pupils) with_record += p.record_found ? 1 : 0;
  // With 30 rows, 28 counted and 25 with records, this reads "共 30 份…其中 28 份计入全班统计、25 份有生成记录".
  out += "<p class=\"muted\">共 " + std::to_string(results.pupils.size()) +
         " 份习题或答案行,其中 " + std::to_string(responses.pupils.size()) + " 份计入全班统计、" +
         std::to_string(with_record) + " 份有生成记录";
  if (!responses.scoring.void_lines.empty()) {
    out += ";作废题目 (题库行号):";
    for (size_t i = 0; i < responses.scoring.void_lines.size(); ++i) {
      out += (i ? "," : "") + std::to_string(responses.scoring.void_lines[i]);
    }
  }
  // The penalty goes through UsablePenalty, and that same value scores the pupil table.
  const double penalty = UsablePenalty(responses.scoring.penalty);
  if (penalty != 0) out += ";每答错一题扣 " + Fixed(penalty, 4) + " 分";
  out += "。</p>\n";
  HtmlTestFigures(out, analysis.test);
  HtmlHistogram(out, analysis);
  HtmlPupilTable(out, results, penalty);
  HtmlItemTable(out, analysis);
  HtmlOptionCharts(out, analysis);
  HtmlNotes(out);
  // The script comes last in the body, so the headings it binds to already exist when it runs.
  out += "<script>";
  out += kSortScript;
  out += "</script>\n</body>\n</html>\n";
  return out;
}

std::string TestFigureLines(const TestFigures& test) {
  // The percent scale adds " (%)" after mean, median and SD; every figure is shown to four
  // decimals, "-" when missing.
  const std::string suffix = test.scale == ScoreScale::kPercent ? " (%)" : "";
  std::string out;
  out += "Pupils: " + std::to_string(test.pupils) + "\n";
  out += "Mean" + suffix + ": " + Fixed(test.mean, 4, "-") + "\n";
  out += "Median" + suffix + ": " + Fixed(test.median, 4, "-") + "\n";
  out += "SD" + suffix + ": " + Fixed(test.sd, 4, "-") + "\n";
  out +=
      "KR-20: " + (test.kr20 ? Fixed(*test.kr20, 4) : "- (" + ReliabilityGapText(test.gap) + ")") +
      "\n";
  out += "Split-half: " +
         (test.split_half ? Fixed(*test.split_half, 4)
                          : "- (" + ReliabilityGapText(test.split_half_gap) + ")") +
         "\n";
  out += "Error ratio: " + Fixed(test.error_ratio, 4, "-") + "\n";
  out += "SEM: " + Fixed(test.sem, 4, "-") + "\n";
  if (test.few_pupils) {
    out += "Warning: fewer than " + std::to_string(kFewPupils) + " pupils; the figures are rough\n";
  }
  return out;
}

std::string ClassBriefLines(const ClassResponses& responses, const ClassAnalysis& analysis) {
  std::string out = "习题份数: " + std::to_string(responses.pupils.size()) + "\n";
  double sum = 0;
  int32_t scored = 0;
  // The mean covers only pupils with a percent: 80, 90 and one without give (80 + 90) / 2 = 85,
  // shown as "85%".
  for (const PupilScore& s : analysis.scores) {
    if (!s.percent) continue;
    sum += *s.percent;
    ++scored;
  }
  out += "平均得分: " + (scored ? Percent(sum / scored) + "%" : std::string("-")) + "\n";
  out += "KR-20: " +
         (analysis.test.kr20 ? Fixed(*analysis.test.kr20, 4)
                             : "- (" + ReliabilityGapChinese(analysis.test.gap) + ")") +
         "\n";
  // The split-half figure is listed only when KR-20 is missing.
  if (!analysis.test.kr20 && analysis.test.split_half) {
    out += "分半信度: " + Fixed(*analysis.test.split_half, 4) + "\n";
  }
  // At most five items are listed, in the order MostMissedItems gives them.
  const std::vector<const ItemFigures*> missed = MostMissedItems(analysis, 5);
  if (!missed.empty()) out += "错得最多的题目:\n";
  for (const ItemFigures* item : missed) {
    out += "  [" + std::to_string(item->bank_line) + "] " + Utf8Of(item->question) + "  答对 " +
           Percent(100 * *item->facility) + "%\n";
  }
  return out;
}

bool IsOurClassOutput(ClassOutput kind, std::string_view head) {
  // The fixed start of each file's first line: the header cells that every
  // class has (an empty class's whole header), or the page's marker.
  std::string mark;
  switch (kind) {
    case ClassOutput::kSummary:
      // An earlier summary's header is accepted with or without kUtf8Bom before it.
      if ((head.starts_with(kUtf8Bom) ? head.substr(kUtf8Bom.size()) : head)
              .starts_with(kEarlierSummaryStart)) {
        return true;
      }
      // An empty class's summary is just the header of the fixed columns, which every class's
      // summary begins with.
      mark = ClassSummaryCsv(ClassResults{}, ScoringSettings{});
      break;
    case ClassOutput::kItemStats:
      if ((head.starts_with(kUtf8Bom) ? head.substr(kUtf8Bom.size()) : head)
              .starts_with(kEarlierItemStatsStart)) {
        return true;
      }
      mark = ClassItemStatsCsv(ClassAnalysis{});
      break;
    case ClassOutput::kResponses:
      mark = ClassResponsesCsv(ClassResponses{});
      break;
    case ClassOutput::kReport:
      mark = "<!DOCTYPE html><!-- xiti class report 习题 班级报告 -->\n";
      break;
  }
  // Dropping the row end leaves only the fixed cells, so a class with question columns still
  // matches.
  if (mark.ends_with("\r\n")) mark.resize(mark.size() - 2);
  if (!head.starts_with(mark)) return false;
  const std::string_view rest = head.substr(mark.size());
  // After the fixed cells must come "," (the question columns) or the row end (an empty class), so
  // a header whose last cell merely begins with 原因 is refused; a report matches on its marker
  // alone.
  return kind == ClassOutput::kReport || rest.starts_with(",") || rest.starts_with("\r\n");
}

}  // namespace xiti
