#!/usr/bin/env bash
# Tests the Windows program's window under Wine on the X server of $DISPLAY (windows-test.sh runs
# it on a virtual one): it opens in 4:3, ends with exit code 0 on WM_CLOSE and on a click on EXIT,
# and shows at 1:1 the pixels the headless program shoots after the same clicks (the clock panels
# and the pointer's cursor left out: the one ticks on the real clock, the other is not in shots);
# what it records with --record replays to the same screen natively and under Wine; a photo dropped
# on it or named on its command line becomes the native converter's picture of it.
#   scripts/windows-window-test.sh NATIVE_PROGRAM   (after windows-build.sh, with WINEPREFIX set;
#   the native build holds xdnd_drop and tools/convert/tesselimbra-convert beside the program)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
native=$(realpath "$1")
out=$root/build-windows
runs=$out/window-runs
rm -rf "$runs"
mkdir -p "$runs"
failed=0
windows_path() { printf 'Z:%s' "$1"; }

# Starts the program in a fresh folder with the options given; its exit code goes to $runs/$name.rc.
game_pid=
start_game() {
  local name=$1
  shift
  rm -f "$runs/$name.rc"
  (
    status=0
    wine "$out/tesselimbra.exe" --dir "$(windows_path "$runs/$name")" "$@" >"$runs/$name.log" 2>&1 || status=$?
    echo "$status" >"$runs/$name.rc"
  ) &
  game_pid=$!
}
# The game's X window once it is there (60 s at most).
game_window() {
  local window=
  for _ in $(seq 600); do
    window=$(xdotool search --onlyvisible --name '^TESSELIMBRA' 2>/dev/null | head -1) || true
    [ -n "$window" ] && break
    sleep 0.1
  done
  printf '%s' "$window"
}
# The game's exit code once it has ended (60 s at most), "none" when it has not.
game_status() {
  local name=$1
  for _ in $(seq 600); do
    [ -s "$runs/$name.rc" ] && break
    sleep 0.1
  done
  if [ -s "$runs/$name.rc" ]; then cat "$runs/$name.rc"; else
    kill "$game_pid" 2>/dev/null || true
    echo none
  fi
}
# Width and height of an X window.
window_size() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p'; }

# 1. The default window: a client area of the 4:3 shape (within the rounding of its width), and
#    WM_CLOSE from the desktop ends the game with exit code 0.
start_game default
window=$(game_window)
if [ -z "$window" ]; then
  echo "windows-window-test: no window came up"
  exit 1
fi
read -r width height < <(window_size "$window")
if [ $((3 * width - 4 * height)) -lt -3 ] || [ $((3 * width - 4 * height)) -gt 3 ]; then
  echo "windows-window-test: the window is $width x $height, not 4:3"
  failed=1
else
  echo "windows-window-test: the window opened at $width x $height (4:3)"
fi
sleep 2
wine "$out/close_window.exe"
status=$(game_status default)
if [ "$status" != 0 ]; then
  echo "windows-window-test: WM_CLOSE ended the game with exit code $status"
  failed=1
else
  echo "windows-window-test: WM_CLOSE ended the game with exit code 0"
fi

