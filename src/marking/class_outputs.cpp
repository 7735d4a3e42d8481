// SPDX-License-Identifier: Apache-2.0
#include "marking/class_outputs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "toolkit/codec.h"
#include "toolkit/csv.h"
#include "toolkit/encoding.h"
#include "toolkit/html.h"

namespace xiti {
namespace {

// GBK to UTF-8, without a conversion for the usual all-ASCII answer codes.
std::string Utf8Of(std::string_view gbk) {
  for (const char c : gbk) {
    if (static_cast<unsigned char>(c) >= 0x80) return GbkToUtf8(gbk);
  }
  return std::string(gbk);
}

// value with a fixed number of decimals; never "-0.0000".
std::string Fixed(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  std::string text = buffer;
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

std::string Fixed(const std::optional<double>& value, int decimals, const std::string& missing) {
  return value ? Fixed(*value, decimals) : missing;
}

// A score in percent to one decimal, without a trailing ".0".
std::string Percent(double value) {
  std::string text = Fixed(value, 1);
  if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
  return text;
}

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
// How summaries of earlier versions began.
constexpr std::string_view kEarlierSummaryStart = "文件 file,记录 record,答对 right,答错 wrong";

// Points to at most two decimals, without trailing zeros.
std::string Points(double value) {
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
  std::vector<const ItemFigures*> order;
  for (const ItemFigures& item : analysis.items) order.push_back(&item);
  std::stable_sort(order.begin(), order.end(), [](const ItemFigures* a, const ItemFigures* b) {
    return (a->flags != 0) > (b->flags != 0);
  });
  return order;
}

size_t LargestOptionCount(const ClassAnalysis& analysis) {
  size_t largest = 0;
  for (const ItemFigures& item : analysis.items) largest = std::max(largest, item.options.size());
  return largest;
}

constexpr const char* kStyle = R"(
body { font-family: "Noto Sans CJK SC", "Source Han Sans SC", "WenQuanYi Micro Hei",
  "Microsoft YaHei", "PingFang SC", "Hiragino Sans GB", "SimHei", sans-serif;
  margin: 24px auto; max-width: 1100px; color: #222; padding: 0 16px; }
h1 { font-size: 26px; margin-bottom: 4px; }
h2 { font-size: 20px; border-bottom: 2px solid #4a78b8; padding-bottom: 4px; margin-top: 32px; }
h3 { font-size: 15px; margin: 18px 0 6px; }
table { border-collapse: collapse; font-size: 13px; }
th, td { border: 1px solid #c8ced8; padding: 4px 8px; text-align: right; vertical-align: top; }
th { background: #eef2f8; font-weight: 600; white-space: nowrap; }
td.text, th.text { text-align: left; }
tr.flagged td { background: #fff4e5; }
td.flags { color: #b3261e; text-align: left; max-width: 260px; }
.warning { background: #fff4e5; border-left: 4px solid #e08a00; padding: 8px 12px; }
.figures td:first-child { text-align: left; }
.options { width: 100%; max-width: 760px; }
.options td { border: none; padding: 2px 6px; }
.options td.label { width: 110px; text-align: left; white-space: nowrap; }
.options td.bar { width: 360px; }
.bar div { height: 14px; background: #7d9fcf; border-radius: 2px; }
.bar div.right { background: #3b9b5b; }
.bar div.none { background: #b0b0b0; }
.muted { color: #666; font-size: 13px; }
)";

void HtmlTestFigures(std::string& out, const TestFigures& test) {
  const bool points = test.scale == ScoreScale::kPoints;
  const std::string unit = points ? "分" : "%";
  out += "<h2>测试指标</h2>\n";
  if (test.few_pupils) {
    out += "<p class=\"warning\">学生少于 " + std::to_string(kFewPupils) +
           " 人,以下数字只能粗略参考。</p>\n";
  }
  out += "<table class=\"figures\">\n";
  auto row = [&out](const std::string& id, const std::string& name, const std::string& value,
                    const std::string& note) {
    out += "<tr><td>" + name + "</td><td id=\"" + id + "\">" + value +
           "</td><td class=\"text muted\">" + note + "</td></tr>\n";
  };
  row("pupils", "学生人数", std::to_string(test.pupils), "");
  if (points) row("questions", "题数", std::to_string(test.questions), "计分的题目");
  const std::string scale_note = points ? "总分 (每题 1 分)" : "得分 (%),各份习题题目不同";
  row("mean", "平均分", Fixed(test.mean, 4, "-"), scale_note);
  row("median", "中位数", Fixed(test.median, 4, "-"), scale_note);
  row("sd", "标准差", Fixed(test.sd, 4, "-"), scale_note);
  row("kr20", "KR-20 信度", Fixed(test.kr20, 4, "-"), HtmlEscaped(ReliabilityGapChinese(test.gap)));
  row("error-ratio", "误差比 √(1−KR-20)", Fixed(test.error_ratio, 4, "-"), "");
  row("sem", "测量标准误", Fixed(test.sem, 4, "-"), test.sem ? unit : "");
  out += "</table>\n";
}

void HtmlHistogram(std::string& out, const ClassAnalysis& analysis) {
  // Ten bins of ten percent; 100 % joins the last, scores below 0 the first.
  int32_t bins[10] = {};
  for (const PupilScore& s : analysis.scores) {
    if (!s.percent) continue;
    const int bin = std::clamp(static_cast<int>(std::floor(*s.percent / 10)), 0, 9);
    ++bins[bin];
  }
  const int32_t tallest = std::max(1, *std::max_element(std::begin(bins), std::end(bins)));
  const int width = 640, height = 260, left = 40, bottom = 40, top = 20;
  const double bar_width = (width - left - 10) / 10.0;
  const double scale = (height - bottom - top) / static_cast<double>(tallest);
  out += "<h2>成绩分布</h2>\n";
  out += "<svg id=\"histogram\" width=\"" + std::to_string(width) + "\" height=\"" +
         std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
         std::to_string(height) + "\" role=\"img\" aria-label=\"成绩分布\" font-size=\"12\">\n";
  const int axis_y = height - bottom;
  out += "<line x1=\"" + std::to_string(left) + "\" y1=\"" + std::to_string(axis_y) + "\" x2=\"" +
         std::to_string(width - 10) + "\" y2=\"" + std::to_string(axis_y) +
         "\" stroke=\"#444\"/>\n";
  for (int i = 0; i < 10; ++i) {
    const double x = left + i * bar_width;
    const double h = bins[i] * scale;
    out += "<rect class=\"bin\" x=\"" + Fixed(x + 3, 1) + "\" y=\"" + Fixed(axis_y - h, 1) +
           "\" width=\"" + Fixed(bar_width - 6, 1) + "\" height=\"" + Fixed(h, 1) +
           "\" fill=\"#4a78b8\"><title>" + std::to_string(i * 10) + "–" +
           std::to_string(i * 10 + 10) + "%: " + std::to_string(bins[i]) + " 人</title></rect>\n";
    if (bins[i] > 0) {
      out += "<text x=\"" + Fixed(x + bar_width / 2, 1) + "\" y=\"" + Fixed(axis_y - h - 4, 1) +
             "\" text-anchor=\"middle\">" + std::to_string(bins[i]) + "</text>\n";
    }
    out += "<text x=\"" + Fixed(x + bar_width / 2, 1) + "\" y=\"" + std::to_string(axis_y + 16) +
           "\" text-anchor=\"middle\" fill=\"#444\">" + std::to_string(i * 10) + "–" +
           std::to_string(i * 10 + 10) + "</text>\n";
  }
  out += "<text x=\"" + std::to_string(left + (width - left) / 2) + "\" y=\"" +
         std::to_string(height - 6) + "\" text-anchor=\"middle\" fill=\"#444\">得分 (%)</text>\n";
  out += "<text x=\"12\" y=\"" + std::to_string(top + 10) + "\" fill=\"#444\">人数</text>\n";
  out += "</svg>\n";
}

void HtmlItemTable(std::string& out, const ClassAnalysis& analysis) {
  const size_t options = LargestOptionCount(analysis);
  out += "<h2>题目分析</h2>\n";
  out +=
      "<p class=\"muted\">难度 = 答对比例;区分度 = 100 × 本题与其余题目总分的相关系数;"
      "区分效率 = 区分度所能达到的最大值中的百分比;上下组指数 = 前 27% 与后 27% 学生答对比例之差。"
      "有标记的题目排在前面。</p>\n";
  out +=
      "<table id=\"items\">\n<tr><th>行号</th><th class=\"text\">题目</th>"
      "<th class=\"text\">标记</th><th>作答</th><th>答对</th><th>答错</th><th>未答</th>"
      "<th>无效</th><th>难度</th><th>难度标准差</th><th>区分度</th><th>区分效率</th>"
      "<th>上下组指数</th>";
  for (size_t o = 1; o <= options; ++o) {
    out += "<th>选项" + std::to_string(o) + (o == 1 ? "(正确)" : "") + "</th>";
  }
  out += "</tr>\n";
  for (const ItemFigures* item : TableOrder(analysis)) {
    out += item->flags ? "<tr class=\"flagged\">" : "<tr>";
    out += "<td>" + std::to_string(item->bank_line) + "</td><td class=\"text\">" +
           HtmlEscaped(Utf8Of(item->question)) + "</td><td class=\"flags\">" +
           HtmlEscaped(ItemFlagText(*item)) + "</td><td>" + std::to_string(item->asked) +
           "</td><td>" + std::to_string(item->right) + "</td><td>" + std::to_string(item->wrong) +
           "</td><td>" + std::to_string(item->blank) + "</td><td>" + std::to_string(item->invalid) +
           "</td><td>" + Fixed(item->facility, 4, "-") + "</td><td>" +
           Fixed(item->facility_sd, 4, "-") + "</td><td>" +
           Fixed(item->discrimination_index, 2, "-") + "</td><td>" +
           Fixed(item->discriminative_efficiency, 2, "-") + "</td><td>" +
           Fixed(item->upper_lower_index, 4, "-") + "</td>";
    for (size_t o = 0; o < options; ++o) {
      out += "<td>" + (o < item->options.size() ? std::to_string(item->options[o].chosen) : "") +
             "</td>";
    }
    out += "</tr>\n";
  }
  out += "</table>\n";
}

void HtmlOptionBar(std::string& out, const std::string& label, int32_t count, double percent,
                   const std::string& bar_class, const std::string& note) {
  out += "<tr><td class=\"label\">" + label + "</td><td class=\"bar\"><div class=\"" + bar_class +
         "\" style=\"width:" + Fixed(std::clamp(percent, 0.0, 100.0), 1) + "%\"></div></td><td>" +
         std::to_string(count) + " 人</td><td>" + Fixed(percent, 1) +
         "%</td><td class=\"text muted\">" + note + "</td></tr>\n";
}

void HtmlOptionCharts(std::string& out, const ClassAnalysis& analysis) {
  out += "<h2>选项分布</h2>\n";
  out +=
      "<p class=\"muted\">选项按题库中的顺序编号,选项 1 是正确答案;"
      "百分比以作答人数为基数,后附选择者的平均得分。</p>\n";
  for (const ItemFigures& item : analysis.items) {
    out += "<h3>[" + std::to_string(item.bank_line) + "] " + HtmlEscaped(Utf8Of(item.question)) +
           "</h3>\n<table class=\"options\">\n";
    const double asked = item.asked > 0 ? item.asked : 1;
    for (size_t o = 0; o < item.options.size(); ++o) {
      const OptionFigures& option = item.options[o];
      const std::string note = option.mean_score_of_choosers
                                   ? "平均得分 " + Fixed(*option.mean_score_of_choosers, 1) + "%"
                                   : "";
      HtmlOptionBar(out, "选项 " + std::to_string(o + 1) + (o == 0 ? " (正确)" : ""), option.chosen,
                    option.percent_of_asked, o == 0 ? "right" : "", note);
    }
    HtmlOptionBar(out, "未答", item.blank, 100.0 * item.blank / asked, "none", "");
    HtmlOptionBar(out, "无效", item.invalid, 100.0 * item.invalid / asked, "none", "");
    out += "</table>\n";
  }
}

}  // namespace

std::string ClassSummaryCsv(const ClassResults& results, const ScoringSettings& scoring) {
  int32_t columns = 0;  // the most questions printed on one pupil's sheet
  for (const PupilResult& p : results.pupils) {
    for (const MarkedQuestion& q : p.questions) columns = std::max(columns, q.printed_number);
  }
  CsvTable table;
  std::vector<std::string> header(std::begin(kSummaryColumns), std::end(kSummaryColumns));
  for (int32_t n = 1; n <= columns; ++n) header.push_back(std::to_string(n));
  table.AddRow(header);
  const std::string wrong_points = scoring.penalty > 0 ? "-" + Points(scoring.penalty) : "0";
  for (const PupilResult& p : results.pupils) {
    std::vector<std::string> row{p.sheet, p.sheet_code};
    const std::string flags = FlagsText(p.flags, Language::kChinese);
    if (!p.judged) {
      row.resize(std::size(kSummaryColumns) + static_cast<size_t>(columns));
      row[10] = flags;
      row[11] = p.problem;
      table.AddRow(row);
      continue;
    }
    const PupilTally t = TallyOf(p, scoring.penalty);
    for (const int32_t n : {t.right, t.wrong, t.blank, t.invalid, t.changed + t.voided}) {
      row.push_back(std::to_string(n));
    }
    row.push_back(Points(t.right - scoring.penalty * t.wrong));
    row.push_back(std::to_string(t.counted));
    row.push_back(t.counted > 0 ? Percent(t.score) : "");
    row.push_back(flags);
    row.push_back(p.counted ? "" : "不计入全班统计");
    row.resize(std::size(kSummaryColumns) + static_cast<size_t>(columns));
    for (const MarkedQuestion& q : p.questions) {
      if (q.printed_number < 1 || q.voided || q.kind == AnswerKind::kChanged) continue;
      std::string& cell =
          row[std::size(kSummaryColumns) + static_cast<size_t>(q.printed_number) - 1];
      cell = q.kind == AnswerKind::kRight ? "1" : q.kind == AnswerKind::kWrong ? wrong_points : "0";
    }
    table.AddRow(row);
  }
  return table.Bytes();
}

std::string ClassItemStatsCsv(const ClassAnalysis& analysis) {
  const size_t options = LargestOptionCount(analysis);
  CsvTable table;
  std::vector<std::string> header{"行号 bank line",
                                  "题目 question",
                                  "标记 flags",
                                  "作答 asked",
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

std::string ClassReportHtml(const ClassResponses& responses, const ClassAnalysis& analysis) {
  std::string out;
  out +=
      "<!DOCTYPE html><!-- xiti class report 习题 班级报告 -->\n<html "
      "lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>班级报告</title>\n<style>";
  out += kStyle;
  out += "</style>\n</head>\n<body>\n<h1>班级报告</h1>\n";
  int32_t with_record = 0;
  for (const PupilSheet& p : responses.pupils) with_record += p.record_found ? 1 : 0;
  out += "<p class=\"muted\">共 " + std::to_string(responses.pupils.size()) + " 份习题,其中 " +
         std::to_string(with_record) + " 份有生成记录";
  if (!responses.scoring.void_lines.empty()) {
    out += ";作废题目 (题库行号):";
    for (size_t i = 0; i < responses.scoring.void_lines.size(); ++i) {
      out += (i ? "," : "") + std::to_string(responses.scoring.void_lines[i]);
    }
  }
  if (const double penalty = UsablePenalty(responses.scoring.penalty); penalty != 0) {
    out += ";每答错一题扣 " + Fixed(penalty, 4) + " 分";
  }
  out += "。</p>\n";
  HtmlTestFigures(out, analysis.test);
  HtmlHistogram(out, analysis);
  HtmlItemTable(out, analysis);
  HtmlOptionCharts(out, analysis);
  out += "</body>\n</html>\n";
  return out;
}

std::string TestFigureLines(const TestFigures& test) {
  const std::string suffix = test.scale == ScoreScale::kPercent ? " (%)" : "";
  std::string out;
  out += "Pupils: " + std::to_string(test.pupils) + "\n";
  out += "Mean" + suffix + ": " + Fixed(test.mean, 4, "-") + "\n";
  out += "Median" + suffix + ": " + Fixed(test.median, 4, "-") + "\n";
  out += "SD" + suffix + ": " + Fixed(test.sd, 4, "-") + "\n";
  out +=
      "KR-20: " + (test.kr20 ? Fixed(*test.kr20, 4) : "- (" + ReliabilityGapText(test.gap) + ")") +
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
      if ((head.starts_with(kUtf8Bom) ? head.substr(kUtf8Bom.size()) : head)
              .starts_with(kEarlierSummaryStart)) {
        return true;
      }
      mark = ClassSummaryCsv(ClassResults{}, ScoringSettings{});
      break;
    case ClassOutput::kItemStats:
      mark = ClassItemStatsCsv(ClassAnalysis{});
      break;
    case ClassOutput::kResponses:
      mark = ClassResponsesCsv(ClassResponses{});
      break;
    case ClassOutput::kReport:
      mark = "<!DOCTYPE html><!-- xiti class report 习题 班级报告 -->\n";
      break;
  }
  if (mark.ends_with("\r\n")) mark.resize(mark.size() - 2);
  if (!head.starts_with(mark)) return false;
  const std::string_view rest = head.substr(mark.size());
  return kind == ClassOutput::kReport || rest.starts_with(",") || rest.starts_with("\r\n");
}

}  // namespace xiti
