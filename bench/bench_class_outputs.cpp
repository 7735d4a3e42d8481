// SPDX-License-Identifier: Apache-2.0
// Times the class outputs (analysis, three spreadsheet files, the HTML
// report) of 1,000 marked sheets of 100 questions each, beside a plain copy
// of the same answers, and prints the ratio. The aim is well under a second
// for everything; the same, with every sheet a random 100 of 150 bank
// questions.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "marking/class_outputs.h"
#include "marking/item_analysis.h"
#include "toolkit/codec.h"

namespace {

template <typename F>
double BestSeconds(int rounds, F f) {
  double best = 1e9;
  for (int r = 0; r < rounds; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  return best;
}

// sheets pupils answering questions of bank_lines bank lines (the same
// questions for all when the two are equal), stronger pupils answering
// right more often.
xiti::ClassResponses MakeClass(int sheets, int questions, int bank_lines) {
  std::mt19937 rng(20240601);
  std::vector<xiti::Text> texts;
  for (int line = 1; line <= bank_lines; ++line) {
    texts.push_back(xiti::Utf8ToGbk("第" + std::to_string(line) + "题:下列说法中正确的是哪一项?"));
  }
  xiti::ClassResponses responses;
  std::vector<int> lines(static_cast<size_t>(bank_lines));
  for (int i = 0; i < bank_lines; ++i) lines[static_cast<size_t>(i)] = i + 1;
  for (int s = 0; s < sheets; ++s) {
    xiti::PupilSheet sheet;
    sheet.sheet_file = "学生" + std::to_string(s + 1) + ".txt";
    sheet.sheet = std::to_string(s + 1);
    sheet.record_found = true;
    std::shuffle(lines.begin(), lines.end(), rng);
    const double ability = std::uniform_real_distribution<double>(0.2, 0.95)(rng);
    for (int k = 0; k < questions; ++k) {
      xiti::AskedQuestion q;
      q.bank_line = lines[static_cast<size_t>(k)];
      q.question = texts[static_cast<size_t>(q.bank_line - 1)];
      q.printed_number = k + 1;
      q.option_count = 4;
      const double roll = std::uniform_real_distribution<double>(0, 1)(rng);
      if (roll < ability) {
        q.kind = xiti::AnswerKind::kRight;
        q.chosen_option = 1;
      } else if (roll < ability + 0.03) {
        q.kind = xiti::AnswerKind::kBlank;
      } else if (roll < ability + 0.04) {
        q.kind = xiti::AnswerKind::kInvalid;
        q.typed = "AB";
      } else {
        q.kind = xiti::AnswerKind::kWrong;
        q.chosen_option = std::uniform_int_distribution<int>(2, 4)(rng);
      }
      if (q.chosen_option > 0) q.typed = std::string(1, static_cast<char>('@' + q.chosen_option));
      sheet.questions.push_back(q);
    }
    responses.pupils.push_back(std::move(sheet));
  }
  return responses;
}

void Run(const char* name, const xiti::ClassResponses& responses) {
  size_t bytes = 0;
  const double copy = BestSeconds(5, [&] {
    xiti::ClassResponses c = responses;
    bytes += c.pupils.size();
  });
  const xiti::ClassAnalysis a = xiti::AnalyseClass(responses);
  const double analyse =
      BestSeconds(5, [&] { bytes += xiti::AnalyseClass(responses).items.size(); });
  // The summary is made from what marking found, as the class has it.
  xiti::ClassResults results;
  for (const xiti::PupilSheet& sheet : responses.pupils) {
    xiti::PupilResult& pupil = results.pupils.emplace_back();
    pupil.sheet = sheet.sheet_file;
    pupil.sheet_code = sheet.sheet;
    pupil.judged = pupil.record_found = true;
    for (const xiti::AskedQuestion& q : sheet.questions) pupil.questions.push_back({q, false});
  }
  const double summary =
      BestSeconds(5, [&] { bytes += xiti::ClassSummaryCsv(results, responses.scoring).size(); });
  const double items = BestSeconds(5, [&] { bytes += xiti::ClassItemStatsCsv(a).size(); });
  const double long_format =
      BestSeconds(5, [&] { bytes += xiti::ClassResponsesCsv(responses).size(); });
  const double report =
      BestSeconds(5, [&] { bytes += xiti::ClassReportHtml(results, responses, a).size(); });
  const double all = analyse + summary + items + long_format + report;
  std::printf("%s\n", name);
  std::printf(
      "  analysis %.1f ms, summary %.1f ms, item stats %.1f ms, responses %.1f ms, "
      "report %.1f ms\n",
      analyse * 1e3, summary * 1e3, items * 1e3, long_format * 1e3, report * 1e3);
  std::printf("  all class outputs: %.1f ms (aim: well under 1000 ms)\n", all * 1e3);
  std::printf("  a copy of the answers: %.1f ms; ratio %.1fx   [%zu]\n", copy * 1e3, all / copy,
              bytes);
}

}  // namespace

int main() {
  Run("1,000 sheets of the same 100 questions", MakeClass(1000, 100, 100));
  Run("1,000 sheets of 100 random questions of 150", MakeClass(1000, 100, 150));
  return 0;
}
