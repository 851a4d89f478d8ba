#!/usr/bin/env bash
# Colour error of the picture converter beside ImageMagick: each photo is converted by
# tesselimbra-convert, and its scaled image (the same pixels, before colour reduction) is
# remapped by ImageMagick with Floyd-Steinberg dithering onto the same 16 colours. Both are
# scored by picture_quality against the scaled image: mean CIELAB delta E on the picture as
# the 4:3 screen shows it, after a light blur (sigma 1 pixel, in linear light).
# Usage: bench/convert_quality.sh [BUILD_DIR] [PHOTO...]   (default: build-dev, ../shared/pictures/*)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-dev}
shift || true
photos=("$@")
if [ ${#photos[@]} -eq 0 ]; then
  for f in "$root"/../shared/pictures/* /work/shared/pictures/*; do
    case "$f" in *.png|*.jpg|*.jpeg|*.bmp|*.gif|*.tga) photos+=("$f");; esac
  done
fi
cmake --build "$build" --target tesselimbra-convert picture_quality >/dev/null
converter="$build/tools/convert/tesselimbra-convert"
quality="$build/tools/convert/picture_quality"
command -v convert >/dev/null || { echo "ImageMagick's convert is needed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
declare -A seen=()
printf '%-24s %10s %14s\n' photo ours imagemagick
sum_ours=0; sum_im=0; n=0
for photo in "${photos[@]}"; do
  name=$(basename "$photo"); name=${name%.*}
  [ -n "${seen[$name]:-}" ] && continue
  seen[$name]=1
  line=$("$converter" --keep-scaled "$work/$name.scaled.png" "$photo" "$work/$name.PCX" 2>/dev/null)
  # The 16 colours: 0 black, 1-11 as chosen, 12-15 the interface's green, greys and white.
  codes=(0 ${line##*EGA codes } 2 56 7 63)
  swatches=()
  for c in "${codes[@]}"; do
    r=$(( (c >> 2 & 1) * 170 + (c >> 5 & 1) * 85 ))
    g=$(( (c >> 1 & 1) * 170 + (c >> 4 & 1) * 85 ))
    b=$(( (c & 1) * 170 + (c >> 3 & 1) * 85 ))
    swatches+=("xc:rgb($r,$g,$b)")
  done
  convert -size 1x1 "${swatches[@]}" +append "$work/$name.palette.png"
  convert "$work/$name.scaled.png" -dither FloydSteinberg -remap "$work/$name.palette.png" \
    "$work/$name.im.png"
  convert "$work/$name.PCX" "$work/$name.ours.png"
  ours=$("$quality" "$work/$name.scaled.png" "$work/$name.ours.png")
  im=$("$quality" "$work/$name.scaled.png" "$work/$name.im.png")
  printf '%-24s %10s %14s\n' "$name" "$ours" "$im"
  sum_ours=$(echo "$sum_ours + $ours" | bc -l); sum_im=$(echo "$sum_im + $im" | bc -l); n=$((n + 1))
done
printf '%-24s %10.3f %14.3f\n' mean "$(echo "$sum_ours / $n" | bc -l)" "$(echo "$sum_im / $n" | bc -l)"
