// SPDX-License-Identifier: Apache-2.0
#include "stress_material.h"

#include <algorithm>
#include <vector>

#include "toolkit/codec.h"

namespace xiti::testing {
namespace {

// Advances state by one linear congruential step (multiply, add, wrapping mod 2^32) and returns
// the top 24 bits. The same seed always yields the same sequence, so the material is reproducible.
uint32_t Next(uint32_t& state) {
  state = state * 1103515245u + 12345u;
  return state >> 8;
}

// Question k and option k of kind i both carry k, so every line of the bank is distinct; kind 0 is
// the right answer.
std::string Question(int k) { return "第" + std::to_string(k) + "题是什么?"; }
std::string Option(int k, int i) {
  static const char* const kKinds[] = {"正确答案", "错误甲", "错误乙", "错误丙"};
  return std::string(kKinds[i]) + std::to_string(k);
}

}  // namespace

Text StressBank(uint32_t seed) {
  std::vector<std::string> lines;
  for (int k = 1; k <= kStressQuestions; ++k) {
    std::string line = Question(k);
    for (int i = 0; i < 4; ++i) line += "//" + Option(k, i);
    lines.push_back(line + "\r\n");
  }
  if (seed != 0) {
    uint32_t state = seed;
    for (size_t i = lines.size() - 1; i > 0; --i) std::swap(lines[i], lines[Next(state) % (i + 1)]);
  }
  std::string bank;
  for (const std::string& l : lines) bank += l;
  return Utf8ToGbk(bank);
}

StressSheet MakeStressSheet(int n) {
  static const char kCodes[] = "ABCD";
  std::string sheet;
  std::string pupil;
  std::string correct;
  for (int j = 1; j <= kStressQuestionsPerSheet; ++j) {
    // Worked for n = 0, j = 1: k = 3 % 40 + 1 = 4 and shift = 1. Label i then shows option (i + 1)
    // % 4, so option 0, the right one, sits under label (4 - 1) % 4 = 3, which is 'D'.
    const int k = (n * 7 + j * 3) % kStressQuestions + 1;
    const int shift = (n + j) % 4;  // label i shows option (i + shift) % 4
    const int right = (4 - shift) % 4;
    std::string answer(1, kCodes[right]);
    // When (n + j) is a multiple of 3 the pupil names the next label instead, and both answers go
    // into the report. Otherwise an even j writes the right code in lower case.
    const bool wrong = (n + j) % 3 == 0;
    if (wrong) {
      answer = std::string(1, kCodes[(right + 1) % 4]);
      pupil += std::to_string(j) + ":" + answer + ",";
      correct += std::to_string(j) + ":" + kCodes[right] + ",";
    } else if (j % 2 == 0) {
      answer[0] = static_cast<char>(answer[0] - 'A' + 'a');  // lower case counts too
    }
    sheet += std::to_string(j) + ":" + Question(k) + "(" + answer + ")\r\n";
    for (int i = 0; i < 4; ++i) {
      sheet += std::string(1, kCodes[i]) + ":" + Option(k, (i + shift) % 4) + "  ";
    }
    sheet += "\r\n";
  }
  // A sheet with no wrong answer gets the all-correct line; otherwise both lists, each entry
  // ending in a comma.
  const std::string report = pupil.empty()
                                 ? "你的答案全部正确！\r\n"
                                 : "你的答案:" + pupil + "\r\n正确答案:" + correct + "\r\n";
  return {Utf8ToGbk(sheet), Utf8ToGbk(report)};
}

std::string StressLines(size_t count, uint32_t seed) {
  std::string out;
  uint32_t state = seed;
  // About three copies per value: 3000 lines draw from 1000 numbers. The max keeps the modulus at
  // least 1 when count is below 3.
  const size_t distinct = std::max<size_t>(count / 3, 1);
  for (size_t i = 0; i < count; ++i) {
    out += Utf8ToGbk("行") + std::to_string(Next(state) % distinct) + "\r\n";
  }
  return out;
}

std::string ExpectedDuplicateResult(const std::string& file, DuplicateMode mode) {
  std::vector<std::string> lines;
  // Splits at CR LF. A final CR LF ends the loop with start equal to the size, so no empty last
  // line is added.
  for (size_t start = 0; start < file.size();) {
    size_t end = file.find("\r\n", start);
    if (end == std::string::npos) end = file.size();
    lines.push_back(file.substr(start, end - start));
    start = end + 2;
  }
  std::sort(lines.begin(), lines.end());
  std::string result;
  for (size_t j = 0; j < lines.size(); ++j) {
    const bool same_before = j > 0 && lines[j] == lines[j - 1];
    const bool same_after = j + 1 < lines.size() && lines[j] == lines[j + 1];
    // kRemove keeps the first line of each run of equal sorted lines. Any other mode keeps every
    // copy of a line that occurs more than once. Empty lines are never kept.
    const bool keep = mode == DuplicateMode::kRemove
                          ? !same_before && !lines[j].empty()
                          : !lines[j].empty() && (same_before || same_after);
    if (keep) result += lines[j] + "\r\n";
  }
  return result;
}

}  // namespace xiti::testing
