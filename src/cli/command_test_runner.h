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

inline CommandRun RunXitiIn(const std::string& folder, const std::string& args) {
  const std::string err_file = folder + "/.stderr";
  const std::string command =
      "cd '" + folder + "' && " + XITI_BINARY + " " + args + " 2>'" + err_file + "'";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  std::array<char, 4096> buffer{};
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  const int status = pclose(pipe);
  std::ifstream in(err_file, std::ios::binary);
  std::ostringstream err;
  err << in.rdbuf();
  std::remove(err_file.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, err.str()};
}

}  // namespace xiti::testing
