#!/usr/bin/env bash
# Closes the game's window CLOSES times in a row (default 100) on a virtual X server while the
# machine is kept busy, the way a window manager closes it (WM_DELETE_WINDOW), at a different
# moment after the window shows each time; every game must end with exit code 0 and write
# nothing to standard error. Not a test: it takes minutes and loads every core.
#   bench/close_loop.sh [path-to-binary] [CLOSES]
# BURNERS=N busy loops beside it (default: one per core), SETTLE_MS=M the longest wait before
# a close (default 600).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
binary=${1:-$root/build/tesselimbra}
closes=${2:-100}
burners=${BURNERS:-$(nproc)}
settle_ms=${SETTLE_MS:-600}

[[ -x $binary ]] || { echo "close_loop: no game binary at $binary" >&2; exit 2; }
binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")
command -v Xvfb >/dev/null || { echo "close_loop: Xvfb is not installed" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tesselimbra-close.XXXXXX")
xvfb_pid="" game_pid=""
burner_pids=()
cleanup() {
  # Only what this script started, each by its id.
  if [[ -n $game_pid ]]; then kill "$game_pid" 2>/dev/null || true; fi
  for pid in "${burner_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The probe is built with the game (-DTESSELIMBRA_BENCH=ON), in bench/ beside it.
close_message=$(dirname "$binary")/bench/close_message
[[ -x $close_message ]] || { echo "close_loop: no probe at $close_message (build with -DTESSELIMBRA_BENCH=ON and the X11 and XTEST headers)" >&2; exit 2; }

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || { echo "close_loop: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(head -n 1 "$work/display")

for _ in $(seq "$burners"); do
  (while :; do :; done) &
  burner_pids+=($!)
done

echo "close_loop: $closes closes of $binary on $DISPLAY beside $burners busy loops"
start=$SECONDS
passed=0 failed=0
for i in $(seq "$closes"); do
  "$binary" --dir "$work/play" --aspect 1:1 --scale 1 >/dev/null 2>"$work/err" &
  game_pid=$!
  # A different moment each time: while the start-up draws, while the menu waits, and between.
  settle=$(((i * 137) % (settle_ms + 1)))
  sent=yes
  "$close_message" --settle-ms "$settle" TESSELIMBRA || sent=no
  code=""
  for _ in $(seq 200); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$game_pid" 2>/dev/null; then
    kill "$game_pid" 2>/dev/null || true
    code=hung
  fi
  wait "$game_pid" && code=${code:-0} || code=${code:-$?}
  game_pid=""
  if [[ $sent == yes && $code == 0 && ! -s $work/err ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "close $i (after ${settle} ms): close message sent: $sent, exit code $code"
    sed 's/^/    /' "$work/err"
  fi
done
echo "close_loop: $passed of $closes closes ended with exit code 0 and a silent standard error," \
  "$failed did not ($((SECONDS - start)) s)"
[[ $failed -eq 0 ]]
