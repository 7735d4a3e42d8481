// SPDX-License-Identifier: Apache-2.0
// An output stream onto a Windows standard handle. The program writes UTF-8;
// a console gets it as UTF-16 (WriteConsoleW), anything else (a pipe, a file)
// in the console's output code page, or the ANSI code page when there is no
// console, or UTF-8 when asked. A character the code page cannot hold becomes
// "?". Messages end their lines as Windows does ("\n" is written "\r\n");
// the bytes of an output ("-o -") are written as they are.
//
// Thread-safety: like std::ostream; callers serialise their writes.
#pragma once

#include <windows.h>

#include <ostream>
#include <streambuf>
#include <string>

namespace xiti::cli {

// What a stream carries.
enum class StreamContent {
  kMessages,  // lines for the user: each "\n" becomes "\r\n"
  kBytes,     // an output's bytes, written unchanged
};

class ConsoleStream {
 public:
  ConsoleStream(DWORD which, bool utf8, StreamContent content);
  ~ConsoleStream();
  ConsoleStream(const ConsoleStream&) = delete;
  ConsoleStream& operator=(const ConsoleStream&) = delete;

  std::ostream& stream() { return stream_; }

 private:
  class Buffer : public std::streambuf {
   public:
    Buffer(HANDLE handle, bool utf8, StreamContent content);

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

   private:
    // Writes the whole UTF-8 characters gathered so far.
    void WriteOut(bool everything);

    HANDLE handle_;
    StreamContent content_;
    bool console_ = false;
    UINT code_page_ = CP_UTF8;
    std::string pending_;
  };

  Buffer buffer_;
  std::ostream stream_;
};

// The bytes of UTF-8 text in a code page; "?" for what it cannot hold. A
// code page of CP_UTF8 gives the text as it is.
std::string EncodeForCodePage(const std::string& utf8, UINT code_page);

// Text with each line end "\r\n": a "\n" not after "\r" gets one.
std::string WithWindowsLineEnds(const std::string& text);

}  // namespace xiti::cli
