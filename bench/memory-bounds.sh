#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Peak resident memory over the file's size for every command that holds a
# whole file of a pupil or a teacher:
#   - importing it as a bank (xiti bank), and reading it as each other bank
#     format (xiti convert --from aiken|gift|csv|textbook),
#   - marking it as a sheet (xiti mark, against the built-in bank), with the
#     sheet records off (--no-record) and on (the default, against a data
#     folder holding kept runs), with the time of the second over the first,
#   - removing its duplicate lines (xiti remove-dups),
#   - finding it among the kept runs under a run's name (xiti records list),
# on
#   - a file of bare CR LF lines,
#   - a file of lines of one or two characters (ASCII and GBK mixed),
# each of SIZE_MB megabytes (default 200); and on a typical bank of LINES
# lines (default 1000000): imported, read back from each format convert
# writes, and marked with one 30-question sheet, records off and on; the
# record of a run of SHEETS sheets of that bank (default 100) listed; and
# ROWS typed answer rows (default 100000) of those sheets marked
# (xiti mark --answers), beside a plain read of the same CSV file.
# The memory is the peak of the command's process from /usr/bin/time -v; the
# times are wall times of single runs on a warm page cache.
#
#   bench/memory-bounds.sh [BUILD_DIR] [SIZE_MB] [LINES] [SHEETS] [ROWS]
#
# The files go to a new folder under $TMPDIR (or /tmp), removed at the end.
set -euo pipefail

build="${1:-build}"
size_mb="${2:-200}"
bank_lines="${3:-1000000}"
run_sheets="${4:-100}"
typed_rows="${5:-100000}"
xiti="$build/src/cli/xiti"
plain="$build/bench/plain_read"
for tool in "$xiti" "$plain" /usr/bin/time python3; do
  if [ ! -x "$tool" ] && ! command -v "$tool" > /dev/null; then
    echo "memory-bounds: '$tool' is missing (build first: cmake --build $build)" >&2
    exit 2
  fi
done

work="$(mktemp -d "${TMPDIR:-/tmp}/xiti-memory-XXXXXX")"
trap 'rm -rf "$work"' EXIT
# Records are off unless a row turns them on (see recorded).
export XITI_NO_RECORDS=1 XITI_DATA_DIR="$work/data"

# peak COMMAND...: the command's peak resident memory in kB; its wall time in
# seconds is left in the file $work/seconds (peak runs in a subshell). Its exit status does not matter (a bad bank or
# an unrecognised sheet fails on purpose), but an abort does.
peak() {
  local report="$work/time.txt" status=0 start end
  start=$(date +%s%N)
  /usr/bin/time -v -o "$report" "$@" > /dev/null 2> "$work/stderr.txt" || status=$?
  end=$(date +%s%N)
  if [ "$status" -ge 128 ] || grep -q 'terminated by signal' "$report"; then
    echo "memory-bounds: died: $*" >&2
    cat "$work/stderr.txt" >&2
    exit 1
  fi
  awk -v ns=$((end - start)) 'BEGIN { printf "%.3f\n", ns / 1e9 }' > "$work/seconds"
  sed -n 's/.*Maximum resident set size (kbytes): //p' "$report"
}

# The prefix of a command run with the records on.
recorded=(env -u XITI_NO_RECORDS)

# row LABEL FILE KB BOUND: one line of the table.
row() {
  local bytes
  bytes=$(stat -c %s "$2")
  awk -v label="$1" -v bytes="$bytes" -v kb="$3" -v bound="$4" 'BEGIN {
    ratio = kb * 1024 / bytes
    printf "  %-50s %8.1f MB over %7.1f MB: %6.2fx (bound %.1fx)%s\n", label, kb / 1024,
      bytes / 1048576, ratio, bound, ratio <= bound ? "" : "  OVER" }'
}

# time_row LABEL SECONDS REF_LABEL REF_SECONDS BOUND: a time over its reference.
time_row() {
  awk -v label="$1" -v s="$2" -v rlabel="$3" -v r="$4" -v bound="$5" 'BEGIN {
    ratio = r > 0 ? s / r : 0
    printf "  %-50s %8.3f s over %s %.3f s: %6.2fx (aim %.1fx)%s\n", label, s, rlabel, r,
      ratio, bound, ratio <= bound ? "" : "  OVER" }'
}

# Kept runs for the rows with records on: a few sheets of the built-in bank.
mkdir "$work/kept"
"${recorded[@]}" "$xiti" --sheets 10 --questions 30 generate --out "$work/kept" > /dev/null

