// SPDX-License-Identifier: Apache-2.0
// The server's answer to the package request, taken apart as its bytes
// arrive in chunks of any size: the header is gathered until its blank line
// (CR LF CR LF), its status line and Content-Length are read, and the bytes
// after the blank line are body, up to the announced length (what follows
// it is not body) and never more than a set limit. Only a plain body is
// taken: an answer with a Transfer-Encoding, a Content-Length that is not a
// number, or several that differ is refused.
//
// A pure incremental parser: no I/O, no clock. One instance per response,
// used by one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace xiti {

class DownloadResponse {
 public:
  enum class Error {
    kNone,
    kNoHeader,       // the response ended before its header was complete
    kHeaderTooLong,  // no blank line within kMaxHeaderBytes
    kBadStatusLine,  // not "HTTP/x.y NNN ..."
    kNotOk,          // a status other than 200
    kShortBody,      // fewer body bytes than the Content-Length announced
    kNotPlainBody,   // a Transfer-Encoding (chunked, say): not a plain body
    kBadLength,      // a Content-Length that does not parse, or two that differ
    kTooLarge,       // announced or received beyond the body limit
  };

  static constexpr size_t kMaxHeaderBytes = 64 * 1024;

  // max_body_bytes: the largest body taken; more is kTooLarge.
  explicit DownloadResponse(int64_t max_body_bytes) : max_body_bytes_(max_body_bytes) {}

  // Takes the next chunk and gives the body bytes it holds (none while the
  // header is incomplete, none after an error). Bytes beyond the announced
  // Content-Length are not body. The view is valid until the next call.
  std::string_view Feed(std::string_view chunk);

  // The response has ended (the connection closed): the final verdict.
  // kNone means the body is complete.
  Error Finish();

  bool header_complete() const { return header_complete_; }
  // The whole announced body has arrived: nothing more is needed.
  bool body_complete() const {
    return error_ == Error::kNone && content_length_ && body_bytes_ == *content_length_;
  }
  // The error known so far (kNone while everything is fine).
  Error error() const { return error_; }
  int status() const { return status_; }
  std::optional<int64_t> content_length() const { return content_length_; }
  int64_t body_bytes() const { return body_bytes_; }

 private:
  std::string_view TakeBody(std::string_view bytes);
  void ReadHeader(std::string_view header);

  const int64_t max_body_bytes_;
  std::string header_;  // gathered until the blank line
  bool header_complete_ = false;
  Error error_ = Error::kNone;
  int status_ = 0;
  std::optional<int64_t> content_length_;
  int64_t body_bytes_ = 0;
};

}  // namespace xiti
