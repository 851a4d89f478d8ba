#!/usr/bin/env bash
# Tests the Windows build under Wine: the cross-built test program must pass, every whole-game
# replay of tests/web/replays must give the same files (shots and saved games, byte for byte) from
# tesselimbra.exe --headless as from the native program, the window must pass its test on Xvfb,
# the converter's test program must pass under Wine and tesselimbra-convert.exe make the native
# converter's pictures (tools/convert/tests/windows_compare.sh), and the installer and the portable
# zip must pass theirs (scripts/windows-install-test.sh).
#   scripts/windows-test.sh [NATIVE_PROGRAM]   (default build-gcc/tesselimbra)
# Builds with scripts/windows-build.sh first; installs Wine, Xvfb, xdotool and ImageMagick with apt
# when they are missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
native=${1:-$root/build-gcc/tesselimbra}
[ -x "$native" ] || { echo "windows-test: no native program at $native"; exit 1; }
"$root/scripts/install-deps.sh" --play wine wine64 xvfb xdotool imagemagick
"$root/scripts/windows-build.sh"
out=$root/build-windows
export WINEPREFIX=$out/wine WINEDEBUG=-all
# The prefix is made once; without a display Wine asks nothing.
if [ ! -e "$WINEPREFIX/system.reg" ]; then
  env -u DISPLAY -u WAYLAND_DISPLAY wineboot -i
fi
# Wine shows the building machine's root as the drive Z:.
windows_path() { printf 'Z:%s' "$1"; }

echo "windows-test: the test program under Wine"
env -u DISPLAY -u WAYLAND_DISPLAY wine "$out/tesselimbra_tests.exe"
echo "windows-test: the converter's test program under Wine"
env -u DISPLAY -u WAYLAND_DISPLAY wine "$out/tools/convert/tesselimbra_convert_tests.exe"

# Each group of replays runs in a fresh folder with the bundled pictures, one after the other: a
# replay alone, or the two of a reload in their order.
groups=()
for replay in "$root"/tests/web/replays/*.rep; do groups+=("$(basename "$replay")"); done
groups+=("play/before-reload.rep play/after-reload.rep")
runs=$out/replay-runs
rm -rf "$runs"
failed=0
for group in "${groups[@]}"; do
  name=${group%% *}
  name=${name//\//-}
  name=${name%.rep}
  mkdir -p "$runs/$name/native" "$runs/$name/windows"
  cp "$root"/pictures/*.PCX "$root"/pictures/CREDITS "$runs/$name/native/"
  cp "$root"/pictures/*.PCX "$root"/pictures/CREDITS "$runs/$name/windows/"
  for replay in $group; do
    file=$root/tests/web/replays/$replay
    native_status=0 windows_status=0
    (cd "$runs/$name/native" && "$native" --headless --replay "$file") || native_status=$?
    (cd "$runs/$name/windows" &&
      env -u DISPLAY -u WAYLAND_DISPLAY wine "$out/tesselimbra.exe" --headless --replay "$(windows_path "$file")") ||
      windows_status=$?
    if [ "$native_status" -ne "$windows_status" ]; then
      echo "windows-test: $replay: exit code $windows_status under Wine, $native_status natively"
      failed=1
    fi
  done
  shots=$(find "$runs/$name/native" -name '*.png' | wc -l)
  if [ "$shots" -eq 0 ]; then
    echo "windows-test: $group: the native run wrote no shot"
    failed=1
  # The Windows game's folder lock is a hidden file of its own (the Linux one locks the folder).
  elif ! diff -r -x .tesselimbra.lock "$runs/$name/native" "$runs/$name/windows"; then
    echo "windows-test: $group: the files under Wine differ from the native ones"
    failed=1
  else
    echo "windows-test: $group: the same $(find "$runs/$name/native" -type f | wc -l) files ($shots shots)"
  fi
done
# The Windows converter against the native one beside the native program, on the same photos.
if [ -x "$(dirname "$native")/tools/convert/tesselimbra-convert" ]; then
  "$root/tools/convert/tests/windows_compare.sh" "$(dirname "$native")" "$out/tools/convert/tesselimbra-convert.exe" ||
    failed=1
else
  echo "windows-test: the converter: no native converter beside $native to compare with"
  failed=1
fi
# A folder of a long non-ASCII name given with --dir is made at the first start with the bundled
# pictures from pictures\ beside the program, and played in.
folder="$runs/Prüfung Ordner"
printf 'wait 200\nshot menu.png\n' >"$runs/menu-only.rep"
env -u DISPLAY -u WAYLAND_DISPLAY wine "$out/tesselimbra.exe" --dir "$(windows_path "$folder")" --headless \
  --replay "$(windows_path "$runs/menu-only.rep")"
for file in "$root"/pictures/*.PCX "$root"/pictures/CREDITS; do
  cmp "$file" "$folder/$(basename "$file")" || failed=1
done
if [ -s "$folder/menu.png" ] && [ $failed -eq 0 ]; then
  echo "windows-test: --dir made $folder with the bundled pictures and played there"
else
  echo "windows-test: --dir did not make $folder with the bundled pictures and a shot"
  failed=1
fi
# The window, on a virtual X server of its own (scripts/windows-window-test.sh).
if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
  echo "windows-test: the window: skipped: xvfb-run or xdotool is missing"
else
  echo "windows-test: the window under Wine on Xvfb"
  # The Wine server of the headless runs, which has no display, ends first: the window's starts one
  # on the virtual display.
  wineserver -w
  xvfb-run -a -s "-screen 0 1280x1024x24" "$root/scripts/windows-window-test.sh" "$native" || failed=1
fi
# What a player gets: the installer and the portable zip, in a Wine prefix of their own
# (scripts/windows-install-test.sh).
"$root/scripts/windows-install-test.sh" || failed=1
[ $failed -eq 0 ] || exit 1
# No Wine process outlives the test.
wineserver -w
echo "windows-test: the test program passed and every replay gave the native files"
