// SPDX-License-Identifier: Apache-2.0
#include "records/sheet_records.h"

#include <algorithm>
#include <charconv>

namespace xiti {
namespace {

// A first line that is anything else, including another version number, makes RunFromText refuse
// the whole text.
constexpr std::string_view kHeader = "xiti-run-record 1";

// After escaping, a field holds no bare tab, CR or LF, so splitting lines at LF and fields at tabs
// gives back exactly the fields written. The backslash is doubled so that a text that already
// holds a backslash followed by "t" cannot be read back as a tab.
void Escaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
}

// This reverses Escaped. It gives nullopt for a backslash at the end of the text, or for one
// followed by any other letter: "bad \escape" fails at "\e".
std::optional<std::string> Unescaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\':
        out += '\\';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

// Empty pieces are kept: "a\t\tb" gives three parts and "" gives one empty part. So parts[0]
// always exists, and an empty option field survives the round trip.
std::vector<std::string_view> Split(std::string_view line, char at) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t p = line.find(at, start);
    // When no separator is left, substr with npos takes the rest of the line.
    parts.push_back(line.substr(start, p == std::string_view::npos ? p : p - start));
    if (p == std::string_view::npos) return parts;
    start = p + 1;
  }
}

// The whole field must be the number. from_chars refuses a leading '+' or a blank, and the end
// check refuses "12x"; an empty field or one out of the type's range fails as well.
template <typename Int>
bool ParseInt(std::string_view s, Int& value) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

Text RecordKey(std::string_view question) { return ToHalfWidth(ToUpper(ToHalfWidth(question))); }

namespace {

// A character's value is its index here, so '0' is 0, 'A' is 10 and 'Z' is 31. I, L, O and U are
// not in the list, so a body holding 'U' has no value.
constexpr std::string_view kCodeDigits = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

// Multiplication by x in GF(32) with the field polynomial x^5 + x^2 + 1.
// Damm's operation a * b = x.a + b over this field is a totally
// anti-symmetric quasigroup: (c*a)*b == (c*b)*a only when a == b, and each
// row and column is a permutation. So a check that brings the running value
// back to zero catches every single substitution and every neighbour swap.
uint8_t TimesX(uint8_t v) {
  v = static_cast<uint8_t>(v << 1);
  // Bit 5 is x^5, and 0x25 is the field polynomial's bits, so the XOR drops x^5 and adds x^2 + 1.
  // For example, v = 16 shifts to 32, and 32 ^ 0x25 gives 5.
  if (v & 0x20) v ^= 0x25;
  return v;
}

// The running value after body, or nullopt for a character outside the
// alphabet.
std::optional<uint8_t> DammValue(std::string_view body) {
  uint8_t value = 0;
  for (const char c : body) {
    const size_t digit = kCodeDigits.find(c);
    if (digit == std::string_view::npos) return std::nullopt;
    // XOR is addition in this field, so each step is value = x·value + digit. For "10": 0 → 1 →
    // TimesX(1) ^ 0 = 2.
    value = static_cast<uint8_t>(TimesX(value) ^ digit);
  }
  return value;
}

}  // namespace

// For the body "1" the running value is 1 and TimesX(1) is 2, so the check is '2'. Reading "12"
// back gives 1, then 2 ^ 2 = 0.
char SheetCodeCheck(std::string_view body) {
  const std::optional<uint8_t> value = DammValue(body);
  // x.v + d == 0 in characteristic 2 when d == x.v.
  return value ? kCodeDigits[TimesX(*value)] : '\0';
}

namespace {

// The number with zeros in front up to width digits.
std::string Padded(int32_t number, int32_t width) {
  // Padding never cuts a number: a number with more digits than width is returned as it is, and
  // width 0 adds nothing.
  std::string digits = std::to_string(number);
  if (static_cast<int32_t>(digits.size()) < width) {
    digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
  }
  return digits;
}

}  // namespace

// When the body holds a character outside the alphabet, no dash or check is added, and
// ReadSheetCode reads such a code as malformed.
std::string SheetCode(const std::string& run_tag, int32_t sheet_number, int32_t width) {
  const std::string body = run_tag + Padded(sheet_number, width);
  const char check = SheetCodeCheck(body);
  return check ? body + "-" + check : body;
}

std::string SheetCodeOf(const RunRecord& run, int32_t sheet_number) {
  return SheetCode(run.tag, sheet_number, run.code_width);
}

// A count of zero or below is taken as 1, so the width is at least 1: 9 gives 1, 12 gives 2 and
// 1000 gives 4.
int32_t CodeWidthFor(int32_t sheets) {
  return static_cast<int32_t>(std::to_string(std::max(sheets, 1)).size());
}

bool CodeNumberNames(const RunRecord& run, std::string_view number, int32_t sheet_number) {
  // Only ASCII digits are accepted, so "" and "1a" never name a sheet.
  if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos) {
    return false;
  }
  if (run.code_width > 0) {
    // With width 2, only "01" names sheet 1: "1" and "001" have the wrong length. A sheet number
    // with more digits than the width can never match.
    return static_cast<int32_t>(number.size()) == run.code_width &&
           number == Padded(sheet_number, run.code_width);
  }
  // In a run without padding, a zero in front is refused: "01" does not name sheet 1.
  return number == std::to_string(sheet_number);
}

