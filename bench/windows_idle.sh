#!/usr/bin/env bash
# The Windows program's cost while its menu waits, under Wine on a virtual X server: how often the
# game's process wakes (a wake-up is a burst of its system calls after at least GAP_MS of silence,
# as strace sees them; Wine's server round trips inside one burst are one wake-up), and the
# processor time the game and the Wine server use meanwhile.
#   bench/windows_idle.sh [path-to-tesselimbra.exe] [idle-seconds]   (after scripts/windows-build.sh)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
exe=$(realpath "${1:-$root/build-windows/tesselimbra.exe}")
idle_s=${2:-10}
gap_ms=${GAP_MS:-50}
for tool in wine Xvfb xdotool strace; do
  command -v "$tool" >/dev/null || { echo "windows_idle: $tool is not installed" >&2; exit 2; }
done
[[ -f $exe ]] || { echo "windows_idle: no program at $exe" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tesselimbra-winidle.XXXXXX")
export WINEPREFIX=${WINEPREFIX:-$root/build-windows/wine} WINEDEBUG=-all
display=91
while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
game_pid=""
finish() {
  [[ -n $game_pid ]] && kill "$game_pid" 2>/dev/null || true
  DISPLAY=":$display" wineserver -k 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT
export DISPLAY=":$display"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

mkdir -p "$work/folder"
wine "$exe" --dir "Z:$work/folder" >"$work/game.log" 2>&1 &
window=""
for _ in $(seq 600); do
  window=$(xdotool search --onlyvisible --name '^TESSELIMBRA' 2>/dev/null | head -1) || true
  [[ -n $window ]] && break
  sleep 0.1
done
[[ -n $window ]] || { echo "windows_idle: the window did not open" >&2; cat "$work/game.log" >&2; exit 1; }
game_pid=$(pgrep -f -n 'tesselimbra\.exe') || { echo "windows_idle: no game process" >&2; exit 1; }
server_pid=$(pgrep -n wineserver) || server_pid=""
# The menu settles before the count starts.
sleep 2

ticks=$(getconf CLK_TCK)
cpu_of() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
game_before=$(cpu_of "$game_pid")
server_before=$([[ -n $server_pid ]] && cpu_of "$server_pid" || echo 0)
timeout "$idle_s" strace -f -tt -qq -p "$game_pid" -o "$work/calls" 2>/dev/null || true
game_after=$(cpu_of "$game_pid")
server_after=$([[ -n $server_pid ]] && cpu_of "$server_pid" || echo 0)

wakeups=$(awk -v gap="$gap_ms" '{
    split($2, t, ":"); at = t[1] * 3600 + t[2] * 60 + t[3]
    if (n == 0 || (at - last) * 1000 >= gap) bursts++
    last = at; n++
  } END { print bursts + 0 }' "$work/calls")
calls=$(wc -l <"$work/calls")
awk -v w="$wakeups" -v c="$calls" -v s="$idle_s" -v g=$((game_after - game_before)) \
  -v v=$((server_after - server_before)) -v hz="$ticks" 'BEGIN {
    printf "windows_idle: at the menu for %d s: %d wake-ups (%.1f a second), %d system calls\n", s, w, w / s, c
    printf "windows_idle: processor time: the game %.0f ms (%.2f %% of a core), the Wine server %.0f ms\n",
      g * 1000 / hz, g * 100 / hz / s, v * 1000 / hz
  }'
