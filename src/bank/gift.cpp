// SPDX-License-Identifier: Apache-2.0
// GIFT, the multiple-choice subset, as Moodle reads it:
//   // a comment line (also between the answers)
//   ::title::[format]question text { =right ~wrong ~wrong ####general feedback }
// Questions are separated by blank lines and may span lines; "\~ \= \# \{
// \} \: \\" stand for the character itself; "#feedback" after an answer and
// "####feedback" for the whole question are dropped. The format marks
// [html], [moodle], [plain] and [markdown] are removed; an [html] text is
// made plain (tags dropped, <br> and <p> as a blank, entities decoded), and
// so are the answers of an [html] question. A question with one "=" and at
// least one "~" answer is read; every other kind (true/false, numeric,
// matching, short answer, missing word, essay, weighted answers, a
// description without answers, an item whose title is not closed) is
// skipped and counted under its kind. "$CATEGORY:" lines are ignored.
#include <cctype>
#include <string>

#include "bank/bank_formats.h"
#include "bank/format_lines.h"
#include "toolkit/text_lines.h"

namespace xiti {
namespace {

constexpr std::string_view kSpecial = "~=#{}:\\";

// Walks t by GBK characters; gives the offset of the first unescaped byte c
// from pos, or npos.
size_t FindUnescaped(std::string_view t, char c, size_t pos = 0) {
  while (pos < t.size()) {
    const unsigned char b = static_cast<unsigned char>(t[pos]);
    if (b >= 0x80) {
      pos += 2;
    } else if (b == '\\') {
      pos += 2;
    } else if (t[pos] == c) {
      return pos;
    } else {
      ++pos;
    }
  }
  return std::string_view::npos;
}

// Whether the lines of an item so far are inside its answer block: the
// first unescaped "{" opens it, the first unescaped "}" after that closes
// it. Told line by line, as in the item's text: a line break is never a
// brace, and a character or escape that ends a line never reaches into the
// next.
struct BlockState {
  bool opened = false;
  bool closed = false;

