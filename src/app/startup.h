// SPDX-License-Identifier: Apache-2.0
// The start and the end of the windowed program: the folder it starts in and
// the release of the shared state when the window has closed.
//
// EnterStartFolder runs on the window thread before the window opens;
// ReleaseGlobals once, on the window thread, after the event loop.
#pragma once

#include <string>

namespace xiti {

// A folder that exists and in which this process may create files.
bool IsWritableFolder(const std::string& folder);

// The folder the program starts in: its own folder, where bare file names
// such as the exercise sheets land. An installed program's folder (/usr/bin)
// is not writable, and one under the temp folder is no place for sheets:
// then the documents folder, else the home folder, else the program's folder
// all the same. Native paths; empty candidates are skipped.
std::string ChooseStartFolder(const std::string& program_folder,
                              const std::string& documents_folder, const std::string& home_folder,
                              const std::string& temp_folder = std::string());

// Moves the current directory to ChooseStartFolder of this program's folder,
// the user's documents and home folders (needs a QCoreApplication). The
// program's folder is that of the command-line program when it started this
// one (XITI_PROGRAM_FOLDER, removed from the environment), else this
// program's own. False when it could not move.
bool EnterStartFolder();

// Releases the loaded bank and the last chosen path.
void ReleaseGlobals();

}  // namespace xiti
