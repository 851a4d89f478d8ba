#!/bin/bash
# SIGKILL of a headless game at a random moment of a run of SAVEs, many rounds in one folder:
# after each kill the saved game and its colours belong together (LASTGAME.PAL holds the CRC-32
# of LASTGAME.MOS), or what the stopped SAVE left completes a pair that does; after the next
# start they belong together and no temporary of the saved game is left.
#   tests/puzzle/saved_game_kill.sh BINARY [ROUNDS (default 60)] [SEED]
# Prints the counts; exits 1 when any round went wrong.
set -u
binary=$(realpath "$1")
rounds=${2:-60}
RANDOM=${3:-$$}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/folder"
cd "$work/folder" || exit 1

# BUILD of the 25-piece board, then SAVE and NUMBER in turn, so that each SAVE writes a game
# other than the one before it.
press() { printf 'move %d %d\ndown\nwait 80\nup\nwait 80\n' "$1" "$2"; }
{
  printf 'wait 200\nclick 50 60\nwait 200\n'
  press 280 146
  press 380 110
  for ((i = 0; i < 200; ++i)); do printf 'click 50 120\nwait 20\nclick 50 165\nwait 20\n'; done
} > "$work/saves.rep"
printf 'wait 10\n' > "$work/start.rep"

# The CRC-32 (zlib's, as gzip's trailer holds it) of a file, lowest byte first, in hex.
crc_of() { gzip -c < "$1" | tail -c 8 | head -c 4 | od -An -tx1 | tr -d ' \n'; }
# A whole 25-piece saved game as SAVE lays it out.
whole_game() { [ -f "$1" ] && [ "$(stat -c %s "$1")" = 155776 ] && [ "$(head -c 8 "$1")" = Puzzle25 ]; }
# Whether palette file $2 belongs to the whole saved game $1.
belong() {
  whole_game "$1" && [ -f "$2" ] && [ "$(stat -c %s "$2")" = 15 ] &&
    [ "$(tail -c 4 "$2" | od -An -tx1 | tr -d ' \n')" = "$(crc_of "$1")" ]
}
temporaries() { ls | grep -E '^(LASTGAME|LASTPAL)\.NEW\.[0-9]+\.[0-9]+$'; }
# The pair in place belongs together, or there is none yet.
pair_belongs() {
  belong LASTGAME.MOS LASTGAME.PAL || { [ ! -e LASTGAME.MOS ] && [ ! -e LASTGAME.PAL ]; }
}
# What the stopped SAVE left completes a pair: its colours beside the game in place, or a new
# game and its colours both whole in their temporaries.
completed_by_temporaries() {
  local game colours
  for colours in LASTPAL.NEW.*; do
    [ -f "$colours" ] || continue
    belong LASTGAME.MOS "$colours" && return 0
    for game in LASTGAME.NEW.*; do belong "$game" "$colours" && return 0; done
  done
  return 1
}

# How long a whole run takes, so that the kills fall anywhere in it.
started=$(date +%s%N)
"$binary" --headless --replay "$work/saves.rep" > /dev/null 2>&1
run_ms=$((($(date +%s%N) - started) / 1000000))
[ "$run_ms" -gt 0 ] || run_ms=1
rm -f ./*

in_place=0 completed=0 broken_kill=0 broken_start=0 left=0 during_save=0
for ((round = 0; round < rounds; ++round)); do
  "$binary" --headless --replay "$work/saves.rep" > /dev/null 2>&1 &
  game=$!
  ms=$((RANDOM * 32768 + RANDOM))
  ms=$((ms % run_ms))
  sleep "$(printf '%d.%03d' $((ms / 1000)) $((ms % 1000)))"
  kill -KILL "$game" 2> /dev/null
  wait "$game" 2> /dev/null
  [ -n "$(temporaries)" ] && during_save=$((during_save + 1))
  if pair_belongs; then
    in_place=$((in_place + 1))
  elif completed_by_temporaries; then
    completed=$((completed + 1))
  else
    broken_kill=$((broken_kill + 1))
    echo "round $round: after the kill the pair does not belong together: $(ls | tr '\n' ' ')"
  fi
  # The next start, which does nothing but start.
  "$binary" --headless --replay "$work/start.rep" > "$work/out" 2>&1 ||
    echo "round $round: the next start failed: $(cat "$work/out")"
  if ! pair_belongs; then
    broken_start=$((broken_start + 1))
    echo "round $round: after the next start the pair does not belong together"
  fi
  if [ -n "$(temporaries)" ]; then
    left=$((left + 1))
    echo "round $round: after the next start a temporary is left: $(temporaries | tr '\n' ' ')"
  fi
done
echo "kills: $rounds rounds of a ${run_ms} ms run, $during_save with a temporary of a SAVE left;" \
  "after the kill $in_place pairs in place, $completed completed by the temporaries, $broken_kill broken;" \
  "after the next start $broken_start broken, $left with a temporary left"
[ "$broken_kill" -eq 0 ] && [ "$broken_start" -eq 0 ] && [ "$left" -eq 0 ]