  bool InBlock() const { return opened && !closed; }
  void Add(std::string_view line) {
    if (!opened) {
      const size_t open = FindUnescaped(line, '{');
      if (open == std::string_view::npos) return;
      opened = true;
      closed = FindUnescaped(line, '}', open + 1) != std::string_view::npos;
    } else if (!closed) {
      closed = FindUnescaped(line, '}') != std::string_view::npos;
    }
  }
};

// A line that is no part of any item: a comment anywhere, a category
// outside an answer block.
bool IsComment(std::string_view line, bool in_block) {
  return line.starts_with("//") || (!in_block && line.starts_with("$CATEGORY:"));
}

// The text of the item whose lines make up stretch: its lines trimmed and
// joined by line breaks, without its comments.
Text ItemLines(std::string_view stretch) {
  Text item;
  BlockState block;
  LineReader reader(stretch);
  std::string_view raw;
  bool first = true;
  while (reader.Next(&raw)) {
    const std::string_view line = format::Trim(raw);
    if (IsComment(line, block.InBlock())) continue;
    if (!first) item += "\n";
    first = false;
    item += line;
    block.Add(line);
  }
  return item;
}

Text Unescape(std::string_view t) {
  Text out;
  for (size_t i = 0; i < t.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(t[i]);
    if (b >= 0x80 && i + 1 < t.size()) {
      out += t.substr(i, 2);
      ++i;
    } else if (t[i] == '\\' && i + 1 < t.size() &&
               kSpecial.find(t[i + 1]) != std::string_view::npos) {
      out += t[++i];
    } else if (t[i] == '\\' && i + 1 < t.size() && t[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += t[i];
    }
  }
  return out;
}

// Replaces the line breaks of a multi-line text by single blanks.
Text OneLine(std::string_view t) {
  Text out;
  for (const std::string_view line : SplitLineViews(t)) {
    const std::string_view part = format::Trim(line);
    if (part.empty()) continue;
    if (!out.empty()) out += ' ';
    out += part;
  }
  return out;
}

// The offset of the first unescaped "::" from pos, or npos.
size_t FindTitleEnd(std::string_view t, size_t pos) {
  while ((pos = FindUnescaped(t, ':', pos)) != std::string_view::npos) {
    if (pos + 1 < t.size() && t[pos + 1] == ':') return pos;
    ++pos;
  }
  return std::string_view::npos;
}

// The character an entity stands for ("lt", "#39", "#x4E2D"), 0 for none.
char32_t EntityCode(std::string_view name) {
  static constexpr std::pair<std::string_view, char32_t> kNamed[] = {
      {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", ' '}};
  for (const auto& [n, c] : kNamed) {
    if (name == n) return c;
  }
  if (name.size() < 2 || name[0] != '#') return 0;
  const bool hex = name[1] == 'x' || name[1] == 'X';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty() || digits.size() > 7) return 0;
  char32_t code = 0;
  for (const char d : digits) {
    int v = -1;
    if (d >= '0' && d <= '9') v = d - '0';
    if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
    if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
    if (v < 0) return 0;
    code = code * (hex ? 16 : 10) + static_cast<char32_t>(v);
  }
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return code;
}

// An HTML text as the plain text it shows: tags dropped (<br> and <p> as a
// blank), entities decoded, runs of blanks as one. A character that GBK
// cannot hold becomes its mark (see ToBankGbk), line naming where it is.
Text HtmlAsPlainText(std::string_view html, size_t line) {
  Text out;
  auto blank = [&out]() {
    if (!out.empty() && out.back() != ' ') out += ' ';
  };
  for (size_t pos = 0; pos < html.size();) {
    const unsigned char b = static_cast<unsigned char>(html[pos]);
    if (b >= 0x80 && pos + 1 < html.size()) {
      out += html.substr(pos, 2);
      pos += 2;
    } else if (b == '<' && pos + 1 < html.size() &&
               (std::isalpha(static_cast<unsigned char>(html[pos + 1])) || html[pos + 1] == '/' ||
                html[pos + 1] == '!') &&
               html.find('>', pos) != std::string_view::npos) {
      // A tag; a "<" that starts none ("2 < 3") stays.
      const size_t end = html.find('>', pos);
      std::string_view tag = html.substr(pos + 1, end - pos - 1);
      if (tag.starts_with("/")) tag.remove_prefix(1);
      const Text name = ToLower(tag.substr(0, tag.find_first_of(" \t/")));
      if (name == "br" || name == "p") blank();
      pos = end + 1;
    } else if (b == '&') {
      const size_t end = html.find(';', pos);
      const char32_t code = end == std::string_view::npos || end - pos > 10
                                ? 0
                                : EntityCode(html.substr(pos + 1, end - pos - 1));
      if (code == 0) {
        out += '&';
        ++pos;
        continue;
      }
      pos = end + 1;
      if (code <= ' ') {
        blank();  // a blank, a line break or another control character
      } else if (code < 0x80) {
        out += static_cast<char>(code);
      } else {
        out += GbkOfCharacter(code, line);
      }
    } else if (b == ' ' || b == '\t') {
      blank();
      ++pos;
    } else {
      out += html[pos++];
    }
  }
  return Text(format::Trim(out));
}

enum class TextFormat { kAsIs, kHtml };

// Removes a format mark at the start of t; gives the format it names, or
// fallback when t has none.
TextFormat TakeFormatMark(std::string_view* t, TextFormat fallback) {
  for (const std::string_view mark : {"[html]", "[moodle]", "[plain]", "[markdown]"}) {
    if (t->starts_with(mark)) {
      *t = format::Trim(t->substr(mark.size()));
      return mark == "[html]" ? TextFormat::kHtml : TextFormat::kAsIs;
    }
  }
  return fallback;
}

// A GIFT text as the question holds it: unescaped, on one line, and plain
// when it is HTML.
Text ItemText(std::string_view t, TextFormat format, size_t line) {
  Text text = OneLine(Unescape(t));
  return format == TextFormat::kHtml ? HtmlAsPlainText(text, line) : text;
}

enum class ItemResult { kRead, kSkipped };

ItemResult ReadItem(std::string_view item, size_t line, ReadQuestion* q, std::string* why) {
  const size_t open = FindUnescaped(item, '{');
  const size_t close = FindUnescaped(item, '}', open + 1);
  std::string_view text = format::Trim(item.substr(0, open));
  if (text.starts_with("::")) {
    const size_t end = FindTitleEnd(text, 2);
    if (end == std::string_view::npos) {
      *why = "the title is not closed with ::";
      return ItemResult::kSkipped;
    }
    text = format::Trim(text.substr(end + 2));
  }
  const TextFormat question_format = TakeFormatMark(&text, TextFormat::kAsIs);
  std::string_view body = item.substr(open + 1, close - open - 1);
  // "####" starts the general feedback, which may hold "=" and "~".
  for (size_t pos = 0; (pos = FindUnescaped(body, '#', pos)) != std::string_view::npos; ++pos) {
    if (body.substr(pos).starts_with("####")) {
      body = body.substr(0, pos);
      break;
    }
  }
  body = format::Trim(body);
  const bool text_after = !format::Trim(item.substr(close + 1)).empty();
  const Text upper = ToUpper(body);
  if (body.empty()) {
    *why = "an essay question";
    return ItemResult::kSkipped;
  }
  if (upper == "T" || upper == "F" || upper == "TRUE" || upper == "FALSE" ||
      upper.starts_with("T#") || upper.starts_with("F#") || upper.starts_with("TRUE#") ||
      upper.starts_with("FALSE#")) {
    *why = "a true/false question";
    return ItemResult::kSkipped;
  }
  if (body[0] == '#') {
    *why = "a numeric question";
    return ItemResult::kSkipped;
  }
  // The answers: each starts at an unescaped "=" or "~".
  std::vector<size_t> starts;
  for (size_t pos = 0; pos < body.size();) {
    const unsigned char b = static_cast<unsigned char>(body[pos]);
    if (b >= 0x80 || b == '\\') {
      pos += 2;
      continue;
    }
    if (b == '=' || b == '~') starts.push_back(pos);
    ++pos;
  }
  if (starts.empty() || !format::Trim(body.substr(0, starts[0])).empty()) {
    *why = "answers that do not start with = or ~";
    return ItemResult::kSkipped;
  }
  std::vector<std::pair<char, std::string_view>> answers;
  for (size_t k = 0; k < starts.size(); ++k) {
    const size_t from = starts[k] + 1;
    const size_t to = k + 1 < starts.size() ? starts[k + 1] : body.size();
    answers.push_back({body[starts[k]], body.substr(from, to - from)});
  }
  size_t right = 0, wrong = 0;
  bool weighted = false;
  for (const auto& [kind, answer] : answers) {
    if (answer.find("->") != std::string_view::npos) {
      *why = "a matching question";
      return ItemResult::kSkipped;
    }
    if (format::Trim(answer).starts_with("%")) weighted = true;
    (kind == '=' ? right : wrong) += 1;
  }
  // The kind is told by the answers alone; text after them makes a
  // missing-word question only of a question that would be read.
  if (wrong == 0) {
    *why = "a short-answer question";
    return ItemResult::kSkipped;
  }
  if (weighted) {
    *why = "answers with weights";
    return ItemResult::kSkipped;
  }
  if (right != 1) {
    *why = right == 0 ? "no right answer" : "several right answers";
    return ItemResult::kSkipped;
  }
  if (text_after) {
    *why = "text after the answers (a missing-word question)";
    return ItemResult::kSkipped;
  }
  q->question = ItemText(text, question_format, line);
  Text right_text;
  TextList wrongs;
  for (const auto& [kind, answer] : answers) {
    std::string_view a = answer;
    const size_t feedback = FindUnescaped(a, '#');
    if (feedback != std::string_view::npos) a = a.substr(0, feedback);
    a = format::Trim(a);
    const TextFormat answer_format = TakeFormatMark(&a, question_format);
    Text t = ItemText(a, answer_format, line);
    if (kind == '=') {
      right_text = std::move(t);
    } else {
      wrongs.push_back(std::move(t));
    }
  }
  q->options.push_back(std::move(right_text));
  for (Text& w : wrongs) q->options.push_back(std::move(w));
  return ItemResult::kRead;
}

}  // namespace

ReadBank ReadGift(std::string_view gbk) {
  ReadBank bank;
  // Read line by line: no list of the lines is made.
  LineReader reader(gbk);
  std::string_view raw;
  size_t i = 0;  // the lines read
  // An item is known by where its lines start and end in the text, and its
  // text is put together only when it is read: a file without blank lines
  // is one item, which costs nothing more until then.
  bool has_item = false;
  size_t item_line = 0;
  size_t item_from = 0;
  size_t item_to = 0;
  BlockState block;
  size_t questions = 0;  // the items with an answer block
  auto finish = [&]() {
    ReadQuestion q;
    q.line = item_line;
    std::string why;
    // An item without a block is a description, skipped unjoined.
    ItemResult result = ItemResult::kSkipped;
    if (block.opened) {
      ++questions;
      result = ReadItem(ItemLines(gbk.substr(item_from, item_to - item_from)), item_line, &q, &why);
    } else {
      why = "a description (text without answers)";
    }
    if (result == ItemResult::kRead) {
      bank.questions.push_back(std::move(q));
    } else {
      bank.skipped.push_back({item_line, why});
    }
    has_item = false;
    block = BlockState();
  };
  for (; reader.Next(&raw); ++i) {
    const std::string_view line = format::Trim(raw);
    if (IsComment(line, block.InBlock())) continue;
    if (line.empty() && !block.InBlock()) {
      if (has_item) finish();
      continue;
    }
    if (!has_item) {
      has_item = true;
      item_line = i + 1;
      item_from = static_cast<size_t>(raw.data() - gbk.data());
    }
    item_to = reader.offset();
    block.Add(line);
  }
  if (block.InBlock()) return bank.Fail(item_line, "the answer block is not closed");
  if (has_item) finish();
  if (questions == 0) return bank.Fail(i == 0 ? 1 : i, "no question with answers { ... }");
  return bank;
}

}  // namespace xiti
