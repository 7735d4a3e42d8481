// SPDX-License-Identifier: Apache-2.0
#include "generate/printable.h"

#include "toolkit/codec.h"
#include "toolkit/html.h"

namespace xiti {
namespace {

// Common CJK fonts of Windows, macOS and Linux, then the system's own.
constexpr std::string_view kStyle = R"(<style>
@page { size: A4; margin: 12mm 15mm; }
html { font-family: "Microsoft YaHei", "微软雅黑", "PingFang SC", "Hiragino Sans GB",
  "Noto Sans CJK SC", "Source Han Sans SC", "WenQuanYi Micro Hei", "SimSun", "宋体", sans-serif;
  font-size: 10pt; line-height: 1.3; color: #000; }
body { margin: 0; }
.sheet { break-after: page; page-break-after: always; }
.sheet:last-child { break-after: auto; page-break-after: auto; }
header { display: flex; justify-content: space-between; align-items: flex-end;
  border-bottom: 1.5pt solid #000; padding-bottom: 2mm; margin-bottom: 3mm; }
.who span { display: inline-block; width: 28mm; border-bottom: 0.75pt solid #000;
  margin: 0 5mm 0 1mm; }
.code { font: bold 22pt/1 "DejaVu Sans Mono", "Consolas", monospace; letter-spacing: 0.5pt; }
.q { margin: 0 0 1mm; break-inside: avoid; page-break-inside: avoid; }
.n { font-weight: bold; }
.options { padding-left: 5mm; }
.options span { display: inline-block; margin-right: 6mm; }
.grid { margin-top: 3mm; border-top: 1.5pt solid #000; padding-top: 2mm;
  break-inside: avoid; page-break-inside: avoid; }
.group { display: inline-block; margin: 0 5mm 1mm 0; white-space: nowrap;
  font-family: "DejaVu Sans Mono", "Consolas", monospace; }
table { border-collapse: collapse; width: 100%; }
th, td { border: 0.75pt solid #000; padding: 1mm 2mm; text-align: left; }
td.key { font: 12pt "DejaVu Sans Mono", "Consolas", monospace; }
tr { break-inside: avoid; page-break-inside: avoid; }
</style>)";

// Every GBK text taken from the record passes through here, converted to UTF-8 and then escaped,
// so markup inside a question shows as plain text.
std::string Utf8(std::string_view gbk) { return HtmlEscaped(GbkToUtf8(gbk)); }

// The first line of the printable sheets, by which a later run knows its
// own file.
constexpr std::string_view kSheetsMark = "<!DOCTYPE html><!-- xiti printable sheets 习题 -->\n";

// first_line goes before <html>: the sheets pass kSheetsMark so a later run can recognise its own
// file, and the key booklet passes a bare doctype so it is never taken for sheets.
std::string Head(std::string_view first_line, const std::string& title) {
  return std::string(first_line) +
         "<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + HtmlEscaped(title) +
         "</title>\n" + std::string(kStyle) + "\n</head>\n<body>\n";
}

// A run without a tag yields an empty code, which leaves the code div empty.
std::string CodeOf(const RunRecord& run, const SheetRecord& sheet) {
  return run.tag.empty() ? std::string() : SheetCodeOf(run, sheet.number);
}

}  // namespace

// Only a prefix of the file is compared; WritePrintableSheetsIn reads the first 256 bytes of an
// existing file and passes them here.
bool IsOurPrintableSheets(std::string_view head) { return head.starts_with(kSheetsMark); }

// For each sheet: a header with the name lines and the code, then each question with its labelled
// options, then the answer grid.
std::string PrintableSheets(const RunRecord& run, const TextList& labels) {
  std::string out = Head(kSheetsMark, "习题 " + run.tag);
  for (const SheetRecord& sheet : run.sheets) {
    out +=
        "<section class=\"sheet\">\n<header><div class=\"who\">姓名<span></span>班级<span></span>"
        "学号<span></span></div><div class=\"code\">" +
        HtmlEscaped(CodeOf(run, sheet)) + "</div></header>\n";
    for (const RecordedQuestion& q : sheet.questions) {
      out += "<div class=\"q\"><span class=\"n\">" + std::to_string(q.number) + ".</span> " +
             Utf8(q.question) + "<div class=\"options\">";
      for (size_t i = 0; i < q.options.size(); ++i) {
        // Options past the end of labels print without a label.
        out += "<span>" + (i < labels.size() ? Utf8(labels[i]) : std::string()) +
               Utf8(q.options[i]) + "</span>";
      }
      out += "</div></div>\n";
    }
    out += "<div class=\"grid\">";
    for (size_t i = 0; i < sheet.questions.size(); ++i) {
      // A new group opens at every fifth question and closes the group before it. Seven questions
      // give "1.____ 2.____ 3.____ 4.____ 5.____" in the first group and "6.____ 7.____" in the
      // second.
      if (i % 5 == 0) out += i == 0 ? "<span class=\"group\">" : "</span> <span class=\"group\">";
      // A space goes before every item except the first in each group.
      out += (i % 5 ? " " : "") + std::to_string(sheet.questions[i].number) + ".____";
    }
    // A sheet with no questions opened no group, so there is no span to close.
    if (!sheet.questions.empty()) out += "</span>";
    out += "</div>\n</section>\n";
  }
  return out + "</body>\n</html>\n";
}

// There is one row for every sheet in the run; keys are matched by index, and a sheet without a
// key gets an empty answer cell. CompactKey gives GBK text, so its result is converted through
// Utf8.
std::string PrintableKeys(const RunRecord& run, const std::vector<std::vector<KeyEntry>>& keys) {
  std::string out = Head("<!DOCTYPE html>\n", "答案 " + run.tag);
  out += "<table>\n<thead><tr><th>代码</th><th>文件</th><th>答案</th></tr></thead>\n<tbody>\n";
  for (size_t s = 0; s < run.sheets.size(); ++s) {
    const SheetRecord& sheet = run.sheets[s];
    out += "<tr><td class=\"key\">" + HtmlEscaped(CodeOf(run, sheet)) + "</td><td>" +
           Utf8(sheet.file_name) + "</td><td class=\"key\">" +
           (s < keys.size() ? Utf8(CompactKey(keys[s])) : std::string()) + "</td></tr>\n";
  }
  return out + "</tbody>\n</table>\n</body>\n</html>\n";
}

}  // namespace xiti
