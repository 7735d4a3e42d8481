// SPDX-License-Identifier: Apache-2.0
// Runs the xiti program as a user does from a terminal, for the command
// tests: in a given folder, stdout and stderr kept apart.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace xiti::testing {

struct CommandRun {
  int status;
  std::string out;
  std::string err;
};

// Runs `cd folder && before env xiti args`: env holds variable assignments
// for the program ("HOME='/x' TMPDIR='/y'"), before shell commands run first
// ("ulimit -v 250000 && "). With merge_stderr, stderr goes into out in the
// order written, and err stays empty.
inline CommandRun RunXitiWith(const std::string& folder, const std::string& env,
                              const std::string& args, bool merge_stderr,
                              const std::string& before = "") {
  const std::string err_file = folder + "/.stderr";
  const std::string command = "cd '" + folder + "' && " + before + env + (env.empty() ? "" : " ") +
                              XITI_BINARY + " " + args +
                              (merge_stderr ? " 2>&1" : " 2>'" + err_file + "'");
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  std::array<char, 4096> buffer{};
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  const int status = pclose(pipe);
  std::string err;
  if (!merge_stderr) {
    std::ifstream in(err_file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    err = text.str();
    std::remove(err_file.c_str());
  }
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, err};
}

inline CommandRun RunXitiIn(const std::string& folder, const std::string& args) {
  return RunXitiWith(folder, "", args, false);
}

}  // namespace xiti::testing
