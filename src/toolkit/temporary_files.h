// SPDX-License-Identifier: Apache-2.0
// Temporary files that must not outlive the run: a file written under a
// temporary name before it gets its final one is registered here while it
// exists, and whatever is still registered is removed when the program is
// interrupted (SIGINT, SIGTERM; Ctrl-C or the console closing on Windows) or
// its window closes.
//
// Registering and forgetting are safe from any thread. The signal handler
// only reads a fixed table of names and calls unlink, both safe inside a
// handler; a name longer than the table's room, or more files than it
// holds at once, is not registered (the caller still removes the file on
// every ordinary way out).
#pragma once

#include <string_view>

namespace xiti {

// Registers the on-disk (native) path of a temporary file. Gives a slot to
// pass to ForgetTemporaryFile, or -1 when it could not be registered.
int RegisterTemporaryFile(std::string_view native_path);
// The file is gone or has its final name: no longer removed. -1 is ignored.
void ForgetTemporaryFile(int slot);
// Removes every registered file now and forgets it (at window close).
void RemoveTemporaryFiles();

// Installs the handler for SIGINT and SIGTERM where they still have their
// default action: it removes the registered files, then ends the process as
// the signal would have. Signals that are ignored or handled elsewhere are
// left alone. Called once, early in main.
void InstallInterruptCleanup();

// A hook for the interrupt tests, called where a file is complete but has
// not yet got its final name. Does nothing unless the environment variable
// XITI_TEST_HOLD_FD gives an open file descriptor (a pipe to the test): then
// it writes one byte to it and waits for a signal for ever, so that a test
// can interrupt the program at exactly that point. Does nothing on Windows.
void HoldBeforeNamingForTest();

}  // namespace xiti
