// SPDX-License-Identifier: Apache-2.0
#include "update/download_response.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace xiti {
namespace {

using E = DownloadResponse::Error;

// The body gathered from every Feed of one response, and the verdict of its Finish.
struct Outcome {
  std::string body;
  E verdict;
};

// Big enough for every case but the ones about the limit.
constexpr int64_t kLimit = 40;

// Each call gets a fresh parser with the 40-byte limit, and each Feed's view is appended at once
// because it stays valid only until the next Feed; the closing check holds that every byte counted
// as body was also handed out.
Outcome FeedAll(const std::vector<std::string_view>& chunks) {
  DownloadResponse r(kLimit);
  Outcome o;
  for (std::string_view c : chunks) o.body.append(r.Feed(c));
  o.verdict = r.Finish();
  EXPECT_EQ(static_cast<int64_t>(o.body.size()), r.body_bytes());
  return o;
}

// Each response is fed three ways: whole, in two pieces cut at every position from 0 to its size
// (cut 0 gives an empty first chunk, the last cut an empty second one), and one byte at a time;
// all must give the same body and verdict.
TEST(DownloadResponse, SameResultWhereverTheChunksBreak) {
  // Ten bytes built with an explicit length so the zero byte stays in; they hold CR LF CR LF,
  // which must stay body and not be taken as a second header end.
  const std::string binary("PK\x03\x04\0\r\n\r\n\xff", 10);
  struct Case {
    std::string response;
    std::string body;
    E verdict;
  };
  // Without a Content-Length the body runs to the close, blank lines and all; "EXTRA" after the 4
  // announced bytes is dropped; a length of exactly 40 fits the limit, while an announced 41 is
  // refused before any body is handed out, so that body is empty.
  const Case cases[] = {
      {"HTTP/1.0 200 OK\r\nContent-Type: application/zip\r\nContent-Length: 10\r\n\r\n" + binary,
       binary, E::kNone},
      {"HTTP/1.1 200 OK\r\ncontent-type: x\r\n\r\nbody Content-Type: y\r\n\r\nmore",
       "body Content-Type: y\r\n\r\nmore", E::kNone},
      {"HTTP/1.0 200\r\n\r\n", "", E::kNone},
      {"HTTP/1.0 200 OK\r\nCONTENT-LENGTH:   4  \r\n\r\nabcdEXTRA", "abcd", E::kNone},
      {"HTTP/1.0 200 OK\r\ncontent-length: 10\r\n\r\nabcde", "abcde", E::kShortBody},
      {"HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", "", E::kNone},
      // Only a plain body with one readable length is taken.
      {"HTTP/1.0 200 OK\r\nContent-Length: ten\r\n\r\nabc", "", E::kBadLength},
      {"HTTP/1.0 200 OK\r\nContent-Length:\r\n\r\nabc", "", E::kBadLength},
      {"HTTP/1.0 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", "", E::kBadLength},
      {"HTTP/1.0 200 OK\r\nContent-Length: 3\r\ncontent-length: 3\r\n\r\nabc", "abc", E::kNone},
      {"HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", "",
       E::kNotPlainBody},
      {"HTTP/1.0 200 OK\r\nContent-Length: 3\r\ntransfer-encoding: identity\r\n\r\nabc", "",
       E::kNotPlainBody},
      // The limit: an announced length beyond it, or a body without one
      // that grows past it.
      {"HTTP/1.0 200 OK\r\nContent-Length: 40\r\n\r\n" + std::string(40, 'x'), std::string(40, 'x'),
       E::kNone},
      {"HTTP/1.0 200 OK\r\n\r\n" + std::string(40, 'x'), std::string(40, 'x'), E::kNone},
      {"HTTP/1.0 200 OK\r\nContent-Length: 41\r\n\r\n" + std::string(41, 'x'), "", E::kTooLarge},
      {"HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\n<h1>404</h1>", "", E::kNotOk},
      {"HTTP/1.0 302 Found\r\nLocation: /x\r\n\r\n", "", E::kNotOk},
      {"HTTP/1.0 2000 OK\r\n\r\nabc", "", E::kBadStatusLine},
      {"<html>hello</html>\r\n\r\nabc", "", E::kBadStatusLine},
      {"HTTP/1.0 200 OK\r\nContent-Type: x\r\n", "", E::kNoHeader},
      {"", "", E::kNoHeader},
  };
  for (const Case& c : cases) {
    const std::string_view r = c.response;
    SCOPED_TRACE(c.response);
    const Outcome whole = FeedAll({r});
    EXPECT_EQ(whole.body, c.body);
    EXPECT_EQ(whole.verdict, c.verdict);
    for (size_t cut = 0; cut <= r.size(); ++cut) {
      const Outcome two = FeedAll({r.substr(0, cut), r.substr(cut)});
      EXPECT_EQ(two.body, c.body) << "cut at " << cut;
      EXPECT_EQ(two.verdict, c.verdict) << "cut at " << cut;
    }
    std::vector<std::string_view> bytes;
    for (size_t i = 0; i < r.size(); ++i) bytes.push_back(r.substr(i, 1));
    // One-byte chunks make the blank line, the status line and every header name arrive split
    // across calls.
    const Outcome single = FeedAll(bytes);
    EXPECT_EQ(single.body, c.body);
    EXPECT_EQ(single.verdict, c.verdict);
  }
}

TEST(DownloadResponse, HeaderInfoAndEarlyErrors) {
  DownloadResponse r(kLimit);
  // The split falls inside the field name "Content-Length", so the name is only whole once the
  // next chunk joins the gathered header.
  EXPECT_TRUE(r.Feed("HTTP/1.0 200 OK\r\nContent-Len").empty());
  EXPECT_FALSE(r.header_complete());
  EXPECT_EQ(r.Feed("gth: 3\r\n\r\nab"), "ab");
  EXPECT_TRUE(r.header_complete());
  EXPECT_EQ(r.status(), 200);
  EXPECT_EQ(r.content_length(), 3);
  EXPECT_FALSE(r.body_complete());
  // Three were announced and "ab" already came, so of "cd" only "c" is body, and the body is
  // complete without a Finish.
  EXPECT_EQ(r.Feed("cd"), "c");
  EXPECT_TRUE(r.body_complete());  // done at once, without waiting for the close
  EXPECT_EQ(r.Finish(), E::kNone);

  // Without a length the body may grow up to the limit, not past it.
  DownloadResponse endless(kLimit);
  EXPECT_EQ(endless.Feed("HTTP/1.0 200 OK\r\n\r\n" + std::string(30, 'x')).size(), 30u);
  // 30 plus 11 is 41, beyond 40: the whole chunk is refused, not just its last byte, so nothing is
  // handed out.
  EXPECT_TRUE(endless.Feed(std::string(11, 'x')).empty());
  EXPECT_EQ(endless.error(), E::kTooLarge);
  EXPECT_FALSE(endless.body_complete());
  EXPECT_EQ(endless.Finish(), E::kTooLarge);

  DownloadResponse missing(kLimit);
  // The status is read as soon as the header ends, so the 404 is an error before the close, and
  // later bytes give no body.
  missing.Feed("HTTP/1.0 404 Not Found\r\n\r\n");
  EXPECT_EQ(missing.error(), E::kNotOk);  // known before the end
  EXPECT_EQ(missing.status(), 404);
  EXPECT_TRUE(missing.Feed("more body").empty());
}

TEST(DownloadResponse, EndlessHeaderIsRefused) {
  DownloadResponse r(kLimit);
  r.Feed("HTTP/1.0 200 OK\r\n");
  // Each line is 11 + 1000 + 2 = 1013 bytes; the loop runs for sent = 0, 1013, … 64832, so 65
  // lines, 65845 bytes, plus the 17-byte status line go past the 65536 limit with no blank line.
  const std::string line = "X-Padding: " + std::string(1000, 'x') + "\r\n";
  for (size_t sent = 0; sent <= DownloadResponse::kMaxHeaderBytes; sent += line.size()) {
    EXPECT_TRUE(r.Feed(line).empty());
  }
  EXPECT_EQ(r.error(), E::kHeaderTooLong);
  // A blank line arriving after the refusal does not rescue the header.
  EXPECT_TRUE(r.Feed("\r\n\r\nbody").empty());
  EXPECT_EQ(r.Finish(), E::kHeaderTooLong);
}

}  // namespace
}  // namespace xiti
