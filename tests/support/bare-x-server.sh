#!/bin/sh
# Runs a test program on an X server of its own with no window manager
# (Xvfb), as a kiosk session or a bare X server has it: nobody hands the
# keyboard on when a window closes, and the program must do it itself.
# Without Xvfb the program runs on the platform it was given.
set -u
if ! command -v Xvfb >/dev/null 2>&1; then
  exec "$@"
fi
dir=$(mktemp -d) || exit 1
xvfb=""
cleanup() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' INT TERM
# Xvfb picks a free display itself and writes its number once it is ready;
# the pipe makes the read below wait for exactly that, with no polling.
mkfifo "$dir/display" || exit 1
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$dir/display" >/dev/null 2>&1 &
xvfb=$!
read -r display <"$dir/display"
if [ -z "${display:-}" ]; then
  echo "Xvfb did not start." >&2
  exit 1
fi
DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$@"
