// SPDX-License-Identifier: Apache-2.0
// The clean-up on interrupt on Linux: handlers for SIGINT and SIGTERM.
#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include "toolkit/temporary_files.h"
#include "toolkit/temporary_files_os.h"

namespace xiti {
namespace {

// Runs as the signal handler, so it only calls RemoveTemporaryFiles, sigaction and raise; errno is
// saved and restored because the removals may change it.
void OnInterrupt(int signal_number) {
  const int saved_errno = errno;
  RemoveTemporaryFiles();
  errno = saved_errno;
  // End as the signal would have without this handler.
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  // With the default action back, the raised signal stays blocked until this handler returns and
  // then ends the process, so a parent sees WIFSIGNALED with this same signal.
  sigaction(signal_number, &plain, nullptr);
  raise(signal_number);
}

}  // namespace

void os::RemoveTemporaryPath(const char* native_path) { unlink(native_path); }

void InstallInterruptCleanup() {
  for (const int signal_number : {SIGINT, SIGTERM}) {
    struct sigaction old {};
    // Skipped when the signal is ignored, has a handler, or uses SA_SIGINFO, so for example an
    // ignored SIGINT stays ignored.
    if (sigaction(signal_number, nullptr, &old) != 0 || old.sa_handler != SIG_DFL ||
        (old.sa_flags & SA_SIGINFO) != 0) {
      continue;
    }
    struct sigaction handler {};
    handler.sa_handler = OnInterrupt;
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = SA_RESTART;
    sigaction(signal_number, &handler, nullptr);
  }
}

void HoldBeforeNamingForTest() {
  static const char* const fd_text = getenv("XITI_TEST_HOLD_FD");
  // Only a value starting with a digit is taken as a descriptor; otherwise the hook returns at
  // once and the run goes on.
  if (fd_text == nullptr || *fd_text < '0' || *fd_text > '9') return;
  const int fd = atoi(fd_text);
  const char held = 'h';
  if (write(fd, &held, 1) != 1) return;
  for (;;) pause();
}

}  // namespace xiti
