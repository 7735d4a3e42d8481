// SPDX-License-Identifier: Apache-2.0
// The folder a windowed program starts in, as a rule over candidate folders
// that each shell finds in its own way. Bare file names such as the exercise
// sheets land in the start folder until an open-file dialog moves it.
//
// Pure functions; safe from any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace xiti {

// How a file system compares names: byte for byte, or with ASCII letters of
// either case equal (Windows).
enum class PathCase { kExact, kIgnoreAsciiCase };

// True when path is folder itself or lies somewhere below it. "/" and "\"
// both separate folders; a trailing separator on either side is ignored.
bool LiesUnder(std::string_view path, std::string_view folder, PathCase path_case);

// The environment variable in which a program that starts the window as a
// program of its own hands over its folder: the window's program folder.
inline constexpr const char* kProgramFolderVariable = "XITI_PROGRAM_FOLDER";

struct StartFolderCandidates {
  std::string program;    // the folder holding the program
  std::string documents;  // the user's documents
  std::string home;       // the user's home folder
  std::string temp;       // the temp folder (empty: unknown)
};

// The program's own folder when it is writable and does not lie under the
// temp folder (a program run straight out of an archive sits there and its
// sheets would vanish); otherwise the documents folder, else the home folder
// when writable; else the program's folder all the same. Empty candidates
// are skipped; writable says whether a folder exists and takes new files.
std::string ChooseStartFolder(const StartFolderCandidates& candidates,
                              const std::function<bool(const std::string&)>& writable,
                              PathCase path_case);

}  // namespace xiti
