#!/bin/bash
# Two games' file operations at the same moment in one folder, many rounds each: two SAVEs and
# two wins through the game's own code in two processes (tesselimbra_race), and two whole
# headless games that BUILD and SAVE in one folder at once (the program itself).
#   bench/race.sh [BUILD_DIR (a build with -DTESSELIMBRA_BENCH=ON)] [ROUNDS]
# Prints the counts; exits 1 when any round went wrong.
set -u
build=$(realpath "${1:-build-bench}")
rounds=${2:-200}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

"$build/tesselimbra_race" save "$work/save" "$rounds" || failed=1
"$build/tesselimbra_race" win "$work/win" "$rounds" || failed=1

# BUILD of the 25-piece board (the selector's second row, then its OK), then SAVE.
press() { printf 'move %d %d\ndown\nwait 80\nup\nwait 80\n' "$1" "$2"; }
{
  printf 'wait 200\nclick 50 60\nwait 200\n'
  press 280 146
  press 380 110
  printf 'wait 200\nclick 50 120\nwait 300\n'
} > "$work/game.rep"
mkdir "$work/games"
completed=0 refused=0 crashed=0 broken=0
for ((round = 0; round < rounds; ++round)); do
  rm -rf "$work/games"/*
  (cd "$work/games" && exec "$build/tesselimbra" --headless --replay "$work/game.rep" > "$work/out.0" 2>&1) &
  first=$!
  (cd "$work/games" && exec "$build/tesselimbra" --headless --replay "$work/game.rep" > "$work/out.1" 2>&1) &
  second=$!
  for pid in $first $second; do
    wait "$pid"
    case $? in
      0) completed=$((completed + 1)) ;;
      2) refused=$((refused + 1)) ;;
      *) crashed=$((crashed + 1)) ;;
    esac
  done
  # Whatever the order: no option file and no temporary left, a saved game whole or none.
  saved="$work/games/LASTGAME.MOS"
  if ls "$work/games" | grep -q -e '\.TIL$' -e '\.NEW'; then broken=$((broken + 1));
  elif [ -e "$saved" ] && { [ "$(stat -c %s "$saved")" != 155776 ] || [ "$(head -c 8 "$saved")" != Puzzle25 ]; }; then
    broken=$((broken + 1))
  fi
done
echo "games: $rounds rounds of two, $completed completed, $refused refused, $crashed crashed, $broken left a broken folder"
[ "$crashed" -eq 0 ] && [ "$broken" -eq 0 ] || failed=1
exit "$failed"
