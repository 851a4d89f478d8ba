#!/usr/bin/env bash
# The window's costs as a player meets them, measured under a virtual X server beside the
# limits they must keep and beside a sliding puzzle from Debian's puzzle collection (sgt-fifteen,
# when installed): peak memory, time to the finished main screen, processor time and wake-ups
# while the menu waits (at the default window and in a 3840 x 2160 one), how soon a click shows,
# threads.
# Start-up times are the median of LAUNCHES (default 7) launches of their own.
#   bench/window_targets.sh [path-to-binary] [idle-seconds]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
binary=${1:-$root/build/tesselimbra}
idle_s=${2:-10}
launches=${LAUNCHES:-7}
peer=/usr/games/sgt-fifteen

[[ -x $binary ]] || { echo "window_targets: no game binary at $binary" >&2; exit 2; }
binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")
command -v Xvfb >/dev/null || { echo "window_targets: Xvfb is not installed" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tesselimbra-targets.XXXXXX")
xvfb_pid=""
stop_xvfb() {
  if [[ -n $xvfb_pid ]] && kill -0 "$xvfb_pid" 2>/dev/null; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  xvfb_pid=""
}
trap 'stop_xvfb; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

# The probe is built with the game (-DTESSELIMBRA_BENCH=ON), in bench/ beside it.
screen_probe=$(dirname "$binary")/bench/screen_probe
[[ -x $screen_probe ]] || { echo "window_targets: no probe at $screen_probe (build with -DTESSELIMBRA_BENCH=ON and the X11 and XTEST headers)" >&2; exit 2; }

# Starts a virtual X server of the given size on the first free display from :97 on.
start_xvfb() {
  local display=97
  while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do
    display=$((display + 1))
    ((display <= 199)) || { echo "window_targets: no free X display" >&2; exit 1; }
  done
  Xvfb ":$display" -screen 0 "$1x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do
    [[ -e /tmp/.X11-unix/X$display ]] && break
    sleep 0.1
  done
  [[ -e /tmp/.X11-unix/X$display ]] || { echo "window_targets: Xvfb did not come up" >&2; cat "$work/xvfb.log" >&2; exit 1; }
  export DISPLAY=":$display"
}

# Runs the probe on one program in a fresh play folder; its figures go to the named file.
probe() {
  local out=$1; shift
  mkdir -p "$work/play"
  (cd "$work/play" && "$screen_probe" --idle-seconds "$idle_s" "$@") >"$out" 2>"$out.err" ||
    { echo "window_targets: the probe failed:" >&2; cat "$out.err" >&2; exit 1; }
}
figure() { awk -v k="$2" '$1 == k { print $2 }' "$1"; }
# The median of one figure over the files named.
median() {
  local k=$1; shift
  for f in "$@"; do figure "$f" "$k"; done | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# Launches of their own for the start-up times: each program is ended once its picture shows,
# and the next starts a second later, once the server has let go of the last one's window.
launch_times() {
  local name=$1; shift
  for i in $(seq "$launches"); do
    sleep 1
    mkdir -p "$work/play"
    (cd "$work/play" && "$screen_probe" --idle-seconds 0 "$@") >"$work/$name.launch.$i" 2>"$work/$name.launch.$i.err" ||
      { echo "window_targets: the probe failed:" >&2; cat "$work/$name.launch.$i.err" >&2; exit 1; }
  done
}

start_xvfb 1280x1024
probe "$work/game" --click-exit -- "$binary" --dir "$work/play"
launch_times game -- "$binary" --dir "$work/play"
have_peer=false
if [[ -x $peer ]]; then
  probe "$work/peer" -- "$peer"
  launch_times peer -- "$peer"
  have_peer=true
fi
stop_xvfb
start_xvfb 3840x2160
probe "$work/game4k" --resize 3840x2160 -- "$binary" --dir "$work/play"
stop_xvfb

peer_figure() { if $have_peer; then figure "$work/peer" "$1"; else echo "-"; fi; }
peer_median() { if $have_peer; then median "$1" "$work"/peer.launch.*[0-9]; else echo "-"; fi; }
row() { printf '%-44s %12s %12s %12s\n' "$@"; }
echo "window $(figure "$work/game" idle_window_size) on a 1280x1024 screen; $(figure "$work/game4k" idle_window_size) on a 3840x2160 one"
row "figure" "game" "limit" "sgt-fifteen"
row "peak RSS at the default window (MiB)" "$(figure "$work/game" peak_rss_mib)" "24" "$(peer_figure peak_rss_mib)"
row "window mapped (ms after launch, median of $launches)" "$(median window_mapped_ms "$work"/game.launch.*[0-9])" "-" "$(peer_median window_mapped_ms)"
row "finished main screen (ms, median of $launches)" "$(median first_picture_ms "$work"/game.launch.*[0-9])" "130" "$(peer_median first_picture_ms)"
row "idle CPU, default window (% of a core)" "$(figure "$work/game" idle_cpu_percent)" "0.2" "$(peer_figure idle_cpu_percent)"
row "idle CPU, 3840x2160 window (% of a core)" "$(figure "$work/game4k" idle_cpu_percent)" "0.5" "-"
row "wake-ups a second, default window idle" "$(figure "$work/game" idle_wakeups_per_s)" "1" "$(peer_figure idle_wakeups_per_s)"
row "wake-ups a second, 3840x2160 window idle" "$(figure "$work/game4k" idle_wakeups_per_s)" "1" "-"
row "click on EXIT shown (ms after release)" "$(figure "$work/game" click_shown_ms)" "16.7" "-"
row "windows mapped during start-up" "$(figure "$work/game" windows_mapped)" "1" "$(peer_figure windows_mapped)"
row "threads" "$(figure "$work/game" threads)" "1" "$(peer_figure threads)"
row "exit code after EXIT" "$(figure "$work/game" exit_code)" "0" "-"
echo "finished main screen, each launch (ms): $(for f in "$work"/game.launch.*[0-9]; do figure "$f" first_picture_ms; done | sort -n | tr '\n' ' ')"
