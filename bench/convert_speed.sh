#!/usr/bin/env bash
# The converter's time and peak memory on a 24-megapixel JPEG photo beside ImageMagick's for the same
# resize (filling the picture area's 488 x 290 pixels of the screen's shape, cropped around the centre)
# and Floyd-Steinberg remap onto the same 16 colours, in the same run: the median of ROUNDS runs each
# (default 5). Fails when ours takes more than 0.15 of ImageMagick's time or more than 32 MiB.
# Usage: bench/convert_speed.sh [BUILD_DIR] [ROUNDS]   (default: build-dev; needs ImageMagick and GNU time)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-dev}
rounds=${2:-5}
cmake --build "$build" --target tesselimbra-convert >/dev/null
converter="$build/tools/convert/tesselimbra-convert"
[ -x /usr/bin/time ] || { echo "GNU time is needed (apt-get install time)" >&2; exit 1; }
convert -version 2>/dev/null | grep -q ImageMagick || { echo "ImageMagick is needed (apt-get install imagemagick)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 6000x4000 -seed 7 plasma:fractal -blur 0x2 -quality 90 "$work/photo.jpg"
# The 16 colours our picture got, as ImageMagick's remap palette.
line=$("$converter" "$work/photo.jpg" "$work/OURS.PCX")
codes=(0 ${line##*EGA codes } 2 56 7 63)
swatches=()
for c in "${codes[@]}"; do
  swatches+=("xc:rgb($(( (c >> 2 & 1) * 170 + (c >> 5 & 1) * 85 )),$(( (c >> 1 & 1) * 170 + (c >> 4 & 1) * 85 )),$(( (c & 1) * 170 + (c >> 3 & 1) * 85 )))")
done
convert -size 1x1 "${swatches[@]}" +append "$work/palette.png"
# median FILE: the middle of the numbers in the file's lines.
median() { sort -g "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
: >"$work/ours.s"; : >"$work/ours.kib"; : >"$work/im.s"
for ((i = 0; i < rounds; i++)); do
  /usr/bin/time -o "$work/t" -f '%e %M' "$converter" "$work/photo.jpg" "$work/OURS.PCX" >/dev/null
  read -r s kib <"$work/t"; echo "$s" >>"$work/ours.s"; echo "$kib" >>"$work/ours.kib"
  # 488 x 290 pixels 0.729 times as wide as tall: a 356 x 290 square-pixel area, filled, then 488 wide.
  /usr/bin/time -o "$work/t" -f '%e %M' convert "$work/photo.jpg" -resize '356x290^' -gravity center \
    -extent 356x290 -resize '488x290!' -dither FloydSteinberg -remap "$work/palette.png" "$work/im.pcx"
  read -r s _ <"$work/t"; echo "$s" >>"$work/im.s"
done
ours=$(median "$work/ours.s"); im=$(median "$work/im.s"); kib=$(sort -n "$work/ours.kib" | tail -1)
ratio=$(echo "$ours / $im" | bc -l)
printf 'tesselimbra-convert  %6.3f s  %6d KiB peak\nImageMagick          %6.3f s\nratio                %6.3f (limit 0.15), peak limit 32768 KiB\n' \
  "$ours" "$kib" "$im" "$ratio"
if [ "$(echo "$ratio > 0.15" | bc -l)" -eq 1 ] || [ "$kib" -gt 32768 ]; then echo "over the limit"; exit 1; fi
