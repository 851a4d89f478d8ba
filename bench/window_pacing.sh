#!/usr/bin/env bash
# The window's pacing as a player meets it, under a virtual X server: how soon the picture
# shows after ENTER is pressed in PATTERNS' selector (clicks held 20, 150 and 500 ms; the target
# is two frames, 33 ms at 60 Hz, whatever the click's length), and how many samples of the
# screen around the pointer, taken through a move in PLAY and a menu button's flash, show no
# pointer (the target is none).
#   bench/window_pacing.sh [path-to-binary] [trials]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
binary=${1:-$root/build/tesselimbra}
trials=${2:-3}
[[ -x $binary ]] || { echo "window_pacing: no game binary at $binary" >&2; exit 2; }
binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")
command -v Xvfb >/dev/null || { echo "window_pacing: Xvfb is not installed" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tesselimbra-pacing.XXXXXX")
xvfb_pid=""
cleanup() {
  if [[ -n $xvfb_pid ]] && kill -0 "$xvfb_pid" 2>/dev/null; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The probe is built with the game (-DTESSELIMBRA_BENCH=ON), in bench/ beside it.
pacing_probe=$(dirname "$binary")/bench/pacing_probe
[[ -x $pacing_probe ]] || { echo "window_pacing: no probe at $pacing_probe (build with -DTESSELIMBRA_BENCH=ON and the X11 and XTEST headers)" >&2; exit 2; }

display=97
while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do
  display=$((display + 1))
  ((display <= 199)) || { echo "window_pacing: no free X display" >&2; exit 1; }
done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
  [[ -e /tmp/.X11-unix/X$display ]] && break
  sleep 0.1
done
[[ -e /tmp/.X11-unix/X$display ]] || { echo "window_pacing: Xvfb did not come up" >&2; cat "$work/xvfb.log" >&2; exit 1; }

mkdir -p "$work/play"
cp "$root/tests/data/pictures/CHELSEA.PCX" "$root/tests/data/pictures/COFFEE.PCX" "$work/play/"
(cd "$work/play" && DISPLAY=":$display" "$pacing_probe" --trials "$trials" -- \
  "$binary" --dir "$work/play" --aspect 1:1 --scale 1) 2>"$work/probe.err" ||
  { echo "window_pacing: the probe failed:" >&2; cat "$work/probe.err" >&2; exit 1; }
