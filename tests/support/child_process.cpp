// SPDX-License-Identifier: Apache-2.0
#include "child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

// ChildEnvironment copies this process's variables from this list.
extern char** environ;

namespace xiti::testing {
namespace {

// The program file for name: name itself when it holds a slash, else the
// first executable regular file of that name in PATH; empty when none.
std::string FindProgram(const std::string& name) {
  // A name with a slash is used as given, without checking that it exists; execve reports that
  // later.
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  const std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  for (size_t start = 0; start <= folders.size();) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    // An empty PATH entry stands for the current folder. Because the loop runs while start <=
    // size, "a::b" and a trailing ':' both yield ".".
    const std::string folder = end > start ? folders.substr(start, end - start) : ".";
    const std::string candidate = folder + "/" + name;
    struct stat st {};
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return "";
}

// This process's environment with options' changes, as NAME=value strings.
std::vector<std::string> ChildEnvironment(const ProgramOptions& options) {
  std::vector<std::string> entries;
  for (char** e = environ; *e; ++e) entries.emplace_back(*e);
  for (const auto& [name, value] : options.environment) {
    const std::string prefix = name + "=";
    // Each change first drops every existing entry of that name, so a later Set of the same name
    // wins. A Remove then adds nothing.
    std::erase_if(entries, [&](const std::string& e) { return e.starts_with(prefix); });
    if (value) entries.push_back(prefix + *value);
  }
  return entries;
}

// The pointers point into strings, which must stay alive and unchanged until execve. The final
// null ends the list as execve requires.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads both pipes until both are closed (-1: already closed).
void ReadUntilClosed(int out_fd, int err_fd, std::string& out, std::string& err) {
  char buffer[65536];
  while (out_fd >= 0 || err_fd >= 0) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    // Waits with no timeout. EINTR retries; any other poll error stops reading, and the
    // descriptors are closed below.
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int k = 0; k < 2; ++k) {
      int& fd = k == 0 ? out_fd : err_fd;
      // A descriptor of -1 is skipped, and poll ignores it too. POLLHUP also sets revents, so a
      // closed pipe reaches read, which returns 0.
      if (fd < 0 || fds[k].revents == 0) continue;
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n > 0) {
        (k == 0 ? out : err).append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fd);
        fd = -1;
      }
    }
  }
  if (out_fd >= 0) close(out_fd);
  if (err_fd >= 0) close(err_fd);
}

}  // namespace

ProgramRun RunProgram(const std::vector<std::string>& argv, const ProgramOptions& options) {
  ProgramRun run;
  if (argv.empty()) {
    run.err = "no program to run";
    return run;
  }
  const std::string program = FindProgram(argv[0]);
  if (program.empty()) {
    run.err = argv[0] + ": not found in PATH";
    return run;
  }
  // Everything the child needs is made before fork: after it, in a process
  // that may have other threads, the child only calls the system.
  std::vector<std::string> arguments = argv;
  std::vector<char*> child_argv = Pointers(arguments);
  std::vector<std::string> variables = ChildEnvironment(options);
  std::vector<char*> child_environment = Pointers(variables);
  const bool apart = options.error_output == ErrorOutput::kApart;
  int out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1}, exec_pipe[2] = {-1, -1};
  // O_CLOEXEC keeps these ends out of any program that is executed, including the child's own
  // execve. So exec_pipe's write end closes on success, and the parent's read sees end of file.
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || (apart && pipe2(err_pipe, O_CLOEXEC) != 0) ||
      pipe2(exec_pipe, O_CLOEXEC) != 0) {
    run.err = std::string("pipe: ") + strerror(errno);
    for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1], exec_pipe[0]}) {
      if (fd >= 0) close(fd);
    }
    return run;
  }
  const pid_t child = fork();
  if (child == 0) {
    // The step that failed and errno go back through exec_pipe, which
    // closes by itself when execve succeeds.
    auto fail = [&](int step) {
      // Sends the failing step and errno as two ints; the parent maps the step to kSteps.
      const int report[2] = {step, errno};
      if (write(exec_pipe[1], report, sizeof report) < 0) _exit(127);
      _exit(127);
    };
    if (dup2(out_pipe[1], 1) < 0) fail(0);
    // With kIntoOutput, descriptors 1 and 2 share one pipe, so the two streams keep the order they
    // were written in.
    if (dup2(apart ? err_pipe[1] : out_pipe[1], 2) < 0) fail(0);
    if (!options.folder.empty() && chdir(options.folder.c_str()) != 0) fail(1);
    if (options.address_space > 0) {
      const rlimit limit{options.address_space, options.address_space};
      if (setrlimit(RLIMIT_AS, &limit) != 0) fail(2);
    }
    // Restores the default SIGPIPE action, since an ignored signal would carry over through
    // execve.
    signal(SIGPIPE, SIG_DFL);
    execve(program.c_str(), child_argv.data(), child_environment.data());
    fail(3);
  }
  // The parent closes its write ends. Otherwise its own copies would keep the pipes open, and
  // neither read below would ever see end of file.
  for (int fd : {out_pipe[1], err_pipe[1], exec_pipe[1]}) {
    if (fd >= 0) close(fd);
  }
  if (child < 0) {
    run.err = std::string("fork: ") + strerror(errno);
    for (int fd : {out_pipe[0], err_pipe[0], exec_pipe[0]}) {
      if (fd >= 0) close(fd);
    }
    return run;
  }
  // Gets 0 bytes when execve succeeded and a full report when a step failed.
  int report[2] = {0, 0};
  ssize_t got;
  do {
    got = read(exec_pipe[0], report, sizeof report);
  } while (got < 0 && errno == EINTR);
  close(exec_pipe[0]);
  // Output is drained before waitpid, so a child that fills a pipe is not left blocked while the
  // parent waits for it to end.
  ReadUntilClosed(out_pipe[0], err_pipe[0], run.out, run.err);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (got == static_cast<ssize_t>(sizeof report)) {
    static const char* const kSteps[] = {"redirect", "chdir", "setrlimit", "execve"};
    // An out-of-range step is shown as "execve". The message is appended after anything the child
    // had already written to err.
    const int step = report[0] >= 0 && report[0] < 4 ? report[0] : 3;
    run.status = -1;
    run.err += std::string(kSteps[step]) + " for " + program + ": " + strerror(report[1]);
    return run;
  }
  // A child that ended by a signal reports -1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// A quote opens a quoted part and marks a word as started, so '' makes an empty word. Quoted text
// joins whatever touches it: "' 5'x" becomes " 5x".
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false, quoted = false;
  for (const char c : line) {
    if (quoted) {
      if (c == '\'') {
        quoted = false;
      } else {
        word.push_back(c);
      }
    } else if (c == '\'') {
      quoted = in_word = true;
    } else if (c == ' ') {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
    } else {
      word.push_back(c);
      in_word = true;
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

}  // namespace xiti::testing
