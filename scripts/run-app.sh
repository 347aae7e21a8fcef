#!/usr/bin/env bash
# Starts the program; without a display it runs inside a virtual X server.
set -euo pipefail
app="$1"; shift || true
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display found: starting Coinquill inside Xvfb (xvfb-run)."
  exec xvfb-run -a -s "-screen 0 1440x900x24" "$app" "$@"
fi
exec "$app" "$@"
