// SPDX-License-Identifier: Apache-2.0
// Starting programs from the tests without a shell: the arguments reach the
// program as a list, each one byte for byte, so a folder with blanks, quotes
// or Chinese characters in its name needs no quoting. POSIX only (the tests
// that start programs do not run under Wine).
//
// RunProgram may be called from any thread; it starts the child with fork
// and execve and touches nothing shared but the child's own pipes.
#pragma once

#include <sys/resource.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xiti::testing {

// Where the child's standard error goes.
enum class ErrorOutput {
  kApart,       // captured on its own, in ProgramRun::err
  kIntoOutput,  // into the standard output, in the order written
};

// How a program is run, written as a chain:
// ProgramOptions().In(folder).Set("HOME", home).Errors(ErrorOutput::kIntoOutput).
struct ProgramOptions {
  // The child's current directory; empty: this process's.
  ProgramOptions& In(std::string where) {
    folder = std::move(where);
    return *this;
  }
  // A variable set, or removed, for the child on top of this process's
  // environment.
  ProgramOptions& Set(std::string name, std::string value) {
    environment.emplace_back(std::move(name), std::move(value));
    return *this;
  }
  ProgramOptions& Remove(std::string name) {
    environment.emplace_back(std::move(name), std::nullopt);
    return *this;
  }
  ProgramOptions& Errors(ErrorOutput where) {
    error_output = where;
    return *this;
  }
  // The child's address space limit in bytes (RLIMIT_AS).
  ProgramOptions& LimitAddressSpace(rlim_t bytes) {
    address_space = bytes;
    return *this;
  }

  std::string folder;
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
  ErrorOutput error_output = ErrorOutput::kApart;
  rlim_t address_space = 0;  // 0: no limit
};

struct ProgramRun {
  // The exit status; -1 when the program ended by a signal or could not be
  // started (then err says why).
  int status = -1;
  std::string out;
  std::string err;
};

// Runs argv[0] (a path, or a name looked up in PATH) with argv and waits for
// it to end; its standard input is this process's.
ProgramRun RunProgram(const std::vector<std::string>& argv, const ProgramOptions& options = {});

// A short way to write a list of literal arguments in a test: words split
// at blanks, and a pair of single quotes keeps what lies between as one word
// ("--labels ''" is two words, the second empty). Nothing else is special;
// paths go into the list as they are, never through this.
std::vector<std::string> Words(std::string_view line);

}  // namespace xiti::testing
