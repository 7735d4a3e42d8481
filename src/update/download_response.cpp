// SPDX-License-Identifier: Apache-2.0
#include "update/download_response.h"

#include <algorithm>

namespace xiti {
namespace {

constexpr std::string_view kBlankLine = "\r\n\r\n";

// Only ASCII letters are lowered, so no locale is involved.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "HTTP/1.0 200 OK" -> 200; 0 when the line is not a status line.
int ParseStatusLine(std::string_view line) {
  // The "http/" prefix is matched in any case; anything else gives 0 and so kBadStatusLine.
  if (line.size() < 5 || !EqualsIgnoringCase(line.substr(0, 5), "http/")) return 0;
  const size_t space = line.find(' ');
  if (space == std::string_view::npos) return 0;
  std::string_view rest = line.substr(space);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  // The code must be three digits followed by a space or the end. "HTTP/1.1 404 Not Found" gives
  // 404, while "HTTP/1.0 2000" gives 0.
  if (rest.size() < 3 || !IsDigit(rest[0]) || !IsDigit(rest[1]) || !IsDigit(rest[2])) return 0;
  if (rest.size() > 3 && rest[3] != ' ') return 0;
  return (rest[0] - '0') * 100 + (rest[1] - '0') * 10 + (rest[2] - '0');
}

// A decimal length of up to 18 digits; nullopt otherwise.
std::optional<int64_t> ParseLength(std::string_view value) {
  value = TrimBlanks(value);
  // At most 18 digits keeps n below 10^18, under the int64_t maximum of about 9.2 * 10^18, so the
  // sum cannot overflow.
  if (value.empty() || value.size() > 18) return std::nullopt;
  int64_t n = 0;
  for (const char c : value) {
    if (!IsDigit(c)) return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

std::string_view DownloadResponse::Feed(std::string_view chunk) {
  // Once an error is set, every later chunk gives nothing.
  if (error_ != Error::kNone) return {};
  if (header_complete_) return TakeBody(chunk);

  // Look for the blank line across the boundary with what came before.
  const size_t seen = header_.size();
  // The search starts 3 bytes back. If header_ holds 100 bytes ending in "\r\n\r" and the chunk
  // starts with "\n", the search from 97 finds the blank line.
  const size_t from = seen >= kBlankLine.size() - 1 ? seen - (kBlankLine.size() - 1) : 0;
  header_.append(chunk);
  const size_t blank = header_.find(kBlankLine, from);
  if (blank == std::string::npos) {
    // Without a blank line, more than kMaxHeaderBytes buffered is an error. The swap frees the
    // buffer, where clear would keep its memory.
    if (header_.size() > kMaxHeaderBytes) {
      error_ = Error::kHeaderTooLong;
      std::string().swap(header_);
    }
    return {};
  }
  // The blank line may arrive in a chunk that takes the header past the limit, so the length is
  // checked again here.
  if (blank + kBlankLine.size() > kMaxHeaderBytes) {
    error_ = Error::kHeaderTooLong;
    std::string().swap(header_);
    return {};
  }
  header_complete_ = true;
  ReadHeader(std::string_view(header_).substr(0, blank));
  if (error_ != Error::kNone) return {};
  // The body bytes that came with the header stay in header_ until the next
  // call, where the view points.
  return TakeBody(std::string_view(header_).substr(blank + kBlankLine.size()));
}

void DownloadResponse::ReadHeader(std::string_view header) {
  // The first line is the status line; with no CR LF the whole header is taken as it.
  const size_t end = header.find("\r\n");
  status_ = ParseStatusLine(header.substr(0, end));
  if (status_ == 0) {
    error_ = Error::kBadStatusLine;
    return;
  }
  // Any code but 200, redirects included, ends the download.
  if (status_ != 200) {
    error_ = Error::kNotOk;
    return;
  }
  size_t pos = end == std::string_view::npos ? header.size() : end + 2;
  while (pos < header.size()) {
    size_t next = header.find("\r\n", pos);
    if (next == std::string_view::npos) next = header.size();
    const std::string_view line = header.substr(pos, next - pos);
    pos = next + 2;
    const size_t colon = line.find(':');
    // Lines without a colon are skipped.
    if (colon == std::string_view::npos) continue;
    const std::string_view name = TrimBlanks(line.substr(0, colon));
    // Any Transfer-Encoding is refused, because only bodies read as they come are handled.
    if (EqualsIgnoringCase(name, "transfer-encoding")) {
      error_ = Error::kNotPlainBody;
      return;
    }
    if (EqualsIgnoringCase(name, "content-length")) {
      const std::optional<int64_t> length = ParseLength(line.substr(colon + 1));
      // A repeated Content-Length must agree: 10 and 10 pass, 10 and 12 give kBadLength.
      if (!length || (content_length_ && *content_length_ != *length)) {
        error_ = Error::kBadLength;
        return;
      }
      content_length_ = length;
    }
  }
  // A declared length over the limit fails before any body byte is taken.
  if (content_length_ && *content_length_ > max_body_bytes_) error_ = Error::kTooLarge;
}

std::string_view DownloadResponse::TakeBody(std::string_view bytes) {
  if (content_length_) {
    // Bytes past the declared length are dropped. With a length of 100, 90 taken and a chunk of
    // 30, only 10 are returned.
    const int64_t room = std::max<int64_t>(*content_length_ - body_bytes_, 0);
    if (static_cast<int64_t>(bytes.size()) > room)
      bytes = bytes.substr(0, static_cast<size_t>(room));
  } else if (static_cast<int64_t>(bytes.size()) > max_body_bytes_ - body_bytes_) {
    error_ = Error::kTooLarge;
    return {};
  }
  body_bytes_ += static_cast<int64_t>(bytes.size());
  return bytes;
}

// Called at the close. A recorded error comes first, then a missing header, then a body shorter
// than its length; without a length any body within the limit is complete.
DownloadResponse::Error DownloadResponse::Finish() {
  if (error_ != Error::kNone) return error_;
  if (!header_complete_) return Error::kNoHeader;
  if (content_length_ && body_bytes_ < *content_length_) return Error::kShortBody;
  return Error::kNone;
}

}  // namespace xiti
