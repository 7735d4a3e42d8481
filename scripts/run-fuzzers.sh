#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for a
# bounded time on a copy of its seed corpus. A crash, a leak, a failed check
# or a hang (a single input running longer than the timeout) fails the run;
# the input that did it is kept in build-fuzz/artifacts/. Prints the number
# of executions of every target.
#   FUZZ_SECONDS  time per target (default 30)
#   FUZZ_TARGETS  names of the targets to run (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-30}"
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DXITI_WARNINGS_AS_ERRORS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DXITI_FUZZ=ON > /dev/null
cmake --build "$build" -j "$(( $(nproc) < 2 ? $(nproc) : 2 ))"

# Largest input per target: enough for every shape the target builds, small
# enough that each input runs in well under a millisecond or so.
max_len() {
  case "$1" in
    download) echo 8192 ;;
    *) echo 4096 ;;
  esac
}

artifacts="$build/artifacts"
mkdir -p "$artifacts"
status=0
summary=""
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  name="${name#fuzz_}"
  if [ -n "${FUZZ_TARGETS:-}" ] && ! [[ " $FUZZ_TARGETS " == *" $name "* ]]; then
    continue
  fi
  work="$(mktemp -d)"
  if [ -d "fuzz/corpus/$name" ]; then
    cp -r "fuzz/corpus/$name/." "$work/"
  fi
  log="$build/fuzz-$name.log"
  if ASAN_OPTIONS=detect_leaks=1 "$target" "$work" -max_total_time="$seconds" -timeout=10 \
       -rss_limit_mb=2048 -max_len="$(max_len "$name")" -print_final_stats=1 \
       -artifact_prefix="$artifacts/$name-" > "$log" 2>&1; then
    runs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}')
    echo "fuzz $name: ${runs:-?} executions in ${seconds}s, no failure"
    summary+="$(printf '  %-12s %12s executions\n' "$name" "${runs:-?}")"$'\n'
  else
    echo "fuzz $name: FAILED (log follows; the input is in $artifacts)"
    tail -n 60 "$log"
    summary+="$(printf '  %-12s %12s\n' "$name" FAILED)"$'\n'
    status=1
  fi
  rm -rf "$work"
done
echo "fuzz targets, ${seconds}s each:"
printf '%s' "$summary"
exit $status
