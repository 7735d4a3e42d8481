// SPDX-License-Identifier: Apache-2.0
#include "cli/window_program.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "cli/cli_texts.h"
#include "feedback/start_folder.h"

namespace xiti::cli {
namespace {

// "xiti" gives ".", "/xiti" gives "/", "/usr/bin/xiti" gives "/usr/bin".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  // stat follows links, so a link to an executable file counts; a searchable folder fails S_ISREG.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// This program's own file, as the system started it.
std::optional<std::string> OwnProgramPath() {
  std::vector<char> buffer(4096);
  for (;;) {
    // readlink adds no terminating null and cuts the path to fit, so a result that fills the whole
    // buffer may be cut and is read again with twice the room.
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return std::nullopt;
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

// For "/usr/bin/xiti" the candidates are "/usr/bin/xiti-window", then
// "/usr/bin/../libexec/xiti/xiti-window"; the one beside the program wins when both exist.
std::optional<std::string> FindWindowProgram(const std::string& program_path) {
  const std::string folder = FolderOf(program_path);
  for (const std::string& candidate :
       {folder + "/" + kWindowProgramName,
        folder + "/../libexec/xiti/" + std::string(kWindowProgramName)}) {
    if (IsExecutableFile(candidate)) return candidate;
  }
  return std::nullopt;
}

int OpenWindowProgram(std::ostream& err) {
  const std::optional<std::string> self = OwnProgramPath();
  const std::optional<std::string> window = self ? FindWindowProgram(*self) : std::nullopt;
  if (!window) {
    err << "xiti: " << Say(texts::kNoWindowProgram, {kWindowProgramName}) << "\n";
    return 2;
  }
  // Set before execv so the window program inherits it; an existing value is overwritten.
  if (setenv(kProgramFolderVariable, FolderOf(*self).c_str(), 1) != 0) {
    err << "xiti: " << Say(texts::kCannotStartWindow, {std::strerror(errno)}) << "\n";
    return 1;
  }
  std::string name = kWindowProgramName;
  // The window program gets only its bare name as argv[0] and no further arguments.
  char* const argv[] = {name.data(), nullptr};
  execv(window->c_str(), argv);
  // execv returns only when it fails, with errno giving the reason.
  err << "xiti: " << Say(texts::kCannotStartWindowProgram, {*window, std::strerror(errno)}) << "\n";
  return 1;
}

}  // namespace xiti::cli
