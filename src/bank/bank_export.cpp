// SPDX-License-Identifier: Apache-2.0
#include "bank/bank_export.h"

#include "bank/format_lines.h"
#include "toolkit/codec.h"
#include "toolkit/html.h"

namespace xiti {
namespace {

// Pairs an export format with the name a user types for it; ExportFormatNamed and
// ExportFormatNames both read these pairs from kNames.
struct ExportName {
  ExportFormat format;
  const char* name;
};

// A format needs an entry here, or ExportFormatNamed never finds it by name.
constexpr ExportName kNames[] = {{ExportFormat::kLine, "line"},
                                 {ExportFormat::kAiken, "aiken"},
                                 {ExportFormat::kGift, "gift"},
                                 {ExportFormat::kMoodleXml, "moodle-xml"},
                                 {ExportFormat::kCsv, "csv"}};

// True when t holds a CR or LF anywhere; the line, Aiken and GIFT checks refuse such a text
// because each of their texts must stay on one line.
bool HasLineBreak(std::string_view t) { return t.find_first_of("\r\n") != std::string_view::npos; }

// Blanks at an end are dropped by every reader but the line format's.
bool Trimmed(std::string_view t) { return format::Trim(t) == t; }

// What a target cannot hold in one text; empty when it can.
using Check = std::string (*)(std::string_view text, bool is_question);

// Gives the first rule t breaks, checked in the order written, so an empty text is reported as
// empty before anything else; the question-only rules apply to the question line, the one a reader
// could take for an option or answer line.
std::string AikenCheck(std::string_view t, bool is_question) {
  if (t.empty()) return "an empty text";
  if (HasLineBreak(t)) return "a line break";
  if (!Trimmed(t)) return "a blank at an end";
  if (is_question) {
    // Moodle reads such a line as an option ("A.I. stands for?"), or passes
    // over a line of one character.
    if (StartsLikeAikenOption(t)) return "a question text that starts like an option";
    // ReadAiken takes any line starting with "ANSWER:" for the answer line, so such a question
    // would close a question that has no text.
    if (t.starts_with("ANSWER:")) return "a question text that starts like the answer line";
    if (t.size() == 1) return "a question text of one character, which Moodle passes over";
  }
  return "";
}

// Whether a GIFT reader takes the start of t for a format mark.
bool StartsWithFormatMark(std::string_view t) {
  // Only ten characters are lowered: "[markdown]", the longest mark, is ten long; lowering makes
  // "[HTML]" match as "[html]" does.
  const Text lower = ToLower(t.substr(0, 10));
  for (const std::string_view mark : {"[html]", "[moodle]", "[plain]", "[markdown]"}) {
    if (lower.starts_with(mark)) return true;
  }
  return false;
}

std::string GiftCheck(std::string_view t, bool is_question) {
  if (t.empty()) return "an empty text";
  if (HasLineBreak(t)) return "a line break";
  if (!Trimmed(t)) return "a blank at an end";
  // No mark is ever written: a text that starts with one would lose it.
  if (StartsWithFormatMark(t)) return "a text that starts like a format mark";
  // A GIFT line starting with "//" is a comment, so such a question would vanish.
  if (is_question && t.starts_with("//")) return "a question text that starts like a comment";
  // A leading % reads as a weight such as %50% and "->" as a matching pair, so the answer would
  // change meaning.
  if (!is_question && (t.starts_with("%") || t.find("->") != std::string_view::npos)) {
    return "an answer that reads as a weight or a match";
  }
  return "";
}

// CsvQuote carries commas, quotes and line breaks, so only an empty text or a blank at an end
// refuses a CSV text.
std::string CsvCheck(std::string_view t, bool is_question) {
  if (t.empty()) return "an empty text";
  if (!Trimmed(t)) return "a blank at an end";
  return "";
}

// The line format keeps blanks and empty texts, so only a line break, which would split the
// question, refuses here; ExportBank checks the separator.
std::string LineCheck(std::string_view t, bool) {
  if (HasLineBreak(t)) return "a line break";
  return "";
}

// Any byte below 0x20 except tab is refused, CR and LF included; bytes from 0x20 up pass, so
// multibyte text is untouched.
std::string XmlCheck(std::string_view t, bool) {
  for (const char c : t) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 && b != '\t') return "a control character";
  }
  return "";
}

