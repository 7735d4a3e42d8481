#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that the program, its
# menu entry and its icon land in the standard places.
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
"$prefix/bin/xiti" --version | grep -q '^xiti ' || fail "installed program does not run"
echo "install layout ok"
