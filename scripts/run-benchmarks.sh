#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs every benchmark program built in the given build folder, then the
# scale curves of the commands (bench/scale-curves.sh; XITI_BENCH_MAX_LINES
# sets its largest size, default 1000000).
set -euo pipefail
build="${1:-build}"
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
echo "== scale-curves"
"$(dirname "$0")/../bench/scale-curves.sh" "$build" "${XITI_BENCH_MAX_LINES:-1000000}"
echo "== memory-bounds"
"$(dirname "$0")/../bench/memory-bounds.sh" "$build"
