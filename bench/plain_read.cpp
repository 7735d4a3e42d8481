// SPDX-License-Identifier: Apache-2.0
// plain_read FILE: reads FILE into one buffer sized from it and prints its
// number of lines, like `wc -l FILE`. The reference the scale benchmarks
// put beside each command of the program.
#include <cstdio>

#include "plain_read.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: plain_read FILE\n");
    return 2;
  }
  const std::optional<size_t> lines = bench::PlainReadAndCountLines(argv[1]);
  if (!lines) {
    std::fprintf(stderr, "plain_read: cannot read %s\n", argv[1]);
    return 1;
  }
  std::printf("%zu %s\n", *lines, argv[1]);
  return 0;
}
