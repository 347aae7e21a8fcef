#!/bin/sh
# Runs a test program on an X server of its own (Xvfb) with a small window
# manager (openbox) on it, as a desktop has: the window manager puts a frame
# round each window and tells its size only once the window is on the screen.
# The screen's size is CQ_X_SCREEN (1280x800 unless given). When Xvfb or
# openbox is missing, or the server or the window manager does not start, the
# program runs all the same with CQ_NO_WINDOW_MANAGER holding the reason, so
# that a test that needs the window manager can skip and say why.
set -u
screen=${CQ_X_SCREEN:-1280x800}
for tool in Xvfb openbox; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    CQ_NO_WINDOW_MANAGER="$tool is not installed (scripts/install-deps.sh installs it)" exec "$@"
  fi
done
dir=$(mktemp -d) || exit 1
xvfb=""
wm=""
cleanup() {
  # The window manager ends with its server.
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
  fi
  if [ -n "$wm" ]; then
    wait "$wm" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' INT TERM
# Both wait on a pipe, with no polling: Xvfb writes its display's number once
# it takes clients, openbox runs its start-up command once it manages windows.
mkfifo "$dir/display" "$dir/managing" || exit 1
Xvfb -displayfd 3 -nolisten tcp -screen 0 "${screen}x24" 3>"$dir/display" >/dev/null 2>&1 &
xvfb=$!
read -r display <"$dir/display"
if [ -z "${display:-}" ]; then
  CQ_NO_WINDOW_MANAGER="Xvfb did not start" QT_QPA_PLATFORM=offscreen "$@"
  exit $?
fi
export DISPLAY=":$display"
printf '<?xml version="1.0"?><openbox_config xmlns="http://openbox.org/3.4/rc"/>\n' >"$dir/rc.xml"
# Held open for reading and writing here, the pipe never makes a writer
# wait: the line after openbox says "down" when it ends before it is up.
exec 4<>"$dir/managing"
(
  openbox --sm-disable --config-file "$dir/rc.xml" --startup "sh -c 'echo up >\"$dir/managing\"'"
  echo down >"$dir/managing"
) >/dev/null 2>&1 &
wm=$!
read -r state <&4
exec 4<&-
if [ "${state:-}" != "up" ]; then
  CQ_NO_WINDOW_MANAGER="openbox did not start" QT_QPA_PLATFORM=xcb "$@"
  exit $?
fi
QT_QPA_PLATFORM=xcb "$@"
