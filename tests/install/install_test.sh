#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs the build into a temporary prefix and checks that the program, its
# menu entry, icon, software-centre metadata, manual page, shell completion,
# copyright and changelog land in the standard places.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null
fail() { echo "FAIL: $*"; exit 1; }
[ -x "$prefix/bin/xiti" ] || fail "bin/xiti missing"
entry="$prefix/share/applications/xiti.desktop"
[ -f "$entry" ] || fail "menu entry missing"
grep -q '^Exec=xiti$' "$entry" || fail "Exec line"
grep -q '^Categories=.*Education;' "$entry" || fail "category Education"
grep -q '^Name\[zh_CN\]=习题$' "$entry" || fail "Chinese name"
grep -q '^Icon=xiti$' "$entry" || fail "icon name"
[ -f "$prefix/share/icons/hicolor/scalable/apps/xiti.svg" ] || fail "icon missing"
if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$entry" || fail "desktop-file-validate"
fi

metainfo="$prefix/share/metainfo/org.example.xiti.metainfo.xml"
[ -f "$metainfo" ] || fail "AppStream metadata missing"
grep -q '<launchable type="desktop-id">xiti.desktop</launchable>' "$metainfo" ||
  fail "metadata does not name the menu entry"

# Compressed as Debian wants: gzip -9 without a stored name or time stamp.
gzipped() {
  [ -f "$1" ] || fail "$1 missing"
  gzip -t "$1" || fail "$1 is not gzip"
  [ "$(od -An -tu1 -j4 -N4 "$1" | tr -d ' ')" = 0000 ] || fail "$1 keeps a time stamp"
  [ "$(od -An -tu1 -j8 -N1 "$1" | tr -d ' ')" = 2 ] || fail "$1 is not compressed with -9"
}
page="$prefix/share/man/man1/xiti.1.gz"
gzipped "$page"
zcat "$page" | grep -q '^\.TH XITI 1 .*"xiti [0-9]' || fail "manual page heading"
version="$("$prefix/bin/xiti" --version | sed 's/^xiti //')"
zcat "$page" | grep -q "\"xiti $version\"" || fail "manual page is not of version $version"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metadata lacks release $version"

doc="$prefix/share/doc/xiti"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$doc/copyright" || fail "copyright is not machine-readable"
grep -q '^License: Apache-2.0' "$doc/copyright" || fail "copyright names no licence"
gzipped "$doc/changelog.gz"
zcat "$doc/changelog.gz" | head -1 | grep -q "^xiti ($version) " ||
  fail "changelog does not start with version $version"

completion="$prefix/share/bash-completion/completions/xiti"
[ -f "$completion" ] || fail "bash completion missing"
bash -n "$completion" || fail "bash completion does not parse"
"$prefix/bin/xiti" --version | grep -q '^xiti ' || fail "installed program does not run"
echo "install layout ok"
