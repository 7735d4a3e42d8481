#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the Debian package from an existing build folder and checks it as
# Debian and the desktop do:
#   - lintian finds no error and no warning (overrides are not honoured);
#   - appstreamcli accepts the AppStream metadata, desktop-file-validate the
#     menu entry;
#   - the manual page renders without a warning, and man finds it under the
#     package's tree;
#   - bash-completion loads the completion from the package's tree, and it
#     offers the commands, their options and file names;
#   - xiti without a command starts the packaged window program.
# The package is unpacked into a temporary folder, never installed. The
# manual page and the completion are also held against "xiti --help": every
# command and option listed there must be in both.
#
#   scripts/check-package.sh BUILD_FOLDER
set -euo pipefail
build="$(cd "${1:?usage: scripts/check-package.sh BUILD_FOLDER}" && pwd)"
cd "$(dirname "$0")/.."

failures=0
fail() {
  echo "check-package: $*" >&2
  failures=$((failures + 1))
}

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# The package, from the build as it is (only what changed is rebuilt).
cmake --build "$build" --target package > "$tmp/cpack.log" 2>&1 || {
  cat "$tmp/cpack.log" >&2
  echo "check-package: building the package failed" >&2
  exit 1
}
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
deb="$build/xiti_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "check-package: $deb was not made" >&2; exit 1; }
echo "check-package: $(basename "$deb")"

# lintian prints one line per tag; E: and W: lines fail.
lintian --no-override --display-level '>=warning' "$deb" > "$tmp/lintian.txt" 2>&1 || true
if grep -qE '^[EW]: ' "$tmp/lintian.txt"; then
  cat "$tmp/lintian.txt" >&2
  fail "lintian reports errors or warnings"
fi

root="$tmp/root"
dpkg-deb -x "$deb" "$root"
share="$root/usr/share"

appstreamcli validate --no-net "$share/metainfo/org.example.xiti.metainfo.xml" \
  > "$tmp/appstream.txt" 2>&1 || {
  cat "$tmp/appstream.txt" >&2
  fail "appstreamcli validate"
}
appstreamcli validate-tree --no-net "$root" > "$tmp/tree.txt" 2>&1 || {
  cat "$tmp/tree.txt" >&2
  fail "appstreamcli validate-tree"
}
desktop-file-validate "$share/applications/xiti.desktop" || fail "desktop-file-validate"

# The manual page as man shows it.
page="$share/man/man1/xiti.1.gz"
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" > "$tmp/man.txt" 2> "$tmp/man.err" ||
  fail "man -l failed"
if [ -s "$tmp/man.err" ]; then
  cat "$tmp/man.err" >&2
  fail "the manual page renders with warnings"
fi
for section in NAME SYNOPSIS DESCRIPTION COMMANDS OPTIONS 'EXIT STATUS' FILES ENVIRONMENT \
  EXAMPLES; do
  grep -q "^$section\$" "$tmp/man.txt" || fail "the manual page has no $section section"
done
[ "$(MANPATH="$share/man" man -w xiti)" = "$page" ] || fail "man xiti does not find the page"

# Started without a command, the packaged xiti becomes the packaged window
# program: without a display it is that program that answers.
window_says="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/xiti" 2>&1)" || true
grep -q "the window needs a graphical display" <<< "$window_says" ||
  fail "xiti without a command does not start usr/libexec/xiti/xiti-window: $window_says"
[ -x "$root/usr/libexec/xiti/xiti-window" ] || fail "usr/libexec/xiti/xiti-window is missing"

# What the program itself lists: its commands, and every option named in
# the help (in a command's synopsis, or among the settings).
xiti="$root/usr/bin/xiti"
"$xiti" --lang en --help > "$tmp/help.txt"
mapfile -t commands < <(sed -nE 's/^  xiti ([a-z][a-z-]*).*/\1/p' "$tmp/help.txt")
[ ${#commands[@]} -gt 0 ] || fail "xiti --help lists no command"
options_in() { grep -oE '(^|[][ ,|])--?[a-z][a-z-]*' | sed -E 's/^[][ ,|]//' | sort -u; }
options_in < "$tmp/help.txt" > "$tmp/options.txt"
# A command's synopsis: its "  xiti NAME" line and the lines continuing it.
synopsis_of() {
  awk -v cmd="$1" '
    /^  xiti / { on = ($2 == cmd) }
    /^      [^ ]/ { on = 0 }
    on' "$tmp/help.txt"
}

page_source="$(zcat "$page")"
roff() { printf '%s' "$1" | sed 's/-/\\-/g'; }
for c in "${commands[@]}"; do
  name="$(roff "$c")" awk '$1 == ".B" && $2 == ENVIRON["name"] { found = 1 }
    END { exit !found }' <<< "$page_source" ||
    fail "the manual page does not describe the command '$c'"
done
while read -r o; do
  grep -qF -- "$(roff "$o")" <<< "$page_source" ||
    fail "the manual page does not describe the option '$o'"
done < "$tmp/options.txt"

# Completion, loaded on demand by bash-completion from the package's tree
# (and only from there). Prints what completing the last argument offers.
offers() {
  (cd "$tmp/files" &&
    XDG_DATA_DIRS="$share" BASH_COMPLETION_USER_DIR="$tmp/none" PATH=/usr/bin:/bin \
      bash --norc --noprofile -c '
      source /usr/share/bash-completion/bash_completion
      _completion_loader xiti
      function="$(complete -p xiti | sed -nE "s/.* -F ([^ ]+) .*/\1/p")"
      shopt -s extdebug
      case "$(declare -F "$function")" in
        *" $1/bash-completion/completions/xiti") ;;
        *) echo "not loaded from the package: $(complete -p xiti)" >&2; exit 1 ;;
      esac
      shift
      COMP_WORDS=("$@")
      COMP_CWORD=$(($# - 1))
      COMP_LINE="$*"
      COMP_POINT=${#COMP_LINE}
      "$function" xiti "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
      printf "%s\n" "${COMPREPLY[@]}"' bash "$share" "$@") | sort -u
}
# Expects every line of $1 among the offers for the words after it.
expect_offers() {
  local wanted="$1"
  shift
  local missing
  missing="$(comm -23 <(sort -u <<< "$wanted") <(offers "$@"))"
  [ -z "$missing" ] || fail "completing '$*' does not offer: $(echo $missing)"
}
mkdir -p "$tmp/files/class" "$tmp/none"
touch "$tmp/files/bank.txt" "$tmp/files/class/sheet.txt"

expect_offers "$(printf '%s\n' "${commands[@]}")" xiti ''
offered_options="$(offers xiti -)"
for c in "${commands[@]}"; do
  expect_offers "$(synopsis_of "$c" | options_in)" xiti "$c" -
  offered_options+=$'\n'"$(offers xiti "$c" -)"
done
missing="$(comm -23 "$tmp/options.txt" <(sort -u <<< "$offered_options"))"
[ -z "$missing" ] || fail "the completion never offers: $(echo $missing)"
expect_offers $'gbk\nutf-8\nauto' xiti mark --encoding ''
expect_offers $'gbk\nutf-8\nauto' xiti --encoding=''
expect_offers bank.txt xiti --sheets 3 generate --bank b
expect_offers class xiti generate --out c
expect_offers class/sheet.txt xiti mark --bank bank.txt class/
expect_offers $'bank.txt\nclass' xiti remove-dups -o out.txt ''

if [ "$failures" -gt 0 ]; then
  echo "check-package: $failures check(s) failed" >&2
  exit 1
fi
echo "check-package: lintian, AppStream, menu entry, manual page and completion ok"
