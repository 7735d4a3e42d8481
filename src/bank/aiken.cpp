// SPDX-License-Identifier: Apache-2.0
// Aiken, as Moodle reads it:
//   question text (one or more lines, joined by one blank)
//   A. option          (a capital letter, "." or ")", then the text, with
//   B)option            or without a blank before it)
//   ANSWER: B
// with blank lines between questions. Options are lettered A, B, C, ... in
// order, and the answer names one of them.
#include <string>

#include "bank/bank_formats.h"
#include "bank/format_lines.h"
#include "toolkit/text_lines.h"

namespace xiti {
namespace {

// The option at the start of a trimmed line: "A. text", "A) text", "A)text".
bool AikenOption(std::string_view line, char* letter, std::string_view* text) {
  if (!StartsLikeAikenOption(line)) return false;
  *letter = line[0];
  *text = format::Trim(line.substr(2));
  return true;
}

bool AikenAnswer(std::string_view line, std::string_view* rest) {
  if (!line.starts_with("ANSWER:")) return false;
  *rest = format::Trim(line.substr(7));
  return true;
}

// The non-blank lines of a stretch of text, trimmed and joined by blanks.
Text JoinedLines(std::string_view stretch) {
  Text out;
  LineReader reader(stretch);
  std::string_view raw;
  while (reader.Next(&raw)) {
    const std::string_view line = format::Trim(raw);
    if (line.empty()) continue;
    if (!out.empty()) out += " ";
    out += line;
  }
  return out;
}

}  // namespace

bool StartsLikeAikenOption(std::string_view line) {
  return line.size() >= 2 && line[0] >= 'A' && line[0] <= 'Z' && (line[1] == '.' || line[1] == ')');
}

ReadBank ReadAiken(std::string_view gbk) {
  ReadBank bank;
  // Read line by line: no list of the lines is made.
  LineReader reader(gbk);
  std::string_view raw;
  size_t i = 0;  // the lines read
  ReadQuestion current;
  // The question text is joined only when its ANSWER line comes: until then
  // it is known by where its lines start and end in the text, so a file
  // that is one long question costs nothing more.
  bool in_question = false;
  size_t question_from = 0;
  size_t question_to = 0;
  std::vector<std::string_view> options;
  for (; reader.Next(&raw); ++i) {
    const size_t number = i + 1;
    const std::string_view line = format::Trim(raw);
    if (line.empty()) continue;
    char letter = 0;
    std::string_view text;
    std::string_view answer;
    if (AikenAnswer(line, &answer)) {
      if (!in_question) return bank.Fail(number, "ANSWER line without a question");
      if (options.size() < 2) return bank.Fail(number, "ANSWER line after fewer than two options");
      if (answer.size() != 1 || answer[0] < 'A' ||
          static_cast<size_t>(answer[0] - 'A') >= options.size()) {
        return bank.Fail(number, "the ANSWER names no option of the question");
      }
      const size_t right = static_cast<size_t>(answer[0] - 'A');
      current.question = JoinedLines(gbk.substr(question_from, question_to - question_from));
      current.options.emplace_back(options[right]);
      for (size_t k = 0; k < options.size(); ++k) {
        if (k != right) current.options.emplace_back(options[k]);
      }
      bank.questions.push_back(std::move(current));
      current = ReadQuestion();
      in_question = false;
      options.clear();
    } else if (AikenOption(line, &letter, &text)) {
      if (!in_question) return bank.Fail(number, "an option before any question text");
      if (letter != static_cast<char>('A' + options.size())) {
        return bank.Fail(number, std::string("option ") + letter + " out of order");
      }
      options.push_back(text);
    } else {
      if (!options.empty())
        return bank.Fail(number, "question text after the options (no ANSWER line)");
      if (!in_question) {
        in_question = true;
        current.line = number;
        question_from = static_cast<size_t>(raw.data() - gbk.data());
      }
      question_to = reader.offset();
    }
  }
  if (in_question) return bank.Fail(current.line, "a question without its ANSWER line");
  if (bank.questions.empty()) return bank.Fail(i == 0 ? 1 : i, "no question");
  return bank;
}

}  // namespace xiti
