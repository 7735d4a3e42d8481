// SPDX-License-Identifier: Apache-2.0
#include "generate/printable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "generate/sheets.h"
#include "test_support.h"
#ifndef _WIN32
#include "child_process.h"
#endif
#include "toolkit/codec.h"

namespace xiti {
namespace {

const TextList kLabels = {"A:", "B:", "C:", "D:"};

// A run of sheets, each of questions questions with four options; the tag
// given.
RunRecord SampleRun(const std::string& tag, int32_t sheets, int32_t questions) {
  // Sheets are numbered from 1 and named by SheetFileName; each question's number and bank line
  // are both q.
  RunRecord run{tag, 1, {}};
  for (int32_t s = 1; s <= sheets; ++s) {
    SheetRecord sheet{s, SheetFileName(s), {}};
    for (int32_t q = 1; q <= questions; ++q) {
      sheet.questions.push_back({q,
                                 q,
                                 Utf8ToGbk("第" + std::to_string(q) + "题: 下列哪一个是正确的?"),
                                 {"选项甲"_gbk, "选项乙"_gbk, "选项丙"_gbk, "选项丁"_gbk}});
    }
    run.sheets.push_back(std::move(sheet));
  }
  return run;
}

// Counts occurrences that do not overlap, because the search resumes just after each match.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++n;
  return n;
}

TEST(PrintableTest, EverySheetHasItsCodeQuestionsAndGrid) {
  RunRecord run = SampleRun("K7Q2M", 2, 7);
  // The first question of the second sheet contains markup, which must come out escaped.
  run.sheets[1].questions[0].question = "<b>1 & 2</b>";
  const std::string html = PrintableSheets(run, kLabels);
  // One section per sheet.
  EXPECT_EQ(Count(html, "<section class=\"sheet\">"), 2u);
  EXPECT_NE(html.find("<div class=\"code\">" + SheetCode("K7Q2M", 1) + "</div>"),
            std::string::npos);
  EXPECT_NE(html.find("<div class=\"code\">" + SheetCode("K7Q2M", 2) + "</div>"),
            std::string::npos);
  EXPECT_NE(html.find("姓名<span></span>班级<span></span>学号<span></span>"), std::string::npos);
  // Options behind their labels, in label order; markup in a question is text.
  EXPECT_NE(html.find("<span>A:选项甲</span><span>B:选项乙</span><span>C:选项丙</span>"),
            std::string::npos);
  EXPECT_NE(html.find("&lt;b&gt;1 &amp; 2&lt;/b&gt;"), std::string::npos);
  // No raw <b> appears anywhere, because the only one in the input was escaped.
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  // The grid in groups of five.
  EXPECT_NE(html.find("<div class=\"grid\"><span class=\"group\">1.____ 2.____ 3.____ 4.____ "
                      "5.____</span> <span class=\"group\">6.____ 7.____</span></div>"),
            std::string::npos);
  // Self-contained: nothing fetched from elsewhere; CJK fonts named with a
  // system fallback.
  for (const char* outside : {" src=", " href=", "url(", "@import", "http"}) {
    // None of these strings may appear, so the page never fetches anything from outside itself.
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
  }
  EXPECT_NE(html.find("\"Noto Sans CJK SC\""), std::string::npos);
  EXPECT_NE(html.find("sans-serif;"), std::string::npos);
  EXPECT_NE(html.find("size: A4"), std::string::npos);

  // A run that was not kept prints no code.
  run.tag.clear();
  // With the tag cleared, CodeOf yields nothing and the code div is empty.
  EXPECT_NE(PrintableSheets(run, kLabels).find("<div class=\"code\"></div>"), std::string::npos);
}

TEST(PrintableTest, KeyBookletHasARowPerSheet) {
  const RunRecord run = SampleRun("QX7AB", 2, 6);
  const std::vector<std::vector<KeyEntry>> keys = {
      {{1, 1, "C"}, {2, 2, "A"}, {3, 3, "B"}, {4, 4, "D"}, {5, 5, "A"}, {6, 6, "B"}},
      {{1, 1, "A"}, {2, 2, ""}}};
  const std::string html = PrintableKeys(run, keys);
  // Six entries make a group of five and a group of one, so the last group reads "6-6".
  EXPECT_NE(html.find("<td class=\"key\">" + SheetCode("QX7AB", 1) +
                      "</td><td>打乱的习题[1].txt</td><td class=\"key\">1-5 CABDA 6-6 B</td>"),
            std::string::npos)
      << html;
  // Two entries fit in one group, and the missing code shows as "?".
  EXPECT_NE(html.find("<td class=\"key\">1-2 A?</td>"), std::string::npos);
}

#ifndef _WIN32
// Chromium and poppler print and look at the pages: Linux only.
class PrintableInBrowser : public testing::TempFolderTest {};

// Forty sheets of twenty questions print as forty A4 pages.
TEST_F(PrintableInBrowser, FortySheetsPrintAsFortyPages) {
  // system returns 0 only when the shell finds the command.
  ASSERT_EQ(system("command -v chromium >/dev/null"), 0)
      << "chromium is missing; scripts/install-deps.sh installs it";
  ASSERT_EQ(system("command -v pdfinfo >/dev/null && command -v pdftoppm >/dev/null"), 0)
      << "poppler-utils is missing; scripts/install-deps.sh installs it";
  // Forty sheets of twenty questions each should fill exactly forty pages, one per sheet.
  WriteFile(Path("sheets.html"), PrintableSheets(SampleRun("K7Q2M", 40, 20), kLabels));
  const std::string pdf = Path("sheets.pdf");
  // Chromium prints the page to a PDF, without the page header and footer it would otherwise add.
  testing::RunChromium(Path("profile"), {"--no-pdf-header-footer", "--print-to-pdf=" + pdf,
                                         testing::FileUrl(Path("sheets.html"))});
  ASSERT_EQ(ReadFile(pdf).substr(0, 5), "%PDF-");
  const testing::ProgramRun info = testing::RunProgram({"pdfinfo", pdf});
  ASSERT_EQ(info.status, 0) << info.err;
  const std::string& text = info.out;
  // pdfinfo prints "Pages:" followed by the count; stoi skips the spaces after the colon.
  const size_t pages = text.find("Pages:");
  ASSERT_NE(pages, std::string::npos) << text;
  EXPECT_EQ(std::stoi(text.substr(pages + 6)), 40) << text;
  // An A4 page measured in points.
  EXPECT_NE(text.find("594.96 x 841.92 pts (A4)"), std::string::npos) << text;

  // The first page as a picture; set XITI_PRINT_PAGE to keep it for a look.
  const std::string png = Path("page");
  // Only page 1 is rendered, at 60 dpi; with -singlefile pdftoppm writes to the given path plus
  // ".png".
  const testing::ProgramRun picture = testing::RunProgram(
      {"pdftoppm", "-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile", pdf, png});
  ASSERT_EQ(picture.status, 0) << picture.err;
  const std::string image = ReadFile(png + ".png");
  ASSERT_GT(image.size(), 5000u);
  // The first eight bytes must be the standard PNG signature.
  EXPECT_EQ(image.substr(0, 8), "\x89PNG\r\n\x1A\n");
  // The rendered page and the HTML are copied out only when XITI_PRINT_PAGE is set.
  if (const char* keep = getenv("XITI_PRINT_PAGE")) {
    std::filesystem::copy_file(png + ".png", keep,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(Path("sheets.html"), std::string(keep) + ".html",
                               std::filesystem::copy_options::overwrite_existing);
  }
}

#endif

}  // namespace
}  // namespace xiti
