#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Starts the window, or says clearly what is needed when there is no display.
set -euo pipefail
binary="$1"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<MSG
xiti needs a graphical display to show its window, and none was found
(DISPLAY and WAYLAND_DISPLAY are unset).
Run it on a desktop session, or under a virtual display:
  xvfb-run -a $binary
The command line works without a display: $binary --help
MSG
  exit 1
fi
exec "$binary"