python3 - "$work" "$size_mb" << 'PY'
import random, sys
work, size = sys.argv[1], int(sys.argv[2]) * 1000 * 1000
with open(work + "/crlf.txt", "wb") as f:
    block = b"\r\n" * (1 << 19)
    for _ in range(size // len(block)):
        f.write(block)
rng = random.Random(14)
ascii_chars = [bytes([c]) for c in b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"]
gbk_chars = [bytes([0xB0 + rng.randrange(0x40), 0xA1 + rng.randrange(0x5E)]) for _ in range(3000)]
def char():
    return rng.choice(ascii_chars) if rng.random() < 0.5 else rng.choice(gbk_chars)
lines = [b"".join(char() for _ in range(rng.choice((1, 2)))) + b"\r\n" for _ in range(1 << 18)]
with open(work + "/short.txt", "wb") as f:
    written = 0
    while written < size:
        rng.shuffle(lines)
        block = b"".join(lines)
        f.write(block)
        written += len(block)
PY

echo "Peak resident memory over the file's size"
for kind in crlf short; do
  file="$work/$kind.txt"
  label=$([ "$kind" = crlf ] && echo "bare CR LF lines" || echo "1-2 character lines")
  cat "$file" > /dev/null
  row "xiti bank, $label" "$file" "$(peak "$xiti" bank --bank "$file")" 2
  for format in aiken gift csv textbook; do
    rm -f "$work/out.txt"
    row "xiti convert --from $format, $label" "$file" \
      "$(peak "$xiti" convert "$file" --from "$format" --to line -o "$work/out.txt")" 2
  done
  rm -f "$work/out.txt"
  cp "$file" "$work/sheet.txt"
  row "xiti mark --no-record, $label" "$file" "$(peak "$xiti" mark --no-record "$work/sheet.txt")" 2
  unrecorded=$(cat "$work/seconds")
  rm -f "$work/sheet.txt" && cp "$file" "$work/sheet.txt"
  row "xiti mark (records on), $label" "$file" "$(peak "${recorded[@]}" "$xiti" mark "$work/sheet.txt")" 2
  time_row "xiti mark (records on), $label" "$(cat "$work/seconds")" "--no-record" "$unrecorded" 2
  rm -f "$work/sheet.txt"
  row "xiti remove-dups, $label" "$file" "$(peak "$xiti" remove-dups -o "$work/out.txt" "$file")" 3
  rm -f "$work/out.txt"
  # The file under a run's name among the kept runs: read, and left out.
  cp "$file" "$work/data/records/ZZZZZ.run"
  row "xiti records list, $label as a run" "$file" "$(peak "$xiti" records list)" 2
  rm -f "$work/data/records/ZZZZZ.run" "$file"
done

bank="$work/bank.txt"
# Bank lines of about 60 bytes: a question and four options, CR LF.
awk -v n="$bank_lines" 'BEGIN {
  for (i = 1; i <= n; i++)
    printf "Q%d: which of these is number %d?//a%d//b%d//c%d//d%d\r\n", i, i, i, i, i, i }' > "$bank"
cat "$bank" > /dev/null
row "xiti bank, $bank_lines-line bank" "$bank" "$(peak "$xiti" bank --bank "$bank")" 1.3
for format in aiken gift csv; do
  "$xiti" convert "$bank" --to "$format" -o "$work/bank.$format" > /dev/null 2>&1
  rm -f "$work/out.txt"
  row "xiti convert --from $format, $bank_lines lines" "$work/bank.$format" \
    "$(peak "$xiti" convert "$work/bank.$format" --from "$format" --to line -o "$work/out.txt")" 2
  rm -f "$work/bank.$format" "$work/out.txt"
done
mkdir "$work/sheets"
"$xiti" --questions 30 generate --no-record --bank "$bank" --out "$work/sheets" > /dev/null
sheet=$(ls "$work/sheets"/*.txt | head -n 1)
cp "$sheet" "$work/sheet.txt"
row "xiti mark --no-record, $bank_lines-line bank" "$bank" \
  "$(peak "$xiti" mark --no-record --bank "$bank" "$sheet")" 1.3
cp "$work/sheet.txt" "$sheet"
row "xiti mark (records on), $bank_lines-line bank" "$bank" \
  "$(peak "${recorded[@]}" "$xiti" mark --bank "$bank" "$sheet")" 1.3

# A run of SHEETS sheets of the bank, and ROWS typed rows of its sheets.
rm -rf "$work/sheets" && mkdir "$work/sheets"
"${recorded[@]}" "$xiti" --sheets "$run_sheets" --questions 30 generate --bank "$bank" \
  --out "$work/sheets" --key "$work/key.csv" > /dev/null
rm -rf "$work/sheets"
run_file=$(ls -S "$work/data/records"/*.run | head -n 1)
row "xiti records list, $run_sheets-sheet run" "$run_file" "$(peak "$xiti" records list)" 2
python3 - "$work" "$typed_rows" << 'PY'
import csv, random, sys
work, rows = sys.argv[1], int(sys.argv[2])
with open(work + "/key.csv", encoding="utf-8-sig") as f:
    codes = [r[1] for r in list(csv.reader(f))[1:]]
rng = random.Random(3)
with open(work + "/rows.csv", "w", newline="") as f:
    f.write("name,code,answers\r\n")
    for i in range(rows):
        answers = "".join(rng.choice("ABCD") for _ in range(30))
        f.write(f"pupil{i},{codes[i % len(codes)]},{answers}\r\n")
PY
cat "$work/rows.csv" > /dev/null
peak "$plain" "$work/rows.csv" > /dev/null
plain_seconds=$(cat "$work/seconds")
row "xiti mark --answers, $typed_rows rows" "$work/rows.csv" \
  "$(peak "${recorded[@]}" "$xiti" mark --bank "$bank" --answers "$work/rows.csv")" 3
time_row "xiti mark --answers, $typed_rows rows" "$(cat "$work/seconds")" "plain read" \
  "$plain_seconds" 2
