#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs the Windows build's tests under Wine, in a fresh Wine prefix in a
# temporary folder with a home folder of its own (the user's home is never
# touched): each test program once through ctest (Wine's ANSI code page 1252
# with LC_ALL=C.UTF-8), the file-name and codec cases again with code page
# 936 (zh_CN.UTF-8), the portable zip unpacked into a folder with a Chinese
# name, then xiti.exe against the Linux build's xiti, which must give the
# same files, statuses and request bytes.
#
#   scripts/test-windows.sh [BUILD-WINDOWS [BUILD-LINUX]]
set -euo pipefail
cd "$(dirname "$0")/.."
wbuild="${1:-build-windows}"
lbuild="${2:-build}"

work="$(mktemp -d)"
export WINEPREFIX="$work/prefix"
# The new prefix's desktop, documents and other shell folders lead into the
# home folder: one of this run's own, so that what the tests save there
# never reaches the user's home, nor meets another run's files.
export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_DESKTOP_DIR XDG_DOCUMENTS_DIR
mkdir -p "$HOME/Desktop"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko prompts
export LANG=C.UTF-8
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# One server for every Wine process of this run: without it each test would
# start its own (seconds each).
setsid -f wineserver -p >/dev/null 2>&1
LC_ALL=C wine cmd /c exit </dev/null >/dev/null 2>&1 || true
# Files whose names begin with "." are plain files, as on Windows, rather
# than hidden by Wine for their names: a file the tests expect hidden must
# carry the hidden attribute.
LC_ALL=C wine reg add 'HKCU\Software\Wine' /v ShowDotFiles /d Y /f </dev/null >/dev/null

# The tests create their folders under TMPDIR, which Wine sees as Z:\...
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"

# A test gets a second run when the first failed: now and then a Wine process
# loses its connection to the shared wineserver ("wine client error").
echo "== Windows tests under Wine (code page 1252)"
# C.UTF-8 rather than C: with LC_ALL=C Wine cannot give files non-ASCII names
# on the Linux side at all. Its ANSI code page is 1252 all the same.
# Tests labelled "window" need a display: scripts/test-windows-window.sh
# runs them.
(cd "$wbuild" && LC_ALL=C.UTF-8 ctest -LE window --output-on-failure -j 2 --timeout 300 \
  --repeat until-pass:2)

echo "== file names and codec under Wine (code page 936)"
LC_ALL=zh_CN.UTF-8 wine "$wbuild/src/toolkit/xiti_toolkit_tests.exe" \
  --gtest_filter='*Codec*:*Name*:*Chinese*:*Folder*:*Path*:*Claim*' </dev/null

echo "== the portable zip"
zips=("$wbuild"/xiti-*-windows-x64.zip)
scripts/test-windows-zip.sh "${zips[0]}"

echo "== xiti.exe against the Linux build"
python3 scripts/compare-windows.py "$lbuild/src/cli/xiti" "$wbuild/src/cli/xiti.exe"
