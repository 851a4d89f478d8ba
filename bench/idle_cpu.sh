#!/usr/bin/env bash
# Idle CPU of the game in its window: runs it under a virtual X server, leaves it alone in
# its menu for 10 s, and reports the processor time it used meanwhile and how often it woke
# (each sleep of any of its threads that ended), with a screenshot.
#   bench/idle_cpu.sh [path-to-binary] [game options...]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
binary=${1:-$root/build/tesselimbra}
[[ $# -gt 0 ]] && shift
settle_s=2      # start-up, before the measurement begins
measure_s=${IDLE_SECONDS:-10}  # how long the game sits idle while measured

if [[ ! -x $binary ]]; then
  echo "idle_cpu: no game binary at $binary" >&2
  exit 2
fi
binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")
for tool in Xvfb import; do
  command -v "$tool" >/dev/null || { echo "idle_cpu: $tool is not installed" >&2; exit 2; }
done

play_dir=$(mktemp -d "${TMPDIR:-/tmp}/tesselimbra-idle.XXXXXX")
shot=$(mktemp "${TMPDIR:-/tmp}/tesselimbra-idle-XXXXXX.png")
xvfb_pid=""
game_pid=""
shot_taken=false

# Whatever happens, the game and the X server go, and so does the play folder.
cleanup() {
  if [[ -n $game_pid ]] && kill -0 "$game_pid" 2>/dev/null; then
    kill "$game_pid" 2>/dev/null || true
    wait "$game_pid" 2>/dev/null || true
  fi
  if [[ -n $xvfb_pid ]] && kill -0 "$xvfb_pid" 2>/dev/null; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$play_dir"
  $shot_taken || rm -f "$shot"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The first display number from 97 on that no X server holds.
display=97
while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do
  display=$((display + 1))
  if ((display > 199)); then
    echo "idle_cpu: no free X display between :97 and :199" >&2
    exit 1
  fi
done

Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$play_dir/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
  [[ -e /tmp/.X11-unix/X$display ]] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "idle_cpu: Xvfb failed:" >&2; cat "$play_dir/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
[[ -e /tmp/.X11-unix/X$display ]] || { echo "idle_cpu: Xvfb did not come up on :$display" >&2; exit 1; }

(cd "$play_dir" && DISPLAY=":$display" exec "$binary" --dir "$play_dir" "$@") >"$play_dir/game.out" 2>"$play_dir/game.err" &
game_pid=$!

# Processor time of a process in clock ticks: user plus system, fields 14 and 15 of its
# stat line, counted after the command name, which may itself hold spaces.
cpu_ticks() {
  local stat
  stat=$(<"/proc/$1/stat") || return 1
  stat=${stat##*) }
  read -r -a fields <<<"$stat"
  echo $((fields[11] + fields[12]))
}
# Nanoseconds the process's threads ran on a processor, as the scheduler counts them (finer than ticks).
run_ns() {
  local total=0 ns rest
  for stat in /proc/"$1"/task/*/schedstat; do
    read -r ns rest <"$stat" 2>/dev/null || continue
    total=$((total + ns))
  done
  echo "$total"
}
# Times the process's threads went to sleep and woke again: voluntary context switches, all threads.
wakeups() {
  local total=0 n
  for status in /proc/"$1"/task/*/status; do
    n=$(awk '$1 == "voluntary_ctxt_switches:" { print $2 }' "$status" 2>/dev/null) || continue
    total=$((total + ${n:-0}))
  done
  echo "$total"
}
game_alive() {
  kill -0 "$game_pid" 2>/dev/null || {
    echo "idle_cpu: the game ended early; its error output:" >&2
    cat "$play_dir/game.err" >&2
    exit 1
  }
}

sleep "$settle_s"
game_alive
ticks_per_s=$(getconf CLK_TCK)
start_ticks=$(cpu_ticks "$game_pid")
start_wakeups=$(wakeups "$game_pid")
start_run_ns=$(run_ns "$game_pid")
start_ns=$(date +%s%N)
sleep "$measure_s"
game_alive
end_ticks=$(cpu_ticks "$game_pid")
end_wakeups=$(wakeups "$game_pid")
end_run_ns=$(run_ns "$game_pid")
end_ns=$(date +%s%N)

used_ms=$(((end_ticks - start_ticks) * 1000 / ticks_per_s))
wall_ms=$(((end_ns - start_ns) / 1000000))
awk -v used="$used_ms" -v wall="$wall_ms" \
  'BEGIN { printf "idle CPU: %.2f%% of one core over %.1f s (%d ms)\n", 100 * used / wall, wall / 1000, used }'
awk -v ns="$((end_run_ns - start_run_ns))" -v wall="$wall_ms" \
  'BEGIN { printf "run time: %.1f ms over %.1f s (%.3f%% of one core, scheduler count)\n", ns / 1e6, wall / 1000, ns / 1e4 / wall }'
awk -v n="$((end_wakeups - start_wakeups))" -v wall="$wall_ms" \
  'BEGIN { printf "wake-ups: %d in %.1f s, %.2f a second\n", n, wall / 1000, n * 1000 / wall }'

DISPLAY=":$display" import -window root "$shot"
shot_taken=true
echo "screenshot: $shot"
