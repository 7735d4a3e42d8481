// SPDX-License-Identifier: Apache-2.0
// The yardstick of the file benchmarks: the least a safe reader of a whole
// file must do. It reads the file into one fresh buffer sized from the file
// (read, never mapped, so a file changed meanwhile cannot break it) and
// counts its line ends. Header-only, so that a benchmark can run it in its
// own process beside the code it measures, and bench/plain_read.cpp can run
// it as a program of its own.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

namespace bench {

// The number of '\n' bytes in the file at path; nullopt when it cannot be
// read.
inline std::optional<size_t> PlainReadAndCountLines(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_size < 0) {
    close(fd);
    return std::nullopt;
  }
  const size_t size = static_cast<size_t>(st.st_size);
  // new char[] leaves the buffer as the system gives it: the read is the
  // first to touch it.
  std::unique_ptr<char[]> buffer(new char[size == 0 ? 1 : size]);
  size_t got = 0;
  while (got < size) {
    const ssize_t r = read(fd, buffer.get() + got, size - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  close(fd);
  size_t lines = 0;
  const char* p = buffer.get();
  const char* const end = p + got;
  while (p < end) {
    const void* nl = std::memchr(p, '\n', static_cast<size_t>(end - p));
    if (nl == nullptr) break;
    ++lines;
    p = static_cast<const char*>(nl) + 1;
  }
  return lines;
}

}  // namespace bench
