#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Times the duplicate-line tools on a large file against the standard tools:
#   xiti remove-dups -o   against   LC_ALL=C sort -u
#   xiti extract-dups -o  against   LC_ALL=C sort | uniq -D
# on the same file (default: 10,000,000 lines, about 1 GB, many repeated
# lines), checks that the outputs agree, and prints the times, their ratios
# and the peak memory of each run relative to the file size.
#
#   scripts/bench-duplicates.sh [BUILD_DIR] [LINES]
#
# BUILD_DIR (default: build) must hold src/cli/xiti and
# bench/make_duplicate_lines. The files go to a new folder under $TMPDIR
# (or /tmp), which is removed at the end; about 5 GB of free space is needed.
# Aims: ours faster than sort, and our peak memory at most 2.5 times the file.
set -euo pipefail

build="${1:-build}"
lines="${2:-10000000}"
xiti="$build/src/cli/xiti"
generator="$build/bench/make_duplicate_lines"
for tool in "$xiti" "$generator" /usr/bin/time; do
  if [ ! -x "$tool" ]; then
    echo "bench-duplicates: '$tool' is missing (build first: cmake --build $build)" >&2
    exit 2
  fi
done

work="$(mktemp -d "${TMPDIR:-/tmp}/xiti-bench-dups-XXXXXX")"
trap 'rm -rf "$work"' EXIT
input="$work/input.txt"

echo "Making $lines lines in $input ..."
"$generator" "$input" "$lines"
size=$(stat -c %s "$input")
echo "File: $size bytes, $lines lines"
cat "$input" > /dev/null  # every run starts from a warm page cache

# run NAME COMMAND...: runs the command under /usr/bin/time -v and records
# its wall time (seconds) and peak resident memory (kB).
declare -A seconds kilobytes
run() {
  local name="$1"
  shift
  local report="$work/$name.time"
  /usr/bin/time -v -o "$report" "$@" > /dev/null
  local wall
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$report")
  seconds[$name]=$(awk -v t="$wall" 'BEGIN {
    n = split(t, p, ":"); s = 0
    for (i = 1; i <= n; i++) s = s * 60 + p[i]
    printf "%.2f", s }')
  kilobytes[$name]=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$report")
  printf '  %-14s %8.2f s  %8d MB\n' "$name" "${seconds[$name]}" $((kilobytes[$name] / 1024))
}

echo "Running (wall time, peak memory):"
run ours-remove "$xiti" remove-dups -o "$work/ours-remove.txt" "$input"
run sort-u env LC_ALL=C sort -u -o "$work/sort-remove.txt" "$input"
run ours-extract "$xiti" extract-dups -o "$work/ours-extract.txt" "$input"
run sort-uniq-D sh -c 'LC_ALL=C sort "$1" | uniq -D > "$2"' sh "$input" "$work/sort-extract.txt"

# Our lines end with CR LF; the standard tools keep the CR of each line as
# part of it. Compare with every CR removed (the lines themselves hold none).
same=1
for what in remove extract; do
  if cmp -s <(tr -d '\r' < "$work/ours-$what.txt") <(tr -d '\r' < "$work/sort-$what.txt"); then
    echo "Outputs of $what agree ($(wc -l < "$work/ours-$what.txt") lines)."
  else
    echo "Outputs of $what DIFFER." >&2
    same=0
  fi
done

awk -v size="$size" \
    -v or="${seconds[ours-remove]}" -v sr="${seconds[sort-u]}" \
    -v oe="${seconds[ours-extract]}" -v se="${seconds[sort-uniq-D]}" \
    -v mr="${kilobytes[ours-remove]}" -v me="${kilobytes[ours-extract]}" \
    -v msr="${kilobytes[sort-u]}" -v mse="${kilobytes[sort-uniq-D]}" 'BEGIN {
  printf "Time, ours / sort:   remove %.2f   extract %.2f   (below 1: ours is faster)\n",
         or / sr, oe / se
  printf "Peak memory / file:  remove %.2f   extract %.2f   (aim: at most 2.5; sort: %.2f, %.2f)\n",
         mr * 1024 / size, me * 1024 / size, msr * 1024 / size, mse * 1024 / size
}'
[ "$same" = 1 ]
