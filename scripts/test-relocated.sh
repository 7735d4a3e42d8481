#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs the tests of a finished build once more from a copy of the checkout
# and the build in a folder named as a teacher might name one, with a blank
# and Chinese characters, under the temp folder (whose own name gets a blank
# too): the tests must pass wherever the project lies. The copy is made of
# hard links where it can be (no room, no time); only the test lists that
# ctest and `cmake --install` read name absolute paths, and those are
# rewritten to the new place. The test programs find the programs they run
# from their own folder.
#
#   scripts/test-relocated.sh [BUILD [CTEST-ARGUMENTS...]]
#
# Without CTEST-ARGUMENTS every test runs, except the window tests (label
# window), which run in the build itself.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
shift || true
root="$(pwd -P)"
if [ ! -f "$build/CTestTestfile.cmake" ]; then
  echo "test-relocated: $build holds no built tests" >&2
  exit 2
fi
build_path="$(cd "$build" && pwd -P)"
case "$build_path" in
  "$root"/*) ;;
  *)
    echo "test-relocated: $build lies outside the checkout" >&2
    exit 2
    ;;
esac
inner="${build_path#"$root"/}"
top="${inner%%/*}"

base="$(mktemp -d)"
trap 'rm -rf "$base"' EXIT
# Open to other users as the temp folder is: a test runs the program as
# another user.
chmod 755 "$base"
mkdir "$base/temp folder"
place="$base/temp folder/测试 目录/xiti"
mkdir -p "$place"

# The checkout without its other build folders, and this build.
shopt -s dotglob nullglob
for entry in "$root"/*; do
  name="${entry##*/}"
  case "$name" in
    .git) continue ;;
    build*) [ "$name" = "$top" ] || continue ;;
  esac
  # Another user's files, or another file system: copies instead.
  if ! cp -al "$entry" "$place/" 2>/dev/null; then
    rm -rf "${place:?}/$name"
    cp -a "$entry" "$place/"
  fi
done
shopt -u dotglob nullglob

# perl -pi writes each file anew, so the hard-linked originals stay as
# they are. The lists of GoogleTest cases go: ctest makes them again from
# the test programs in their new place, quoting the paths as they need.
find "$place/$inner" -name '*_tests.cmake' -type f -delete
find "$place/$inner" \( -name CTestTestfile.cmake -o -name cmake_install.cmake \
  -o -name '*_include.cmake' \) -type f -print0 |
  OLD="$root" NEW="$place" xargs -0 -r perl -pi -e 's/\Q$ENV{OLD}\E/$ENV{NEW}/g'

if [ $# -eq 0 ]; then
  set -- -LE window
fi
echo "test-relocated: running the tests in $place/$inner"
cd "$place/$inner"
TMPDIR="$base/temp folder" ctest --output-on-failure -j "$(nproc)" --timeout 300 "$@"