TypedSheetCode ReadSheetCode(std::string_view typed) {
  std::string folded;
  // The code is upper-cased before the letters are mapped, so a typed 'l' becomes 'L' and then
  // '1'; blanks are dropped wherever they stand.
  for (const char c : ToHalfWidth(ToUpper(ToHalfWidth(typed)))) {
    if (c == ' ' || c == '\t') continue;
    folded += c == 'O' ? '0' : c == 'I' || c == 'L' ? '1' : c;
  }
  TypedSheetCode code;
  const size_t dash = folded.rfind('-');
  // The last dash must have a body before it and exactly one character after it. So "-", "-X", a
  // code without a dash and a code with an extra character at its end are all malformed.
  if (dash == std::string::npos || dash == 0 || dash + 2 != folded.size()) return code;
  const std::string body = folded.substr(0, dash);
  // The check is verified by running over the body with the check character appended: a good code
  // brings the value back to zero. Any character outside the alphabet on either side makes the
  // code malformed, not a wrong check.
  const std::optional<uint8_t> value = DammValue(folded.substr(0, dash) + folded.back());
  if (!value) return code;
  if (*value != 0) {
    code.reading = SheetCodeReading::kWrongCheck;
    return code;
  }
  code.reading = SheetCodeReading::kValid;
  code.body = body;
  return code;
}

// Every line, the last included, ends in LF. The width field is written only when it is above
// zero, so a run without padding keeps its three-field run line.
std::string RunToText(const RunRecord& run) {
  std::string out(kHeader);
  out += "\nrun\t";
  Escaped(out, run.tag);
  out += "\t" + std::to_string(run.created);
  if (run.code_width > 0) out += "\t" + std::to_string(run.code_width);
  out += "\n";
  for (const SheetRecord& sheet : run.sheets) {
    out += "sheet\t" + std::to_string(sheet.number) + "\t";
    Escaped(out, sheet.file_name);
    out += "\n";
    for (const RecordedQuestion& q : sheet.questions) {
      out += "q\t" + std::to_string(q.number) + "\t" + std::to_string(q.bank_line) + "\t";
      Escaped(out, q.question);
      for (const Text& option : q.options) {
        out += "\t";
        Escaped(out, option);
      }
      out += "\n";
    }
  }
  return out;
}

std::optional<RunRecord> RunFromText(std::string_view text, std::string* problem) {
  // The lines one after another, split at LF with a CR before it dropped;
  // an empty piece after the last LF is no line. (A list of them would cost
  // 16 bytes a line, eight times a damaged file of bare line ends.)
  size_t at = 0;
  // For "a\n" this gives one line "a" and then stops, because at reaches the text's end.
  // "\r\n\r\n\r\n" gives three empty lines.
  auto next_line = [text, &at](std::string_view* line) {
    if (at >= text.size()) return false;
    const size_t lf = text.find('\n', at);
    const size_t end = lf == std::string_view::npos ? text.size() : lf;
    *line = text.substr(at, end - at);
    at = lf == std::string_view::npos ? text.size() : lf + 1;
    if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
    return true;
  };
  auto fail = [problem](std::string what) -> std::optional<RunRecord> {
    if (problem) *problem = std::move(what);
    return std::nullopt;
  };
  std::string_view line;
  // An empty text, a text whose first line is blank, or any other first line is refused here.
  if (!next_line(&line) || line != kHeader) {
    return fail("not a run record (no \"" + std::string(kHeader) + "\" line first)");
  }
  // A header on its own is refused, so a record always has its run line.
  if (!next_line(&line)) return fail("a run record cut short after its first line");
  RunRecord run;
  const auto head = Split(line, '\t');
  // The created time must parse in full; the tag is unescaped only after the field count and the
  // time have passed.
  if ((head.size() != 3 && head.size() != 4) || head[0] != "run" ||
      !ParseInt(head[2], run.created)) {
    return fail("line 2 is not the run's tag and time");
  }
  // A fourth field: the run's codes are padded to that width.
  if (head.size() == 4 &&
      (!ParseInt(head[3], run.code_width) || run.code_width < 1 || run.code_width > 10)) {
    return fail("line 2 gives no width of the run's codes");
  }
  const auto tag = Unescaped(head[1]);
  // An empty tag is refused, because a run is found by its tag.
  if (!tag || tag->empty()) return fail("line 2 is not the run's tag and time");
  run.tag = *tag;
  for (size_t i = 2; next_line(&line); ++i) {
    const auto parts = Split(line, '\t');
    const std::string bad = "line " + std::to_string(i + 1) + " is not part of a run record";
    // A sheet line has exactly three fields, and the file name field is unescaped.
    if (parts[0] == "sheet" && parts.size() == 3) {
      SheetRecord sheet;
      const auto name = Unescaped(parts[2]);
      if (!ParseInt(parts[1], sheet.number) || !name) return fail(bad);
      sheet.file_name = *name;
      run.sheets.push_back(std::move(sheet));
    } else if (parts[0] == "q" && parts.size() >= 4 && !run.sheets.empty()) {
      RecordedQuestion q;
      if (!ParseInt(parts[1], q.number) || !ParseInt(parts[2], q.bank_line)) return fail(bad);
      const auto question = Unescaped(parts[3]);
      if (!question) return fail(bad);
      q.question = *question;
      for (size_t f = 4; f < parts.size(); ++f) {
        const auto option = Unescaped(parts[f]);
        if (!option) return fail(bad);
        q.options.push_back(*option);
      }
      run.sheets.back().questions.push_back(std::move(q));
    } else {
      // Any other line fails the whole record, an empty line in the middle included.
      return fail(bad);
    }
  }
  // A run with a run line but no sheets is accepted.
  return run;
}

}  // namespace xiti
