// SPDX-License-Identifier: Apache-2.0
#include "app/startup.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cstdlib>

#include "bank/bank.h"
#include "feedback/start_folder.h"
#include "toolkit/dialogs.h"
#include "toolkit/temporary_files.h"

namespace xiti {

bool IsWritableFolder(const std::string& folder) {
  struct stat st {};
  if (folder.empty() || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return access(folder.c_str(), W_OK | X_OK) == 0;
}

std::string ChooseStartFolder(const std::string& program_folder,
                              const std::string& documents_folder, const std::string& home_folder,
                              const std::string& temp_folder) {
  return xiti::ChooseStartFolder({program_folder, documents_folder, home_folder, temp_folder},
                                 IsWritableFolder, PathCase::kExact);
}

std::string ProgramFolder() {
  // Started by the command-line program: its folder is the program's folder.
  // The variable is not handed on to the programs the window opens.
  if (const char* started_by = std::getenv(kProgramFolderVariable)) {
    std::string folder = started_by;
    unsetenv(kProgramFolderVariable);
    if (!folder.empty()) return folder;
  }
  return QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
}

bool EnterStartFolder() {
  auto native = [](const QString& path) { return QFile::encodeName(path).toStdString(); };
  const std::string folder = ChooseStartFolder(
      ProgramFolder(), native(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)),
      native(QDir::homePath()), native(QDir::tempPath()));
  return !folder.empty() && chdir(folder.c_str()) == 0;
}

void ReleaseGlobals() {
  ReplaceBank(nullptr);
  SetLastOpenedPath(Text());
  // A download still under way ends with the window: its half file goes.
  RemoveTemporaryFiles();
}

}  // namespace xiti
