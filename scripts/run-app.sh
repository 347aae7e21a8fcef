#!/usr/bin/env bash
# Starts the program. Without a display it runs inside a virtual X server
# (Xvfb) that shows on no screen: this says so, with the display's number, how
# to look at it and how to stop it; without Xvfb it refuses and says why.
set -euo pipefail
app="$1"; shift || true
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec "$app" "$@"
fi
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set), and no Xvfb to start the program" >&2
  echo "in: run 'make run' from a desktop session, or install Xvfb (apt-get install xvfb)." >&2
  exit 1
fi

dir=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  if [[ -n "$app_pid" ]]; then kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; fi
  if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Xvfb picks a free display and writes its number once it is ready.
mkfifo "$dir/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1440x900x24 3>"$dir/display" >/dev/null 2>&1 &
xvfb_pid=$!
read -r display <"$dir/display" || true
if [[ -z "${display:-}" ]]; then
  echo "No display found, and Xvfb did not start." >&2
  exit 1
fi

DISPLAY=":$display" "$app" "$@" &
app_pid=$!

cat <<TEXT
No display found: Coinquill runs inside a virtual X server (Xvfb) on display :$display,
which shows on no screen. Program: process $app_pid; Xvfb: process $xvfb_pid.
To look at it, from another terminal:
TEXT
if command -v xwd >/dev/null 2>&1 && command -v xwdtopnm >/dev/null 2>&1; then
  echo "  a picture:  xwd -root -display :$display | xwdtopnm | pnmtopng > coinquill.png"
else
  echo "  a picture:  xwd -root -display :$display > coinquill.xwd   (xwd: apt-get install x11-apps)"
fi
if command -v x11vnc >/dev/null 2>&1; then
  echo "  live:       x11vnc -display :$display -localhost -once, then a VNC viewer on localhost:5900"
else
  echo "  live:       install x11vnc (apt-get install x11vnc), run x11vnc -display :$display -localhost -once"
  echo "              and open a VNC viewer on localhost:5900"
fi
cat <<TEXT
To stop it: quit Coinquill (File > Quit) through one of those, or press Ctrl+C here
(or kill $app_pid): the program is ended and Xvfb with it.
TEXT

status=0
wait "$app_pid" || status=$?
app_pid=""
exit "$status"
