#!/usr/bin/env bash
# Makes the README's picture again: the main window with the demo file open,
# taken from the program itself inside a virtual X server (Xvfb).
#   scripts/screenshot.sh [PROGRAM [PICTURE]]
# PROGRAM defaults to build/dev/src/app/coinquill (build it first, e.g. with
# `make build`), PICTURE to docs/main-window.png. The program runs with a
# throw-away home folder, so your own preferences, data files and keyring are
# never touched.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
app=${1:-$root/build/dev/src/app/coinquill}
picture=${2:-$root/docs/main-window.png}
width=1280
height=800

if [[ ! -x "$app" ]]; then
  echo "No program at $app: build it first (make build)." >&2
  exit 1
fi

# The virtual X server, the key presses and the grab; installed when missing,
# as scripts/install-deps.sh installs the build's packages.
packages=(xvfb xauth x11-utils xdotool x11-apps netpbm)
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if ((${#missing[@]} > 0)); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

home=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  if [[ -n "$app_pid" ]]; then kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; fi
  if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$home"
}
trap cleanup EXIT

export HOME="$home"
export XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache"
export XDG_RUNTIME_DIR="$home/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$home/Documents"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
export QT_QPA_PLATFORM=xcb

# A display number no other X server holds.
display=99
while [[ -e "/tmp/.X$display-lock" || -e "/tmp/.X11-unix/X$display" ]]; do
  display=$((display + 1))
done
Xvfb ":$display" -screen 0 "${width}x${height}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
for _ in $(seq 100); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start on $DISPLAY." >&2; exit 1; }

"$app" >/dev/null 2>&1 &
app_pid=$!

# Waits for a window whose title matches $1 and prints its id. The first
# window of a start is not yet reported as viewable without a window manager,
# so titles are matched on every window the program owns.
window_named() {
  local id=""
  for _ in $(seq 300); do
    id=$(xdotool search --name "$1" 2>/dev/null | head -n 1 || true)
    [[ -n "$id" ]] && break
    kill -0 "$app_pid" 2>/dev/null || { echo "The program ended before its window showed." >&2; exit 1; }
    sleep 0.2
  done
  [[ -n "$id" ]] || { echo "No window \"$1\" appeared." >&2; exit 1; }
  echo "$id"
}

# A first start shows the welcome page (the window is titled "Coinquill") with
# its first button focused; the next one opens the demo file.
welcome=$(window_named "^Coinquill$")
# The program gives its first window the keyboard itself.
: "$welcome"
sleep 1
xdotool key Tab
xdotool key space

main=$(window_named "Demo Database")
# Let the pages, lists and charts paint.
sleep 3
mkdir -p "$(dirname "$picture")"
xwd -silent -id "$main" | xwdtopnm 2>/dev/null | pnmtopng -compression 9 >"$picture.part"
mv "$picture.part" "$picture"
echo "Wrote $picture ($(stat -c %s "$picture") bytes)."
