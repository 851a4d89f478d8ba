#!/usr/bin/env bash
# From a 24-megapixel JPEG photo dropped on the window (the X drag-and-drop protocol, under a
# virtual X server) while the menu waits, to its picture on the screen: ROUNDS drops (default 5)
# of two photos in turn, their median and worst beside the target of 250 ms.
#   bench/window_drop.sh [path-to-binary] [rounds]   (needs ImageMagick, Xvfb, libx11-dev)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
binary=${1:-$root/build/tesselimbra}
rounds=${2:-5}
[[ -x $binary ]] || { echo "window_drop: no game binary at $binary" >&2; exit 2; }
binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")
command -v Xvfb >/dev/null || { echo "window_drop: Xvfb is not installed" >&2; exit 2; }
convert -version 2>/dev/null | grep -q ImageMagick || { echo "window_drop: ImageMagick is needed" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/tesselimbra-drop.XXXXXX")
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
c++ -O2 -std=c++20 -DTESSELIMBRA_X11=1 -I"$root/tests" "$root/bench/probe/drop_probe.cpp" \
  "$root/tests/support/xdnd_source.cpp" -o "$work/drop_probe" -lX11 ||
  { echo "window_drop: cannot build the probe (libx11-dev)" >&2; exit 2; }
convert -size 6000x4000 -seed 7 plasma:fractal -blur 0x2 -quality 90 "$work/first.jpg"
convert "$work/first.jpg" -negate -quality 90 "$work/second.jpg"
photos=()
for ((i = 0; i < rounds; i++)); do
  if ((i % 2 == 0)); then photos+=("$work/first.jpg"); else photos+=("$work/second.jpg"); fi
done
display=97
while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do
  display=$((display + 1))
  ((display <= 199)) || { echo "window_drop: no free X display" >&2; exit 1; }
done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
  [[ -e /tmp/.X11-unix/X$display ]] && break
  sleep 0.1
done
[[ -e /tmp/.X11-unix/X$display ]] || { echo "window_drop: Xvfb did not come up" >&2; exit 1; }
mkdir -p "$work/play"
(cd "$work/play" && DISPLAY=":$display" "$work/drop_probe" "${photos[@]}" -- \
  "$binary" --dir "$work/play" --aspect 1:1 --scale 1) >"$work/out" 2>"$work/probe.err" ||
  { echo "window_drop: the probe failed:" >&2; cat "$work/probe.err" >&2; exit 1; }
sort -g <(awk '{ print $2 }' "$work/out") >"$work/sorted"
median=$(awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }' "$work/sorted")
worst=$(tail -1 "$work/sorted")
printf 'drop to picture: median %s ms, worst %s ms over %d drops (target 250 ms)\n' "$median" "$worst" "$rounds"
if [ "$(echo "$worst > 250" | bc -l)" -eq 1 ]; then echo "over the target"; exit 1; fi
