// SPDX-License-Identifier: Apache-2.0
// The layout of Chinese textbooks and exam papers:
//   一、选择题                      (a heading: Chinese numeral, "、" or ".")
//   1. 题干（ ）                    (or "1、", "1．", "（1）"; numbers in order)
//   A. 选项  B. 选项                (options "A." "A、" "A．" "Ａ．", one or more
//   C. 选项  D. 选项                 per line, lettered in order)
//   答案：B                         (or "【答案】B", "Answer: B"; or "（B）" at
//   【解析】...                      the end of the question; explanations dropped)
// or, instead of inline answers, an answer section at the end:
//   参考答案                        (optional header)
//   1-5 BCADA   6.B 7.C             (ranges and single entries)
// Full-width letters, digits and punctuation are accepted throughout.
#include <map>
#include <string>

#include "bank/bank_formats.h"
#include "bank/format_lines.h"
#include "toolkit/codec.h"
#include "toolkit/text_lines.h"

namespace xiti {
namespace {

using format::At;
using format::MatchAscii;
using format::MatchLetter;
using format::MatchNumber;
using format::SkipBlanks;
using format::Trim;

const Text& Gbk(const char* utf8) {
  static std::map<std::string, Text>* cache = new std::map<std::string, Text>;
  auto it = cache->find(utf8);
  if (it == cache->end()) it = cache->emplace(utf8, Utf8ToGbk(utf8)).first;
  return it->second;
}

// "." "、" "．" after a number or a letter.
size_t MatchDot(std::string_view t, size_t pos) {
  if (size_t n = MatchAscii(t, pos, '.')) return n;
  if (At(t, pos, Gbk("、"))) return 2;
  return 0;
}

// A question start: "1." "1、" "（1）" "(1)"; gives the number and the text.
bool QuestionStart(std::string_view line, int* number, std::string_view* text) {
  size_t pos = 0;
  size_t n = 0;
  if ((n = MatchAscii(line, pos, '('))) {
    pos += n;
    const size_t d = MatchNumber(line, pos, number);
    if (d == 0) return false;
    pos += d;
    if (!(n = MatchAscii(line, pos, ')'))) return false;
    pos += n;
  } else {
    const size_t d = MatchNumber(line, pos, number);
    if (d == 0) return false;
    pos += d;
    if (!(n = MatchDot(line, pos))) return false;
    pos += n;
    int digit;
    if (MatchNumber(line, pos, &digit) != 0) return false;  // "1.5" is no number
  }
  *text = Trim(line.substr(pos));
  return !text->empty();
}

bool Heading(std::string_view line) {
  size_t pos = 0;
  static const char* kNumerals[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};
  bool any = true;
  while (any) {
    any = false;
    for (const char* n : kNumerals) {
      if (At(line, pos, Gbk(n))) {
        pos += 2;
        any = true;
      }
    }
  }
  return pos > 0 && MatchDot(line, pos) != 0;
}

// An option marker at pos: a letter and a dot; gives the letter.
size_t OptionMarker(std::string_view t, size_t pos, char* letter) {
  const size_t l = MatchLetter(t, pos, letter);
  if (l == 0) return 0;
  const size_t d = MatchDot(t, pos + l);
  return d == 0 ? 0 : l + d;
}

// The options of a line that starts with a marker: splits at each further
// marker that follows a blank.
bool OptionLine(std::string_view line, std::vector<std::pair<char, std::string_view>>* out) {
  char letter;
  size_t pos = OptionMarker(line, 0, &letter);
  if (pos == 0) return false;
  size_t text_start = pos;
  while (pos < line.size()) {
    const unsigned char b = static_cast<unsigned char>(line[pos]);
    const bool blank = b == ' ' || b == '\t' || At(line, pos, "\xA1\xA1");
    if (blank) {
      const size_t after = SkipBlanks(line, pos);
      char next;
      if (const size_t m = OptionMarker(line, after, &next)) {
        out->push_back({letter, Trim(line.substr(text_start, pos - text_start))});
        letter = next;
        pos = text_start = after + m;
        continue;
      }
      pos = after;
      continue;
    }
    pos += b >= 0x80 ? 2 : 1;
  }
  out->push_back({letter, Trim(line.substr(text_start))});
  return true;
}

// "答案：B", "【答案】B", "Answer: B": gives the letters after it.
bool InlineAnswer(std::string_view line, std::string_view* letters) {
  size_t pos = 0;
  if (At(line, 0, Gbk("【答案】"))) {
    pos = Gbk("【答案】").size();
  } else if (At(line, 0, Gbk("答案"))) {
    pos = 4;
    const size_t c = MatchAscii(line, pos, ':');
    if (c == 0) return false;
    pos += c;
  } else if (ToUpper(line.substr(0, 7)) == "ANSWER:") {
    pos = 7;
  } else {
    return false;
  }
  *letters = Trim(line.substr(pos));
  return true;
}

bool Explanation(std::string_view line) {
  return At(line, 0, Gbk("【解析】")) || At(line, 0, Gbk("解析：")) || At(line, 0, Gbk("解析:"));
}

bool SectionHeader(std::string_view line) {
  for (const char* h : {"参考答案", "答案", "【答案】", "答案与解析", "参考答案与解析"}) {
    std::string_view rest = line;
    if (!At(rest, 0, Gbk(h))) continue;
    rest = Trim(rest.substr(Gbk(h).size()));
    if (rest.empty() || rest == ":" || rest == Gbk("：")) return true;
  }
  return false;
}

// One letter (ASCII or full-width) as its ASCII form; 0 for anything else.
char OneLetter(std::string_view t) {
  char letter = 0;
  const size_t n = MatchLetter(t, 0, &letter);
  return n != 0 && n == t.size() ? letter : 0;
}

// The answers given for each question number, in the order read: a
// question given two different ones is left out, never one picked.
using GivenAnswers = std::map<int, std::string>;

// The entries of an answer-section line: "1-5 BCADA", "6.B 7、C".
bool AnswerEntries(std::string_view line, GivenAnswers* answers) {
  size_t pos = 0;
  bool any = false;
  while (true) {
    pos = SkipBlanks(line, pos);
    while (pos < line.size() && (line[pos] == ',' || line[pos] == ';' || At(line, pos, Gbk("，")) ||
                                 At(line, pos, Gbk("；")))) {
      pos = SkipBlanks(line, pos + (line[pos] == ',' || line[pos] == ';' ? 1 : 2));
    }
    if (pos >= line.size()) return any;
    int first = 0;
    size_t n = MatchNumber(line, pos, &first);
    if (n == 0) return false;
    pos += n;
    int last = first;
    size_t dash = MatchAscii(line, pos, '-');
    if (!dash) dash = MatchAscii(line, pos, '~');
    if (!dash && (At(line, pos, Gbk("～")) || At(line, pos, Gbk("—")))) dash = 2;
    if (dash) {
      pos += dash;
      n = MatchNumber(line, pos, &last);
      if (n == 0 || last < first) return false;
      pos += n;
    }
    if (size_t d = MatchDot(line, pos))
      pos += d;
    else if (size_t c = MatchAscii(line, pos, ':'))
      pos += c;
    pos = SkipBlanks(line, pos);
    for (int k = first; k <= last; ++k) {
      char letter;
      const size_t l = MatchLetter(line, pos, &letter);
      if (l == 0) return false;
      (*answers)[k] += letter;
      pos += l;
    }
    any = true;
  }
}

// "A and C", "A, B and D": the different letters given.
std::string LettersNamed(const std::string& letters) {
  std::string out;
  for (size_t i = 0; i < letters.size(); ++i) {
    if (i > 0) out += i + 1 == letters.size() ? " and " : ", ";
    out += letters[i];
  }
  return out;
}

}  // namespace

ReadBank ReadTextbook(std::string_view gbk) {
  ReadBank bank;
  struct Pending {
    size_t line = 0;
    int number = 0;
    Text text;
    std::vector<std::pair<char, Text>> options;
    std::string answers;   // each answer given inline, one letter each
    bool several = false;  // more than one letter given as the answer
  };
  std::vector<Pending> read;
  GivenAnswers section;
  bool in_section = false;
  // Read line by line: no list of the lines is made.
  LineReader reader(gbk);
  std::string_view raw;
  size_t i = 0;  // the lines read
  for (; reader.Next(&raw); ++i) {
    const size_t number = i + 1;
    const std::string_view line = Trim(raw);
    if (line.empty()) continue;
    if (in_section) {
      if (!AnswerEntries(line, &section))
        return bank.Fail(number, "not an answer entry (\"1-5 BCADA\", \"6.B\")");
      continue;
    }
    int qnumber = 0;
    std::string_view text;
    std::vector<std::pair<char, std::string_view>> options;
    std::string_view letters;
    if (SectionHeader(line)) {
      in_section = true;
    } else if (GivenAnswers entries; !read.empty() && !read.back().options.empty() &&
                                     AnswerEntries(line, &entries) &&
                                     entries.begin()->first <= read.back().number) {
      // Answers to questions already read: the answer section begins.
      section = std::move(entries);
      in_section = true;
    } else if (QuestionStart(line, &qnumber, &text)) {
      if (!read.empty() && qnumber != read.back().number + 1) {
        return bank.Fail(number, "question number " + std::to_string(qnumber) + " out of order");
      }
      if (!read.empty() && read.back().options.empty()) {
        return bank.Fail(read.back().line, "a question without options");
      }
      Pending p;
      p.line = number;
      p.number = qnumber;
      p.text = Text(text);
      read.push_back(std::move(p));
    } else if (OptionLine(line, &options)) {
      if (read.empty()) return bank.Fail(number, "an option before any question");
      Pending& p = read.back();
      if (!p.answers.empty()) return bank.Fail(number, "an option after the answer");
      for (const auto& [letter, option] : options) {
        if (letter != static_cast<char>('A' + p.options.size())) {
          return bank.Fail(number, std::string("option ") + letter + " out of order");
        }
        p.options.push_back({letter, Text(option)});
      }
    } else if (InlineAnswer(line, &letters)) {
      if (read.empty() || read.back().options.empty())
        return bank.Fail(number, "an answer before the options");
      Pending& p = read.back();
      char answer = OneLetter(letters);
      if (answer == 0) {
        if (MatchLetter(letters, 0, &answer) == 0)
          return bank.Fail(number, "no option letter after the answer mark");
        p.several = true;
      }
      p.answers += answer;
    } else if (Explanation(line) ||
               (Heading(line) && (read.empty() || read.back().options.size() > 0))) {
      continue;
    } else if (!read.empty() && read.back().options.empty()) {
      // The question text goes on.
      Text& t = read.back().text;
      const bool ascii_join = !t.empty() && static_cast<unsigned char>(t.back()) < 0x80 &&
                              static_cast<unsigned char>(line.front()) < 0x80;
      if (ascii_join) t += ' ';
      t += line;
    } else {
      return bank.Fail(number, "neither a question, an option nor an answer");
    }
  }
  if (read.empty()) return bank.Fail(i == 0 ? 1 : i, "no numbered question");
  if (read.back().options.empty()) return bank.Fail(read.back().line, "a question without options");
  for (Pending& p : read) {
    // A bracket at the end of the question: the blank to fill, or the answer.
    std::string_view text = p.text;
    for (const auto& [open, close] : {std::pair{"（", "）"}, std::pair{"(", ")"}}) {
      const Text o = Gbk(open), c = Gbk(close);
      if (!text.ends_with(c)) continue;
      const size_t at = text.rfind(o);
      if (at == std::string_view::npos) continue;
      const std::string_view inside =
          Trim(text.substr(at + o.size(), text.size() - at - o.size() - c.size()));
      const char letter = OneLetter(inside);
      if (inside.empty() || letter != 0) {
        if (letter != 0) p.answers.insert(p.answers.begin(), letter);
        text = Trim(text.substr(0, at));
      }
      break;
    }
    if (const auto it = section.find(p.number); it != section.end()) p.answers += it->second;
    if (p.answers.empty()) {
      return bank.Fail(p.line, "no answer for question " + std::to_string(p.number));
    }
    if (p.several) {
      bank.skipped.push_back({p.line, "more than one right answer"});
      continue;
    }
    // Every place that gives the answer must give the same one.
    std::string different;
    for (const char letter : p.answers) {
      if (different.find(letter) == std::string::npos) different += letter;
    }
    if (different.size() > 1) {
      bank.skipped.push_back({p.line, "two different answers given (" + LettersNamed(different) +
                                          "); none is picked"});
      continue;
    }
    const char answer = different[0];
    const size_t right = static_cast<size_t>(answer - 'A');
    if (right >= p.options.size()) {
      return bank.Fail(p.line, std::string("the answer ") + answer + " names no option");
    }
    ReadQuestion q;
    q.line = p.line;
    q.question = Text(text);
    q.options.push_back(p.options[right].second);
    for (size_t k = 0; k < p.options.size(); ++k) {
      if (k != right) q.options.push_back(p.options[k].second);
    }
    bank.questions.push_back(std::move(q));
  }
  return bank;
}

}  // namespace xiti