// utf8 with GIFT's special characters escaped (they never stand inside a
// UTF-8 sequence, so a byte walk is enough).
std::string GiftEscape(std::string_view utf8) {
  std::string out;
  for (const char c : utf8) {
    // Each special character gets a backslash before it: "a=b" becomes "a\=b", and a backslash,
    // being in the set, is doubled.
    if (std::string_view("~=#{}:\\").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

std::string CsvQuote(std::string_view utf8) {
  // A field with no comma, quote, CR or LF is written bare; any other field is put in quotes with
  // each inner quote doubled, so a"b becomes "a""b".
  if (utf8.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(utf8);
  std::string out = "\"";
  for (const char c : utf8) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Builds one multichoice question whose name is its question text; option 0 gets fraction 100 and
// every other 0, because the right option comes first.
std::string MoodleQuestion(size_t number, const std::string& question,
                           const std::vector<std::string>& options) {
  std::string x;
  x += "<!-- question: " + std::to_string(number) + "  -->\r\n";
  x += "  <question type=\"multichoice\">\r\n";
  x += "    <name>\r\n      <text><![CDATA[" + HtmlEscaped(question) +
       "]]></text>\r\n    </name>\r\n";
  x += "    <questiontext format=\"html\">\r\n      <text><![CDATA[" + HtmlEscaped(question) +
       "]]></text>\r\n    </questiontext>\r\n";
  x += "    <generalfeedback format=\"html\">\r\n      <text></text>\r\n    </generalfeedback>\r\n";
  x += "    <defaultgrade>1.0000000</defaultgrade>\r\n";
  x += "    <penalty>0.3333333</penalty>\r\n";
  x += "    <hidden>0</hidden>\r\n";
  x += "    <idnumber></idnumber>\r\n";
  x += "    <single>true</single>\r\n";
  x += "    <shuffleanswers>true</shuffleanswers>\r\n";
  x += "    <answernumbering>abc</answernumbering>\r\n";
  for (const char* feedback :
       {"correctfeedback", "partiallycorrectfeedback", "incorrectfeedback"}) {
    x += std::string("    <") + feedback + " format=\"html\">\r\n      <text></text>\r\n    </" +
         feedback + ">\r\n";
  }
  for (size_t k = 0; k < options.size(); ++k) {
    x +=
        std::string("    <answer fraction=\"") + (k == 0 ? "100" : "0") + "\" format=\"html\">\r\n";
    x += "      <text><![CDATA[" + HtmlEscaped(options[k]) + "]]></text>\r\n";
    x += "      <feedback format=\"html\">\r\n        <text></text>\r\n      </feedback>\r\n";
    x += "    </answer>\r\n";
  }
  x += "  </question>\r\n\r\n";
  return x;
}

}  // namespace

std::string ExportFormatNames(std::string_view between, std::string_view last) {
  return JoinedFormatNames(kNames, between, last);
}

// Exact, case-sensitive match, so "gift" is found but "GIFT" gives nullopt.
std::optional<ExportFormat> ExportFormatNamed(std::string_view name) {
  for (const ExportName& n : kNames) {
    if (name == n.name) return n.format;
  }
  return std::nullopt;
}

// Stops at the first text a format cannot hold: out.refused is that question's 1-based number,
// out.reason the rule it broke, and bytes stays empty; otherwise bytes holds the whole file.
Exported ExportBank(const std::vector<ReadQuestion>& questions, ExportFormat format,
                    const ExportOptions& options) {
  Exported out;
  Check check = LineCheck;
  switch (format) {
    case ExportFormat::kLine:
      check = LineCheck;
      break;
    case ExportFormat::kAiken:
      check = AikenCheck;
      break;
    case ExportFormat::kGift:
      check = GiftCheck;
      break;
    case ExportFormat::kMoodleXml:
      check = XmlCheck;
      break;
    case ExportFormat::kCsv:
      check = CsvCheck;
      break;
  }
  // Every format but the line format is written in UTF-8; the line format stays GBK unless
  // line_encoding asks for UTF-8.
  const bool utf8 = format != ExportFormat::kLine || options.line_encoding == Encoding::kUtf8;
  std::string body;
  if (format == ExportFormat::kCsv) body += kUtf8Bom;
  if (format == ExportFormat::kMoodleXml)
    body += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<quiz>\r\n";
  for (size_t i = 0; i < questions.size(); ++i) {
    const ReadQuestion& q = questions[i];
    // Clears bytes so a refusal never carries part of a file.
    auto refuse = [&](std::string reason) {
      out.refused = i + 1;
      out.reason = std::move(reason);
      out.bytes.clear();
      return out;
    };
    // Every text as the file will hold it.
    std::vector<std::string> texts;
    // k runs to options.size() inclusive: text 0 is the question and text k is option k-1, so
    // three options give four texts, checked in order.
    for (size_t k = 0; k <= q.options.size(); ++k) {
      const Text& t = k == 0 ? q.question : q.options[k - 1];
      std::string why = check(t, k == 0);
      // Tested on the GBK text before conversion; this reason replaces any reason the format check
      // gave.
      if (format == ExportFormat::kLine && !options.separator.empty() &&
          FindSubtext(t, options.separator) != -1) {
        why = "the separator inside a text";
      }
      if (!why.empty()) return refuse(why);
      // A text whose bytes do not decode as GBK refuses its question rather than being written
      // changed.
      if (utf8) {
        std::optional<std::string> u = GbkToUtf8Exact(t);
        if (!u) return refuse("bytes that are not GBK text");
        texts.push_back(std::move(*u));
      } else {
        texts.push_back(t);
      }
    }
    // Options are lettered A to Z, so a 27th option would have no letter.
    if (format == ExportFormat::kAiken && q.options.size() > 26)
      return refuse("more than 26 options");
    // Only the first row can be mistaken for a header: its question is compared, ignoring case,
    // with "question" and three Chinese header words.
    if (format == ExportFormat::kCsv && i == 0) {
      const Text head = ToLower(q.question);
      if (head == "question" || head == Utf8ToGbk("题目") || head == Utf8ToGbk("题干") ||
          head == Utf8ToGbk("问题")) {
        return refuse("a first question that reads as a header row");
      }
    }
    // The options as they will be written, the right one first.
    const std::vector<std::string> opts(texts.begin() + 1, texts.end());
    switch (format) {
      case ExportFormat::kLine: {
        // The separator is converted like the texts so that each line is in one encoding.
        const std::string sep = utf8 ? GbkToUtf8(options.separator) : options.separator;
        body += texts[0];
        for (const std::string& o : opts) body += sep + o;
        body += "\r\n";
        break;
      }
      case ExportFormat::kAiken: {
        body += texts[0] + "\r\n";
        for (size_t k = 0; k < opts.size(); ++k) {
          body += std::string(1, static_cast<char>('A' + k)) + ". " + opts[k] + "\r\n";
        }
        // Always A, because the right option is written first and so gets letter A.
        body += "ANSWER: A\r\n\r\n";
        break;
      }
      case ExportFormat::kGift: {
        body += GiftEscape(texts[0]) + " {\r\n";
        for (size_t k = 0; k < opts.size(); ++k) {
          // "=" marks the first option, the right one, and "~" each other one.
          body += std::string("\t") + (k == 0 ? "=" : "~") + GiftEscape(opts[k]) + "\r\n";
        }
        body += "}\r\n\r\n";
        break;
      }
      case ExportFormat::kMoodleXml:
        body += MoodleQuestion(i + 1, texts[0], opts);
        break;
      case ExportFormat::kCsv: {
        body += CsvQuote(texts[0]);
        for (const std::string& o : opts) body += "," + CsvQuote(o);
        body += "\r\n";
        break;
      }
    }
  }
  // Closes the quiz element opened before the first question, even when there are no questions.
  if (format == ExportFormat::kMoodleXml) body += "</quiz>\r\n";
  out.bytes = std::move(body);
  return out;
}

}  // namespace xiti
