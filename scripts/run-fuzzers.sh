#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for a
# bounded time on a copy of its seed corpus. A crash, a leak or a hang (a
# single input running longer than the timeout) fails the run.
#   FUZZ_SECONDS  time per target (default 30)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-30}"
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DXITI_FUZZ=ON > /dev/null
cmake --build "$build" -j "$(nproc)"

status=0
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  name="${name#fuzz_}"
  work="$(mktemp -d)"
  if [ -d "fuzz/corpus/$name" ]; then
    cp -r "fuzz/corpus/$name/." "$work/"
  fi
  log="$build/fuzz-$name.log"
  if ASAN_OPTIONS=detect_leaks=1 "$target" "$work" -max_total_time="$seconds" -timeout=10 \
       -rss_limit_mb=2048 -print_final_stats=1 > "$log" 2>&1; then
    runs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}')
    echo "fuzz $name: ${runs:-?} executions in ${seconds}s, no failure"
  else
    echo "fuzz $name: FAILED (log follows)"
    tail -n 60 "$log"
    status=1
  fi
  rm -rf "$work"
done
exit $status
