#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs what Xiti needs to build, test and run on Debian 12, from Debian's
# own packages. Idempotent: packages already present are not touched, and apt
# is only called when something is missing. Uses sudo only when not root.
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
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
