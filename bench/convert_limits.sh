#!/usr/bin/env bash
# Time and peak memory of the picture converter (GNU time's elapsed seconds and maximum resident set):
# each of the test data's huge claims (a few dozen bytes claiming 60,000 pixels a side and more) must be
# refused within a second and 50 MB; a generated 6000 x 4000 photo, baseline and progressive JPEG, must
# convert within 200 MiB. Prints one line a file and fails when a limit is passed.
# Usage: bench/convert_limits.sh [BUILD_DIR]   (default: build-dev; needs ImageMagick for the photo)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-dev}
cmake --build "$build" --target tesselimbra-convert >/dev/null
converter="$build/tools/convert/tesselimbra-convert"
[ -x /usr/bin/time ] || { echo "GNU time is needed (apt-get install time)" >&2; exit 1; }
command -v convert >/dev/null || { echo "ImageMagick's convert is needed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
# measure FILE LIMIT_S LIMIT_KIB WANTED_EXIT: one line of figures, and a failure past a limit.
measure() {
  local file=$1 limit_s=$2 limit_kib=$3 wanted=$4
  local rc=0
  /usr/bin/time -o "$work/time" -f '%e %M' "$converter" "$file" "$work/OUT.PCX" >/dev/null 2>"$work/err" || rc=$?
  read -r seconds kib < <(tail -1 "$work/time")
  printf '%-28s exit %d  %6.2f s  %8d KiB\n' "$(basename "$file")" "$rc" "$seconds" "$kib"
  if [ "$rc" -ne "$wanted" ]; then echo "  expected exit $wanted: $(cat "$work/err")"; status=1; fi
  if [ "$(echo "$seconds > $limit_s" | bc -l)" -eq 1 ] || [ "$kib" -gt "$limit_kib" ]; then
    echo "  over the limit of $limit_s s and $limit_kib KiB"; status=1
  fi
  rm -f "$work/OUT.PCX"
}
for bomb in "$root"/tools/convert/tests/data/bomb.*; do measure "$bomb" 1 $((50 * 1000)) 1; done
convert -size 6000x4000 -seed 7 plasma:fractal -blur 0x2 -quality 90 "$work/photo.jpg"
convert "$work/photo.jpg" -interlace JPEG "$work/photo-progressive.jpg"
for photo in "$work/photo.jpg" "$work/photo-progressive.jpg"; do measure "$photo" 60 $((200 * 1024)) 0; done
exit $status
