// SPDX-License-Identifier: Apache-2.0
// GIFT, the multiple-choice subset, as Moodle reads it:
//   // a comment line
//   ::title::[format]question text { =right ~wrong ~wrong }
// Questions are separated by blank lines and may span lines; "\~ \= \# \{
// \} \: \\" stand for the character itself; "#feedback" after an answer is
// dropped. A question with one "=" and at least one "~" answer is read;
// every other kind (true/false, numeric, matching, short answer, missing
// word, essay, weighted answers) is skipped and counted. "$CATEGORY:" lines
// are ignored.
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

bool IsComment(std::string_view line) {
  return line.starts_with("//") || line.starts_with("$CATEGORY:");
}

// The text of the item whose lines make up stretch: its lines trimmed and
// joined by line breaks, without the comments outside its answer block.
Text ItemText(std::string_view stretch) {
  Text item;
  BlockState block;
  LineReader reader(stretch);
  std::string_view raw;
  bool first = true;
  while (reader.Next(&raw)) {
    const std::string_view line = format::Trim(raw);
    if (!block.InBlock() && IsComment(line)) continue;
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

enum class ItemResult { kRead, kSkipped, kBad };

ItemResult ReadItem(std::string_view item, ReadQuestion* q, std::string* why) {
  const size_t open = FindUnescaped(item, '{');
  if (open == std::string_view::npos) {
    *why = "no answer block { ... }";
    return ItemResult::kBad;
  }
  const size_t close = FindUnescaped(item, '}', open + 1);
  if (close == std::string_view::npos) {
    *why = "the answer block is not closed";
    return ItemResult::kBad;
  }
  std::string_view text = format::Trim(item.substr(0, open));
  if (text.starts_with("::")) {
    const size_t end = text.find("::", 2);
    if (end == std::string_view::npos) {
      *why = "the title is not closed with ::";
      return ItemResult::kBad;
    }
    text = format::Trim(text.substr(end + 2));
  }
  for (std::string_view marker : {"[html]", "[moodle]", "[plain]", "[markdown]"}) {
    if (text.starts_with(marker)) text = format::Trim(text.substr(marker.size()));
  }
  if (!format::Trim(item.substr(close + 1)).empty()) {
    *why = "text after the answers (a missing-word question)";
    return ItemResult::kSkipped;
  }
  const std::string_view body = format::Trim(item.substr(open + 1, close - open - 1));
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
  for (const auto& [kind, answer] : answers) {
    if (answer.find("->") != std::string_view::npos) {
      *why = "a matching question";
      return ItemResult::kSkipped;
    }
    if (format::Trim(answer).starts_with("%")) {
      *why = "answers with weights";
      return ItemResult::kSkipped;
    }
    (kind == '=' ? right : wrong) += 1;
  }
  if (right != 1 || wrong == 0) {
    *why = right == 0   ? "no right answer"
           : wrong == 0 ? "a short-answer question"
                        : "several right answers";
    return ItemResult::kSkipped;
  }
  q->question = OneLine(Unescape(text));
  Text right_text;
  TextList wrongs;
  for (const auto& [kind, answer] : answers) {
    std::string_view a = answer;
    const size_t feedback = FindUnescaped(a, '#');
    if (feedback != std::string_view::npos) a = a.substr(0, feedback);
    Text t = OneLine(Unescape(format::Trim(a)));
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
  auto finish = [&]() -> bool {
    ReadQuestion q;
    q.line = item_line;
    std::string why;
    // An item without a block is refused as ReadItem refuses it, unjoined.
    const ItemResult result =
        block.opened ? ReadItem(ItemText(gbk.substr(item_from, item_to - item_from)), &q, &why)
                     : (why = "no answer block { ... }", ItemResult::kBad);
    switch (result) {
      case ItemResult::kRead:
        bank.questions.push_back(std::move(q));
        break;
      case ItemResult::kSkipped:
        bank.skipped.push_back({item_line, why});
        break;
      case ItemResult::kBad:
        bank.Fail(item_line, why);
        return false;
    }
    has_item = false;
    block = BlockState();
    return true;
  };
  for (; reader.Next(&raw); ++i) {
    const std::string_view line = format::Trim(raw);
    if (!block.InBlock() && IsComment(line)) continue;
    if (line.empty() && !block.InBlock()) {
      if (has_item && !finish()) return bank;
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
  if (has_item && !finish()) return bank;
  if (bank.questions.empty() && bank.skipped.empty()) {
    return bank.Fail(i == 0 ? 1 : i, "no question");
  }
  return bank;
}

}  // namespace xiti
