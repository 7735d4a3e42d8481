#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs what Xiti needs to build, test and run on Debian 12, from Debian's
# own packages. Idempotent: packages already present are not touched, and apt
# is only called when something is missing. Uses sudo only when not root.
#
# "install-deps.sh windows" installs what the Windows build and its tests
# under Wine need instead: mingw-w64, Wine and the zh_CN.UTF-8 locale.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl1-mesa-dev libcurl4-openssl-dev
  fonts-wqy-microhei qt6-translations-l10n
  googletest libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  xvfb xauth time
  dpkg-dev file lintian appstream desktop-file-utils bash-completion man-db
  chromium poppler-utils
  libxml2-utils
)

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi

if [ "${1:-}" = "windows" ]; then
  # xvfb and the CJK font: the window test program runs on a display.
  packages=(cmake ninja-build googletest g++-mingw-w64-x86-64-posix wine wine64 locales
    xvfb xauth fonts-wqy-microhei)
  # Wine only passes non-ASCII arguments on with an installed locale.
  if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$'; then
    if ! dpkg-query -W -f='${Status}' locales 2>/dev/null | grep -q "install ok installed"; then
      $sudo apt-get update -qq
      DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends locales
    fi
    echo "Generating the zh_CN.UTF-8 locale"
    $sudo sed -i 's/^# *\(zh_CN.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen ||
      echo 'zh_CN.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
    $sudo locale-gen >/dev/null
  fi
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