# 2. At 1:1 and scale 1 the client area is the screen itself: PATTERNS, a picture chosen and
#    shown, the pointer rested; then the window's pixels against the headless shot of the same
#    clicks; then EXIT.
clicks=("50 40" "280 132" "385 111")
rest_x=600 rest_y=330
replay=$runs/same-clicks.rep
{
  echo "wait 1500"
  for click in "${clicks[@]}"; do printf 'click %s\nwait 1500\n' "$click"; done
  printf 'move %s %s\nwait 1500\nshot headless.png\n' "$rest_x" "$rest_y"
} >"$replay"
mkdir -p "$runs/headless"
cp "$root"/pictures/*.PCX "$root"/pictures/CREDITS "$runs/headless/"
(cd "$runs/headless" && "$native" --headless --replay "$replay")

# Clicks the window through the clicks of PATTERNS and a picture, 3 s apart, and leaves the pointer
# at rest.
click_through() {
  sleep 3
  for click in "${clicks[@]}"; do
    read -r x y <<<"$click"
    xdotool mousemove --window "$1" "$x" "$y" click 1
    sleep 3
  done
  xdotool mousemove --window "$1" "$rest_x" "$rest_y"
}
start_game square --aspect 1:1 --scale 1
window=$(game_window)
[ -n "$window" ] || { echo "windows-window-test: no 1:1 window came up"; exit 1; }
read -r width height < <(window_size "$window")
[ "$width x $height" = "640 x 350" ] || { echo "windows-window-test: the 1:1 window is $width x $height"; failed=1; }
click_through "$window"
sleep 3
import -window "$window" "$runs/window.png"
# The date and time panels' insides, and the cursor's reach around the pointer.
mask=(-fill black -draw "rectangle 8,7 97,17" -draw "rectangle 543,7 632,17"
  -draw "rectangle $((rest_x - 16)),$((rest_y - 16)) $((rest_x + 16)),$((rest_y + 16))")
convert "$runs/window.png" "${mask[@]}" -depth 8 "rgb:$runs/window.rgb"
convert "$runs/headless/headless.png" "${mask[@]}" -depth 8 "rgb:$runs/headless.rgb"
if ! cmp -s "$runs/window.rgb" "$runs/headless.rgb"; then
  differ=$(compare -metric AE "$runs/window.png" "$runs/headless/headless.png" null: 2>&1 || true)
  echo "windows-window-test: the window's pixels differ from the headless shot ($differ pixels in all)"
  failed=1
else
  echo "windows-window-test: the window shows the headless shot's pixels at 1:1"
fi
xdotool mousemove --window "$window" 50 205 click 1
status=$(game_status square)
if [ "$status" != 0 ]; then
  echo "windows-window-test: EXIT ended the game with exit code $status"
  failed=1
else
  echo "windows-window-test: EXIT ended the game with exit code 0"
fi

# 3. --record: the same clicks recorded in the window, where a second game cannot record into the
#    same file; the recording replayed headless, by the native program and by the .exe, gives the
#    same shot, and it shows what the clicks did (the headless shot of the same clicks).
recording=$runs/recorded.rep
start_game recording --aspect 1:1 --scale 1 --record "$(windows_path "$recording")"
window=$(game_window)
[ -n "$window" ] || { echo "windows-window-test: no recording window came up"; exit 1; }
second_status=0
timeout 60 wine "$out/tesselimbra.exe" --dir "$(windows_path "$runs/second")" --record "$(windows_path "$recording")" \
  >"$runs/second.log" 2>&1 || second_status=$?
if [ "$second_status" = 2 ] && grep -q "another game is recording into it" "$runs/second.log"; then
  echo "windows-window-test: a second game was refused the recording's file"
else
  echo "windows-window-test: a second game recording into the same file: exit code $second_status, $(cat "$runs/second.log")"
  failed=1
fi
click_through "$window"
sleep 1
wine "$out/close_window.exe"
status=$(game_status recording)
[ "$status" = 0 ] || { echo "windows-window-test: the recording game ended with exit code $status"; failed=1; }
printf 'wait 1500\nshot recorded.png\n' | cat "$recording" - >"$runs/recorded-shot.rep"
for side in native windows; do
  mkdir -p "$runs/replayed-$side"
  cp "$root"/pictures/*.PCX "$root"/pictures/CREDITS "$runs/replayed-$side/"
done
(cd "$runs/replayed-native" && "$native" --headless --replay "$runs/recorded-shot.rep") || failed=1
(cd "$runs/replayed-windows" && wine "$out/tesselimbra.exe" --headless --replay "$(windows_path "$runs/recorded-shot.rep")") ||
  failed=1
convert "$runs/replayed-native/recorded.png" "${mask[@]}" -depth 8 "rgb:$runs/recorded.rgb" || failed=1
if ! cmp -s "$runs/replayed-native/recorded.png" "$runs/replayed-windows/recorded.png"; then
  echo "windows-window-test: the recording replayed gives other shots natively and under Wine"
  failed=1
elif ! cmp -s "$runs/recorded.rgb" "$runs/headless.rgb"; then
  echo "windows-window-test: the recording replayed does not show what the clicks did"
  failed=1
else
  echo "windows-window-test: the recording ($(grep -c -E '^(down|up)$' "$recording") button lines) replays to the clicks' screen, natively and under Wine alike"
fi

# 4. Photos: one dropped on the window (an XDND drop from an X client, which Wine hands the window as
#    WM_DROPFILES) and one named on the command line each become a picture of the folder, the bytes
#    the native converter makes of the same photo; the title tells of it, and the menu shows it as
#    PATTERNS shows the picture of a folder holding only it.
drop_tool=$(dirname "$native")/xdnd_drop
convert_tool=$(dirname "$native")/tools/convert/tesselimbra-convert
mkdir -p "$runs/photos" "$runs/converted"
photo="$runs/photos/Strand im Süden.png"
convert -size 120x80 gradient:orange-navy -strip "$photo"
"$convert_tool" --dir "$runs/converted" "$photo" >/dev/null
picture=$(cd "$runs/converted" && ls -- *.PCX)
mkdir -p "$runs/patterns"
cp "$runs/converted/$picture" "$runs/patterns/"
printf 'wait 1500\n' >"$runs/patterns.rep"
for click in "${clicks[@]}"; do printf 'click %s\nwait 1500\n' "$click" >>"$runs/patterns.rep"; done
printf 'move %s %s\nwait 1500\nshot patterns.png\n' "$rest_x" "$rest_y" >>"$runs/patterns.rep"
(cd "$runs/patterns" && "$native" --headless --replay "$runs/patterns.rep")
convert "$runs/patterns/patterns.png" "${mask[@]}" -depth 8 "rgb:$runs/patterns.rgb"
# Whether the folder holds the converter's picture, and the window's title told of it (in 4 s).
photo_made() {
  # The title shows the name as it is, ü and all.
  local folder=$1 window=$2 title= _ told="TESSELIMBRA - Strand im Süden.png: $picture"
  for _ in $(seq 40); do
    title=$(xdotool getwindowname "$window" 2>/dev/null) || true
    [ "$title" = "$told" ] && break
    sleep 0.1
  done
  [ "$title" = "$told" ] || { echo "windows-window-test: the title says \"$title\", not \"$told\""; return 1; }
  cmp "$runs/converted/$picture" "$folder/$picture"
}

start_game dropped --aspect 1:1 --scale 1
window=$(game_window)
[ -n "$window" ] || { echo "windows-window-test: no window came up for the drop"; exit 1; }
sleep 3
xdotool mousemove --window "$window" "$rest_x" "$rest_y"
sleep 1
if ! "$drop_tool" "$window" 320 175 "$photo"; then
  echo "windows-window-test: the window took no drop"
  failed=1
elif ! photo_made "$runs/dropped" "$window"; then
  echo "windows-window-test: the dropped photo did not become $picture"
  failed=1
else
  # The menu put the pointer on its own place as it showed the picture: back to the rest.
  sleep 3
  xdotool mousemove --window "$window" $((rest_x - 10)) "$rest_y"
  sleep 0.5
  xdotool mousemove --window "$window" "$rest_x" "$rest_y"
  sleep 1
  import -window "$window" "$runs/dropped.png"
  convert "$runs/dropped.png" "${mask[@]}" -depth 8 "rgb:$runs/dropped.rgb"
  if cmp -s "$runs/dropped.rgb" "$runs/patterns.rgb"; then
    echo "windows-window-test: the dropped photo became $picture, told in the title, and the menu shows it"
  else
    echo "windows-window-test: the menu does not show the dropped $picture as PATTERNS would"
    failed=1
  fi
fi
wine "$out/close_window.exe"
status=$(game_status dropped)
[ "$status" = 0 ] || { echo "windows-window-test: the drop's game ended with exit code $status"; failed=1; }

start_game named --aspect 1:1 --scale 1 "$(windows_path "$photo")"
window=$(game_window)
[ -n "$window" ] || { echo "windows-window-test: no window came up for the photo named"; exit 1; }
if photo_made "$runs/named" "$window"; then
  echo "windows-window-test: the photo named on the command line became $picture"
else
  echo "windows-window-test: the photo named on the command line did not become $picture"
  failed=1
fi
# The same photo opened again while this game holds the folder (from Explorer's "Open with"): the
# second program adds it under the next free name for the open game and ends with exit code 0,
# saying so (without a display, so that its message box cannot wait for a click).
handed=0
env -u DISPLAY timeout 60 wine "$out/tesselimbra.exe" --dir "$(windows_path "$runs/named")" "$(windows_path "$photo")" \
  >"$runs/handed.log" 2>&1 || handed=$?
second=$(tr -d '\r' <"$runs/handed.log" | sed -n 's/^Strand im Süden\.png: \([A-Z0-9]*\.PCX\)$/\1/p')
if [ "$handed" = 0 ] && [ -n "$second" ] && [ "$second" != "$picture" ] && cmp -s "$runs/converted/$picture" "$runs/named/$second" &&
  grep -q "already: its PATTERNS lists the new pictures" "$runs/handed.log"; then
  echo "windows-window-test: the photo opened beside the open game became $second in its folder"
else
  echo "windows-window-test: the photo opened beside the open game: exit code $handed, picture '$second', $(cat "$runs/handed.log")"
  failed=1
fi
sleep 1
wine "$out/close_window.exe"
status=$(game_status named)
[ "$status" = 0 ] || { echo "windows-window-test: the photo named's game ended with exit code $status"; failed=1; }

# The Wine server and its services end while their display is still there.
if ! timeout 60 wineserver -w; then
  echo "windows-window-test: the Wine server did not end within 60 s of the last game; it is ended"
  wineserver -k || true
fi
exit $failed
