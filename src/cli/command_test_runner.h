// SPDX-License-Identifier: Apache-2.0
// Runs the xiti program as a user does from a terminal, for the command
// tests: in a given folder, stdout and stderr kept apart. The program is
// started without a shell, so the checkout and the test folders may lie
// anywhere (blanks and Chinese characters in their names included).
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "child_process.h"

namespace xiti::testing {

using CommandRun = ProgramRun;

// The built program: found from the folder of the running test, so that a
// copy of the build tree runs its own program.
inline const std::string& XitiBinary() {
  static const std::string path = [] {
    std::error_code ec;
    const std::filesystem::path test = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (test.parent_path() / XITI_BINARY_FROM_TEST).lexically_normal().string();
  }();
  return path;
}

// Runs `xiti args...` as options say (options.folder: where; empty means
// this process's current folder). The texts are English whatever the
// language of the one who runs the tests, unless args choose with --lang.
inline CommandRun RunXitiWith(const std::vector<std::string>& args, ProgramOptions options) {
  std::vector<std::string> argv = {XitiBinary()};
  const bool chosen = std::any_of(args.begin(), args.end(), [](const std::string& a) {
    return a == "--lang" || a.starts_with("--lang=");
  });
  if (!args.empty() && !chosen) argv.insert(argv.end(), {"--lang", "en"});
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, options);
}

// Runs `xiti args...` in folder.
inline CommandRun RunXitiIn(const std::string& folder, const std::vector<std::string>& args) {
  return RunXitiWith(args, ProgramOptions().In(folder));
}

// Runs xiti in folder with the literal arguments written as Words ("bank
// --bank x.txt"); an argument that holds a path goes in a list instead.
inline CommandRun RunXitiWords(const std::string& folder, std::string_view words) {
  return RunXitiIn(folder, Words(words));
}

}  // namespace xiti::testing
