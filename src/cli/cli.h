// SPDX-License-Identifier: Apache-2.0
// The command-line front end: `xiti [options] COMMAND [arguments]`.
//
// A run goes in three steps: the arguments are parsed against the table of
// commands (commands.h), the window's settings given as options are put into
// the headless fields, and the command runs. Runs on the main thread only.
#pragma once

#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/headless.h"

namespace xiti::cli {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Everything a command gets: its arguments, its options, the headless fields
// (already holding the settings from the options) and desktop, and the
// streams to report on.
struct Invocation {
  std::vector<std::string> arguments;          // after the command name
  std::map<std::string, std::string> options;  // "--bank" -> value
  HeadlessFields* fields = nullptr;
  HeadlessDesktop* desktop = nullptr;
  std::ostream* out = nullptr;
  std::ostream* err = nullptr;
  // Where the bytes of an output on standard output ("-o -") go, as they
  // are; out takes messages, whose line ends the system may want its own.
  std::ostream* data = nullptr;
  // Questions of a bank file in another format that were left out.
  size_t skipped = 0;

  std::optional<std::string> Option(const std::string& name) const {
    auto it = options.find(name);
    if (it == options.end()) return std::nullopt;
    return it->second;
  }
  // Reports bad usage on err and gives kExitUsage.
  int Usage(const std::string& message) const;
  // Reports a failure on err and gives kExitFailed.
  int Fail(const std::string& message) const;
};

// Parses the arguments and runs the command. Gives the exit status, or
// nullopt when no command was given (the caller then opens the window).
// data: standard output for bytes written as they are (null: out).
std::optional<int> RunCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err,
                                  std::ostream* data = nullptr);

// Writes bytes to standard output as they are, after the messages printed
// so far; gives whether they were written.
bool WriteData(const Invocation& inv, std::string_view bytes);

// Text printing helpers: GBK in, UTF-8 out.
void PrintGbk(std::ostream& out, std::string_view gbk);
void PrintGbkLine(std::ostream& out, std::string_view gbk);
// A file name (UTF-8) as the terminal is shown it: control characters
// (below 0x20, 0x7F, and U+0080 to U+009F) written as "\x1B" or "\u009B",
// so that a name can neither move the cursor nor paint over a line.
std::string ShownName(std::string_view utf8);
// A path (UTF-8) as the terminal is shown it: as ShownName shows it, its
// folders apart by "\\" on Windows and by "/" elsewhere.
std::string ShownPath(std::string_view utf8);
// A GBK file name printed as ShownName shows it.
void PrintGbkName(std::ostream& out, std::string_view gbk);
// A GBK path printed as ShownPath shows it, then a line end.
void PrintGbkPathLine(std::ostream& out, std::string_view gbk);
// Prints a field's text with its line ends made "\n".
void PrintField(std::ostream& out, Fields& fields, std::string_view name);

// A file name from the command line (UTF-8, native) as a GBK path; nullopt
// (with a message on err) when it cannot be named in GBK.
std::optional<Text> GbkPathArgument(const std::string& native, std::ostream& err);

// A key for "the same file" (native names): the real folder and the name in
// it. The last part is not resolved, so a symbolic link and its target stay
// apart, as marking treats them.
std::string FileKey(const std::string& native);

// Whether the two native names lead to one file: the same name, or the same
// existing file (a link or a second name of it).
bool SameFile(const std::string& a, const std::string& b);

}  // namespace xiti::cli
