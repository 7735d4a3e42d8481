#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Peak resident memory over the file's size for the commands that hold a
# whole file: importing it as a bank (xiti bank), marking it as a sheet
# (xiti mark, against the built-in bank) and removing its duplicate lines
# (xiti remove-dups), on
#   - a file of bare CR LF lines,
#   - a file of lines of one or two characters (ASCII and GBK mixed),
# each of SIZE_MB megabytes (default 200), and on a typical bank of LINES
# lines (default 1000000) imported, and marked with one 30-question sheet.
# The memory is the peak of the command's process from /usr/bin/time -v.
#
#   bench/memory-bounds.sh [BUILD_DIR] [SIZE_MB] [LINES]
#
# The files go to a new folder under $TMPDIR (or /tmp), removed at the end.
set -euo pipefail

build="${1:-build}"
size_mb="${2:-200}"
bank_lines="${3:-1000000}"
xiti="$build/src/cli/xiti"
for tool in "$xiti" /usr/bin/time python3; do
  if [ ! -x "$tool" ] && ! command -v "$tool" > /dev/null; then
    echo "memory-bounds: '$tool' is missing (build first: cmake --build $build)" >&2
    exit 2
  fi
done

work="$(mktemp -d "${TMPDIR:-/tmp}/xiti-memory-XXXXXX")"
trap 'rm -rf "$work"' EXIT
export XITI_NO_RECORDS=1 XITI_DATA_DIR="$work/data"

# peak COMMAND...: the command's peak resident memory in kB. Its exit status
# does not matter (a bad bank or an unrecognised sheet fails on purpose),
# but an abort does.
peak() {
  local report="$work/time.txt" status=0
  /usr/bin/time -v -o "$report" "$@" > /dev/null 2> "$work/stderr.txt" || status=$?
  if [ "$status" -ge 128 ] || grep -q 'terminated by signal' "$report"; then
    echo "memory-bounds: died: $*" >&2
    cat "$work/stderr.txt" >&2
    exit 1
  fi
  sed -n 's/.*Maximum resident set size (kbytes): //p' "$report"
}

# row LABEL FILE KB BOUND: one line of the table.
row() {
  local bytes
  bytes=$(stat -c %s "$2")
  awk -v label="$1" -v bytes="$bytes" -v kb="$3" -v bound="$4" 'BEGIN {
    ratio = kb * 1024 / bytes
    printf "  %-34s %8.1f MB over %7.1f MB: %5.2fx (bound %.1fx)%s\n", label, kb / 1024,
      bytes / 1048576, ratio, bound, ratio <= bound ? "" : "  OVER" }'
}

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
  cp "$file" "$work/sheet.txt"
  row "xiti mark, $label" "$file" "$(peak "$xiti" mark --no-record "$work/sheet.txt")" 2
  rm -f "$work/sheet.txt" "$work/out.txt"
  row "xiti remove-dups, $label" "$file" "$(peak "$xiti" remove-dups -o "$work/out.txt" "$file")" 3
  rm -f "$work/out.txt" "$file"
done

bank="$work/bank.txt"
# Bank lines of about 60 bytes: a question and four options, CR LF.
awk -v n="$bank_lines" 'BEGIN {
  for (i = 1; i <= n; i++)
    printf "Q%d: which of these is number %d?//a%d//b%d//c%d//d%d\r\n", i, i, i, i, i, i }' > "$bank"
cat "$bank" > /dev/null
row "xiti bank, $bank_lines-line bank" "$bank" "$(peak "$xiti" bank --bank "$bank")" 1.3
mkdir "$work/sheets"
"$xiti" --questions 30 generate --no-record --bank "$bank" --out "$work/sheets" > /dev/null
sheet=$(ls "$work/sheets"/*.txt | head -n 1)
row "xiti mark, $bank_lines-line bank" "$bank" \
  "$(peak "$xiti" mark --no-record --bank "$bank" "$sheet")" 1.3
