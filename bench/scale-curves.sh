#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Scale curves: for banks and text files of 10^4, 10^5 and 10^6 lines (and
# 10^7 when asked), the wall time and peak resident memory of
#   xiti bank --bank FILE          beside  wc -l FILE  and  plain_read FILE
#   xiti mark (one 30-question sheet against FILE)  beside  plain_read FILE
#   xiti remove-dups -o OUT FILE   beside  LC_ALL=C sort -u -o OUT FILE
# and for 10^3, 10^4 and 10^5 typed answer rows (up to MAX_LINES / 10) of the
# sheets of one kept run
#   xiti mark --answers ROWS.csv   beside  plain_read ROWS.csv
# all in the same run, so that the growth with the size is visible. Each
# figure is the median of RUNS runs (default 3); the memory is the peak of
# the command's process, from /usr/bin/time -v.
#
#   bench/scale-curves.sh [BUILD_DIR] [MAX_LINES] [RUNS]
#
# BUILD_DIR (default: build) must hold src/cli/xiti, bench/plain_read and
# bench/make_duplicate_lines. MAX_LINES (default 1000000) is the largest size;
# 10000000 adds the 10^7 row (about 1 GB per file). The files go to a new
# folder under $TMPDIR (or /tmp), removed at the end.
set -euo pipefail

build="${1:-build}"
max_lines="${2:-1000000}"
runs="${3:-3}"
xiti="$build/src/cli/xiti"
plain="$build/bench/plain_read"
dups="$build/bench/make_duplicate_lines"
for tool in "$xiti" "$plain" "$dups" /usr/bin/time; do
  if [ ! -x "$tool" ]; then
    echo "scale-curves: '$tool' is missing (build first: cmake --build $build)" >&2
    exit 2
  fi
done

work="$(mktemp -d "${TMPDIR:-/tmp}/xiti-scale-XXXXXX")"
trap 'rm -rf "$work"' EXIT
export XITI_NO_RECORDS=1 XITI_DATA_DIR="$work/data"

# measure COMMAND...: runs the command RUNS times and prints the median wall
# time in milliseconds and the median peak memory in kB ("MS KB"). A command
# that fails stops the script. $before, when set, is run before each run
# (untimed) to put its input back.
measure() {
  local times=() peaks=() i start end report="$work/time.txt"
  for ((i = 0; i < runs; i++)); do
    if [ -n "${before:-}" ]; then eval "$before"; fi
    start=$(date +%s%N)
    if ! /usr/bin/time -v -o "$report" "$@" > /dev/null 2> "$work/stderr.txt"; then
      echo "scale-curves: failed: $*" >&2
      cat "$work/stderr.txt" >&2
      exit 1
    fi
    end=$(date +%s%N)
    times+=($(((end - start) / 1000000)))
    peaks+=("$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$report")")
  done
  local mid=$((runs / 2))
  echo "$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$((mid + 1))p")" \
    "$(printf '%s\n' "${peaks[@]}" | sort -n | sed -n "$((mid + 1))p")"
}

# row LABEL FILE_BYTES "MS KB" REF_LABEL "MS KB": one line of the table, with
# the time ratio to the reference and the peak memory over the file's size.
row() {
  awk -v label="$1" -v bytes="$2" -v ours="$3" -v rlabel="$4" -v ref="$5" 'BEGIN {
    split(ours, o, " "); split(ref, r, " ")
    ratio = r[1] > 0 ? sprintf("%6.2fx", o[1] / r[1]) : "     -"
    printf "  %-12s %8d ms %8.1f MB (%5.2fx file) | %-12s %8d ms %8.1f MB | time %s\n",
      label, o[1], o[2] / 1024, o[2] * 1024 / bytes, rlabel, r[1], r[2] / 1024, ratio }'
}

echo "Median of $runs runs: wall time, peak resident memory (and over the file's size)"
for lines in 10000 100000 1000000 10000000; do
  [ "$lines" -le "$max_lines" ] || break
  bank="$work/bank-$lines.txt"
  # Bank lines of about 60 bytes: a question and four options, CR LF.
  awk -v n="$lines" 'BEGIN {
    for (i = 1; i <= n; i++)
      printf "Q%d: which of these is number %d?//a%d//b%d//c%d//d%d\r\n", i, i, i, i, i, i }' \
    > "$bank"
  bank_bytes=$(stat -c %s "$bank")
  cat "$bank" > /dev/null  # every run starts from a warm page cache
  echo "$lines lines: bank $((bank_bytes / 1000)) kB"

  wc_figures=$(measure wc -l "$bank")
  plain_figures=$(measure "$plain" "$bank")
  bank_figures=$(measure "$xiti" bank --bank "$bank")
  row "xiti bank" "$bank_bytes" "$bank_figures" "wc -l" "$wc_figures"
  row "" "$bank_bytes" "$bank_figures" "plain read" "$plain_figures"

  # One sheet of 30 questions, put back before each marking run (marking
  # renames it).
  rm -rf "$work/sheets" && mkdir "$work/sheets"
  "$xiti" --questions 30 generate --no-record --bank "$bank" --out "$work/sheets" > /dev/null
  sheet=$(ls "$work/sheets"/*.txt | head -n 1)
  cp "$sheet" "$work/sheet.txt"
  before="rm -f \"$work/sheets\"/*; cp \"$work/sheet.txt\" \"$sheet\""
  mark_figures=$(measure "$xiti" mark --no-record --bank "$bank" "$sheet")
  before=""
  row "xiti mark" "$bank_bytes" "$mark_figures" "plain read" "$plain_figures"

  text="$work/text-$lines.txt"
  "$dups" "$text" "$lines" > /dev/null
  text_bytes=$(stat -c %s "$text")
  cat "$text" > /dev/null
  before="rm -f \"$work/out.txt\""
  ours=$(measure "$xiti" remove-dups -o "$work/out.txt" "$text")
  sorted=$(measure env LC_ALL=C sort -u -o "$work/out.txt" "$text")
  before=""
  row "remove-dups" "$text_bytes" "$ours" "sort -u" "$sorted"
  rm -f "$bank" "$text" "$work/out.txt"
done

# Typed answers: rows of 30 answers, each naming one of 100 sheets of a run
# kept from the built-in bank (the rows after the first of each sheet are
# marked as all are, and flagged as copies).
mkdir -p "$work/typed"
env -u XITI_NO_RECORDS "$xiti" --sheets 100 --questions 30 generate --out "$work/typed" \
  --key "$work/key.csv" > /dev/null
rm -rf "$work/typed"
for rows in 1000 10000 100000; do
  [ "$((rows * 10))" -le "$max_lines" ] || break
  csv="$work/rows-$rows.csv"
  awk -F, -v n="$rows" 'NR > 1 { code[c++] = $2 } END {
    srand(3)
    printf "name,code,answers\r\n"
    for (i = 0; i < n; i++) {
      answers = ""
      for (k = 0; k < 30; k++) answers = answers substr("ABCD", int(rand() * 4) + 1, 1)
      printf "pupil%d,%s,%s\r\n", i, code[i % c], answers
    } }' "$work/key.csv" > "$csv"
  csv_bytes=$(stat -c %s "$csv")
  cat "$csv" > /dev/null
  echo "$rows typed rows: $((csv_bytes / 1000)) kB"
  plain_figures=$(measure "$plain" "$csv")
  typed_figures=$(measure env -u XITI_NO_RECORDS "$xiti" mark --answers "$csv")
  row "mark typed" "$csv_bytes" "$typed_figures" "plain read" "$plain_figures"
  rm -f "$csv"
done
