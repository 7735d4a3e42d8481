#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The Windows window under Wine on a private X server (Xvfb), at 96, 120 and
# 144 DPI: at each, the window test program (xiti_winapp_tests.exe) runs,
# leaving a picture of every message box it answered in
# BUILD-WINDOWS/screenshots/boxes-<dpi>dpi/<test>-<n>.png, then 习题.exe is
# photographed into BUILD-WINDOWS/screenshots/xiti-<dpi>dpi.png.
#
#   scripts/test-windows-window.sh [BUILD-WINDOWS]
#
# Everything happens in a fresh Wine prefix in a temporary folder, with a
# home folder of its own; the user's own prefix, home and display are never
# touched. In that prefix Wine draws the windows' frames itself (there is no
# window manager), and the fonts a Chinese Windows would use are replaced by
# WenQuanYi Micro Hei, so the Chinese texts are legible. Without the window
# test program in the build (the window is not built) the whole run is
# skipped with a message.
set -euo pipefail
cd "$(dirname "$0")/.."
wbuild="$(realpath "${1:-build-windows}")"
tests="$wbuild/src/winapp/xiti_winapp_tests.exe"
program="$wbuild/src/cli/习题.exe"
shots="$wbuild/screenshots"
# The window's caption, which is how its X window is found.
caption="生成打乱习题,自动判断核对习题对错。"

if [ ! -f "$tests" ]; then
  echo "test-windows-window: $tests is not built; the window's tests and screenshots are skipped"
  exit 0
fi

work="$(mktemp -d)"
export WINEPREFIX="$work/prefix"
# The new prefix's desktop, documents and other shell folders lead into the
# home folder: one of this run's own, so that what the tests save there (a
# downloaded package on the desktop) never reaches the user's home, nor
# meets another run's files.
export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_DESKTOP_DIR XDG_DOCUMENTS_DIR
mkdir -p "$HOME/Desktop"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" # no Mono or Gecko prompts
export LC_ALL=zh_CN.UTF-8                 # Chinese arguments and file names pass
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"
xvfb_pid=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true # this run's prefix only
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A display of its own: Xvfb picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "test-windows-window: Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
  fi
  sleep 0.1
done
export DISPLAY=":$(head -n1 "$work/display")"

setsid -f wineserver -p >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
# Debian's Wine does not find its own fonts (fonts-wine) by itself; without
# Marlett the frame's caption buttons show as letters.
for font in /usr/share/wine/fonts/*.ttf; do
  [ -f "$font" ] && cp "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
done

# Font replacements and frames drawn by Wine, as a UTF-16 .reg file (the
# Chinese font names survive only that way).
{
  printf 'Windows Registry Editor Version 5.00\r\n\r\n'
  printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
  for font in SimSun NSimSun 宋体 新宋体 SimHei 黑体 "Microsoft YaHei" "微软雅黑" "Microsoft YaHei UI" \
    Tahoma "MS Shell Dlg" "MS Shell Dlg 2" "Segoe UI" "MS Sans Serif" "Microsoft Sans Serif" Arial; do
    printf '"%s"="WenQuanYi Micro Hei"\r\n' "$font"
  done
  printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n"Decorated"="N"\r\n'
} | iconv -f UTF-8 -t UTF-16 >"$work/settings.reg"
wine regedit /S "$(winepath -w "$work/settings.reg")" </dev/null

# The DPI as Windows keeps it: the user's LogPixels, and the older place
# that Wine also reads.
set_dpi() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null
  wine reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
    /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null
}

# Starts 习题.exe, waits (bounded) for its window and
# photographs just that window into $1.
screenshot() {
  local out="$1" window="" geometry
  (cd "$work/tmp" && exec wine "$program" </dev/null >"$work/program.log" 2>&1) &
  local pid=$!
  local deadline=$((SECONDS + 180))
  while [ "$SECONDS" -lt "$deadline" ]; do
    window="$(xdotool search --onlyvisible --name "^${caption}\$" 2>/dev/null | head -n1)" || true
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  if [ -z "$window" ]; then
    echo "test-windows-window: 习题.exe showed no window titled '$caption':" >&2
    cat "$work/program.log" >&2
    return 1
  fi
  # Let the window settle (it may still move or resize itself, by the DPI
  # say) and paint, then take it from the screen: with the root as source
  # the frame Wine draws is included. Settled: the same place and size on
  # two looks in a row, and more in the picture than the background.
  local previous=""
  for _ in $(seq 50); do
    geometry="$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$NF}
      /Absolute upper-left Y/ {y=$NF} /Width:/ {w=$NF} /Height:/ {h=$NF}
      END {print w "x" h "+" x "+" y}')"
    if [ "$geometry" = "$previous" ]; then
      import -window root -crop "$geometry" +repage "$out" 2>/dev/null
      [ "$(identify -format '%k' "$out")" -gt 16 ] && break
    fi
    previous="$geometry"
    sleep 0.2
  done
  echo "  $out ($geometry)"
  # The Wine process started here, by its id.
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

mkdir -p "$shots"
status=0
for dpi in 96 120 144; do
  echo "== the window at $dpi DPI"
  set_dpi "$dpi"
  # One after the other: the tests' windows would cover the photographed one.
  boxes="$shots/boxes-${dpi}dpi"
  rm -rf "$boxes"
  mkdir -p "$boxes"
  # A program that dies on the way (a stack overflow, say) may still end
  # with status 0 under Wine: its tests passed only when it said so itself.
  if ! XITI_BOX_SHOTS="$(winepath -w "$boxes")" wine "$tests" </dev/null >"$work/tests-$dpi.log" 2>&1 ||
    ! grep -q '^\[  PASSED  \] ' "$work/tests-$dpi.log" ||
    grep -q '^\[  FAILED  \] ' "$work/tests-$dpi.log"; then
    cat "$work/tests-$dpi.log"
    echo "test-windows-window: the window tests failed at $dpi DPI" >&2
    status=1
  else
    grep -E '^\[  (PASSED|FAILED) ' "$work/tests-$dpi.log" || true
  fi
  for bmp in "$boxes"/*.bmp; do
    [ -f "$bmp" ] || continue
    convert "$bmp" "${bmp%.bmp}.png" && rm -f "$bmp"
  done
  echo "  $boxes: $(find "$boxes" -name '*.png' | wc -l) message boxes"
  screenshot "$shots/xiti-${dpi}dpi.png" || status=1
done
exit $status
