// SPDX-License-Identifier: Apache-2.0
#include "toolkit/text_lines.h"

#include <algorithm>
#include <limits>
#include <new>

namespace xiti {
using line_ends::LineEnd;

// Stops once at_ reaches the end, so a final line end adds no empty line: for "a\r\n" the first
// call moves at_ to 3, the text's size.
bool LineReader::Next(std::string_view* line) {
  if (at_ >= text_.size()) return false;
  size_t next = 0;
  const size_t end = LineEnd(text_, at_, &next);
  *line = text_.substr(at_, end - at_);
  at_ = next;
  return true;
}

size_t CountLines(std::string_view text) {
  size_t count = 0;
  LineReader reader(text);
  std::string_view line;
  while (reader.Next(&line)) ++count;
  return count;
}

LineIndex::LineIndex(std::string_view text) {
  // Marks are uint32_t offsets, so a longer text could not be indexed.
  if (text.size() > std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
  // Counted first, so that the marks take one exact allocation.
  marks_.reserve((CountLines(text) + kStride - 1) / kStride);
  size_t at = 0;
  while (at < text.size()) {
    if (count_ % kStride == 0) marks_.push_back(static_cast<uint32_t>(at));
    size_t next = 0;
    LineEnd(text, at, &next);
    at = next;
    ++count_;
  }
}

size_t LineIndex::Start(std::string_view text, size_t i) const {
  size_t at = marks_[i / kStride];
  for (size_t k = i % kStride; k > 0; --k) LineEnd(text, at, &at);
  return at;
}

std::string_view LineIndex::Line(std::string_view text, size_t i) const {
  const size_t start = Start(text, i);
  size_t next = 0;
  return text.substr(start, LineEnd(text, start, &next) - start);
}

LineIterator::LineIterator(std::string_view text, size_t offset)
    : text_(text), at_(std::min(offset, text.size())) {
  if (at_ < text_.size()) {
    const size_t end = LineEnd(text_, at_, &next_);
    line_ = text_.substr(at_, end - at_);
  } else {
    next_ = at_;
  }
}

void TextLines::DropFront(size_t n) {
  // The index holds offsets into text(), so it is rebuilt after first_ moves.
  first_ += n >= size() ? text().size() : index_.Start(text(), n);
  index_ = LineIndex(text());
}

Text TextLines::TakeText() && {
  // Moved out first; *this is then reset so first_ and the index describe no moved-out string.
  Text whole = std::move(text_);
  *this = TextLines();
  return whole;
}

bool operator==(const TextLines& a, const TextLines& b) {
  if (a.size() != b.size()) return false;
  // Views leave out line ends, so only the bytes of the lines are compared.
  return std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace xiti
