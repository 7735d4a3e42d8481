// SPDX-License-Identifier: Apache-2.0
// The lines of a text without a record per line.
//
// Lines end as SplitLineViews ends them (CR LF, a lone LF or a lone CR; a
// line end at the very end adds no empty line). A list of views costs 16
// bytes a line, eight times a file of bare CR LF lines; these types keep
// only the number of lines and the offset of every 16th line start, so a
// line is found by reading at most 15 lines past a mark, and a walk from the
// first line to the last reads each byte once.
//
//   LineReader  walks the lines of a text, one after another.
//   LineIndex   the marks alone; the text is given to each look-up.
//   TextLines   a text held once, with its index (a value: copies and moves
//               keep it whole).
//   LinesOf     a text someone else holds, with its index.
//
// All are immutable once built except LineReader, which belongs to the
// thread that walks with it; reading from several threads at once is safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

#include "toolkit/text.h"

namespace xiti {

namespace line_ends {

// The end of the line that starts at `at` (the first CR or LF, or the
// text's end); *next gets where the next line starts. Inline: walks call it
// once a line.
inline size_t LineEnd(std::string_view text, size_t at, size_t* next) {
  const char* const data = text.data();
  const size_t n = text.size();
  size_t i = at;
  while (i < n && data[i] != '\r' && data[i] != '\n') ++i;
  if (i == n) {
    *next = n;
  } else {
    *next = i + ((data[i] == '\r' && i + 1 < n && data[i + 1] == '\n') ? 2 : 1);
  }
  return i;
}

}  // namespace line_ends

class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}
  // The next line, or false after the last.
  bool Next(std::string_view* line);
  // Where the next line starts.
  size_t offset() const { return at_; }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

// The number of lines SplitLineViews gives, without building them.
size_t CountLines(std::string_view text);

class LineIndex {
 public:
  LineIndex() = default;
  // Throws std::bad_alloc for a text of 4 GB or more, as for a text that
  // does not fit in memory: offsets are 32 bits.
  explicit LineIndex(std::string_view text);

  size_t size() const { return count_; }
  // Line i (0-based, i < size()) of text, the text the index was built from.
  std::string_view Line(std::string_view text, size_t i) const;
  // Where line i starts in text (0-based, i < size()).
  size_t Start(std::string_view text, size_t i) const;

 private:
  static constexpr size_t kStride = 16;
  size_t count_ = 0;
  std::vector<uint32_t> marks_;  // the start of line 0, kStride, 2 * kStride, ...
};

// A forward iterator over the lines of a text.
class LineIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = std::string_view;
  using difference_type = std::ptrdiff_t;
  using pointer = const std::string_view*;
  using reference = std::string_view;

  LineIterator() = default;
  // At the line that starts at offset (text.size(): the end).
  LineIterator(std::string_view text, size_t offset);

  std::string_view operator*() const { return line_; }
  LineIterator& operator++() {
    at_ = next_;
    if (at_ < text_.size()) {
      const size_t end = line_ends::LineEnd(text_, at_, &next_);
      line_ = text_.substr(at_, end - at_);
    } else {
      line_ = {};
    }
    return *this;
  }
  LineIterator operator++(int) {
    LineIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const LineIterator& other) const { return at_ == other.at_; }

 private:
  std::string_view text_;
  size_t at_ = 0;    // where the current line starts; text_.size() at the end
  size_t next_ = 0;  // where the line after it starts
  std::string_view line_;
};

// The lines of a text that the caller keeps alive and unchanged.
class LinesOf {
 public:
  explicit LinesOf(std::string_view text) : text_(text), index_(text) {}
  size_t size() const { return index_.size(); }
  bool empty() const { return index_.size() == 0; }
  std::string_view operator[](size_t i) const { return index_.Line(text_, i); }
  LineIterator begin() const { return LineIterator(text_, 0); }
  LineIterator end() const { return LineIterator(text_, text_.size()); }

 private:
  std::string_view text_;
  LineIndex index_;
};

class TextLines {
 public:
  TextLines() = default;
  explicit TextLines(Text text) : text_(std::move(text)), index_(text_) {}

  // Copies and moves keep the lines: the index holds offsets, not addresses.

  size_t size() const { return index_.size(); }
  bool empty() const { return index_.size() == 0; }
  // Line i, 0-based (i < size()).
  std::string_view operator[](size_t i) const { return index_.Line(text(), i); }
  LineIterator begin() const { return LineIterator(text(), 0); }
  LineIterator end() const { return LineIterator(text(), text().size()); }

  // The text of the lines (after any dropped ones).
  std::string_view text() const { return std::string_view(text_).substr(first_); }
  // Leaves out the first n lines (all when n >= size()); the text keeps them.
  void DropFront(size_t n);
  // The whole text as it was given, dropped lines included; leaves no lines.
  Text TakeText() &&;

  // The same lines, whatever ends them.
  friend bool operator==(const TextLines& a, const TextLines& b);

 private:
  Text text_;
  size_t first_ = 0;  // where the first line not dropped starts
  LineIndex index_;   // of text()
};

}  // namespace xiti
