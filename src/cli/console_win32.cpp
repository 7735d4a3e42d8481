// SPDX-License-Identifier: Apache-2.0
#include "cli/console_win32.h"

#include "toolkit/codec_os.h"

namespace xiti::cli {
namespace {

// How many bytes at the end of text belong to an unfinished UTF-8 character.
size_t UnfinishedTail(const std::string& text) {
  // At most three bytes are examined. With a text ending E4 B8, the B8 is skipped and E4 needs 3
  // bytes but only 2 are present, so the result is 2. A complete character ending the text gives
  // 0.
  const size_t n = text.size();
  for (size_t back = 1; back <= 3 && back <= n; ++back) {
    const unsigned char b = static_cast<unsigned char>(text[n - back]);
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return need > back ? back : 0;
  }
  return 0;
}

// Writes in pieces of at most 1 MiB so each size fits a DWORD; on an error or a zero-byte write,
// the rest is dropped silently.
void WriteAll(HANDLE handle, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 20));
    if (!WriteFile(handle, bytes.data() + done, chunk, &written, nullptr) || written == 0) return;
    done += written;
  }
}

}  // namespace

// The reserve allows for one added "\r" per 16 bytes. An existing "\r\n" is left alone, so a
// second pass changes nothing.
std::string WithWindowsLineEnds(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

// The first call only measures, and the second fills a buffer of that size; if measuring fails,
// the result is one "?" per UTF-16 unit.
std::string EncodeForCodePage(const std::string& utf8, UINT code_page) {
  if (code_page == CP_UTF8 || utf8.empty()) return utf8;
  const std::wstring wide = os::WideFromUtf8(utf8);
  // No look-alikes: what the code page lacks becomes "?".
  const DWORD flags = WC_NO_BEST_FIT_CHARS;
  const int n = WideCharToMultiByte(code_page, flags, wide.data(), static_cast<int>(wide.size()),
                                    nullptr, 0, "?", nullptr);
  if (n <= 0) return std::string(wide.size(), '?');
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(code_page, flags, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                      "?", nullptr);
  return out;
}

ConsoleStream::Buffer::Buffer(HANDLE handle, bool utf8, StreamContent content)
    : handle_(handle), content_(content) {
  DWORD mode = 0;
  // The handle counts as a console only when it is valid and GetConsoleMode succeeds; a pipe or a
  // file fails that test.
  console_ = handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
  // A console keeps CP_UTF8 here because it is written through WriteConsoleW; a console output
  // code page of 0 falls back to the ANSI code page.
  if (!utf8 && !console_) {
    const UINT console_page = GetConsoleOutputCP();
    code_page_ = console_page != 0 ? console_page : GetACP();
  }
}

std::streambuf::int_type ConsoleStream::Buffer::overflow(int_type c) {
  if (c != traits_type::eof()) {
    pending_.push_back(static_cast<char>(c));
    // Output is held until a line ends or 4096 bytes gather, which keeps writes to the handle few.
    if (c == '\n' || pending_.size() >= 4096) WriteOut(false);
  }
  return traits_type::not_eof(c);
}

std::streamsize ConsoleStream::Buffer::xsputn(const char* s, std::streamsize n) {
  pending_.append(s, static_cast<size_t>(n));
  if (pending_.size() >= 4096 || pending_.find('\n') != std::string::npos) WriteOut(false);
  return n;
}

// Flushing writes everything, including an unfinished character or a trailing "\r".
int ConsoleStream::Buffer::sync() {
  WriteOut(true);
  return 0;
}

void ConsoleStream::Buffer::WriteOut(bool everything) {
  size_t keep = everything ? 0 : UnfinishedTail(pending_);
  // A "\r" waits for what follows: "\r\n" is a line end already.
  if (!everything && keep == 0 && !pending_.empty() && pending_.back() == '\r') keep = 1;
  std::string ready = pending_.substr(0, pending_.size() - keep);
  if (content_ == StreamContent::kMessages) ready = WithWindowsLineEnds(ready);
  // Only what was written out leaves pending_; the kept tail starts the next batch.
  pending_.erase(0, pending_.size() - keep);
  if (ready.empty() || handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) return;
  if (console_) {
    const std::wstring wide = os::WideFromUtf8(ready);
    size_t done = 0;
    // Writes to the console as UTF-16 in pieces of at most 8192 units, stopping on the first
    // failed write.
    while (done < wide.size()) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(wide.size() - done, 8192));
      if (!WriteConsoleW(handle_, wide.data() + done, chunk, &written, nullptr) || written == 0) {
        return;
      }
      done += written;
    }
    return;
  }
  WriteAll(handle_, EncodeForCodePage(ready, code_page_));
}

// buffer_ is declared before stream_, so it exists before the stream is handed its address.
ConsoleStream::ConsoleStream(DWORD which, bool utf8, StreamContent content)
    : buffer_(GetStdHandle(which), utf8, content), stream_(&buffer_) {}

// flush reaches sync, so bytes still pending, such as a last line without "\n", are written before
// the handle goes.
ConsoleStream::~ConsoleStream() { stream_.flush(); }

}  // namespace xiti::cli
