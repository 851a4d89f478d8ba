#!/usr/bin/env bash
# The Windows converter under Wine against the native one, on the same photos made here with
# ImageMagick: the same PCX byte for byte from the lossless formats (PNG with alpha, grey of 16 bits
# and interlaced, GIF plain, animated and transparent, BMP, TIFF, and WebP where the system has a
# decoder for it); from a JPEG, whose decoders may differ in the last bit, the scaled image within a
# small mean colour difference (picture_quality), also for a JPEG stored on its side, which comes
# out turned as natively; cut and huge files refused with the native exit code and message; and
# names beyond ASCII through the wide API.
#   tools/convert/tests/windows_compare.sh NATIVE_BUILD_DIR WINDOWS_CONVERTER_EXE
# NATIVE_BUILD_DIR/tools/convert holds tesselimbra-convert and picture_quality; WINEPREFIX is set.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
native=$(realpath "$1/tools/convert/tesselimbra-convert")
quality=$(realpath "$1/tools/convert/picture_quality")
windows=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Both converters run in this folder on the same relative names, so that their messages can match.
on_windows() { env -u DISPLAY -u WAYLAND_DISPLAY wine "$windows" "$@"; }
failed=0
fail() {
  echo "windows-compare: $*"
  failed=1
}

convert -size 400x300 gradient:yellow-navy -fill red -draw 'rectangle 0,0 120,90' \
  -fill lime -draw 'circle 300,220 340,220' base.png
convert -size 240x180 gradient:red-blue \( -size 240x180 radial-gradient:white-black \) -alpha off \
  -compose copy_opacity -composite alpha.png
convert base.png -colors 64 photo.gif
# Animated: the first picture is converted; transparent: its colour shows black.
convert -delay 20 base.png \( base.png -negate \) -colors 64 animated.gif
convert alpha.png -colors 32 transparent.gif
convert base.png -colorspace Gray -depth 16 grey16.png
convert base.png -interlace PNG interlaced.png
convert base.png -type TrueColor BMP3:photo.bmp
convert base.png -depth 8 -compress lzw photo.tif
convert base.png -define webp:lossless=true photo.webp
convert base.png -quality 90 photo.jpg
# The same JPEG with an EXIF segment after its start marker: Orientation 6, stored turned a quarter
# to the left, so that it shows 300 x 400.
{
  head -c 2 photo.jpg
  printf '\xff\xe1\x00\x22Exif\x00\x00MM\x00\x2a\x00\x00\x00\x08\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00\x00\x00\x00\x00'
  tail -c +3 photo.jpg
} >turned.jpg

for photo in alpha.png grey16.png interlaced.png photo.gif animated.gif transparent.gif photo.bmp photo.tif \
  photo.webp; do
  if ! "$native" "$photo" "N_$photo.PCX" >/dev/null; then
    fail "$photo: the native converter refused it"
    continue
  fi
  status=0
  message=$(on_windows "$photo" "W_$photo.PCX" 2>&1) || status=$?
  if [ "$photo" = photo.webp ] && [[ $message == *"this system has no decoder for it"* ]]; then
    echo "windows-compare: $photo: skipped, this system has no WebP decoder"
  elif [ $status -ne 0 ]; then
    fail "$photo: refused under Wine: $message"
  elif ! cmp -s "N_$photo.PCX" "W_$photo.PCX"; then
    fail "$photo: the pictures differ"
  else
    echo "windows-compare: $photo: the same picture"
  fi
done

# The mean colour difference of two scaled images, as picture_quality gives it, and whether it is
# below a bound.
difference() { "$quality" "$1" "$2"; }
below() { awk -v d="$1" -v bound="$2" 'BEGIN { exit !(d < bound) }'; }
for photo in photo.jpg turned.jpg; do
  "$native" --keep-scaled "N_$photo.png" "$photo" N.PCX >/dev/null
  on_windows --keep-scaled "W_$photo.png" "$photo" W.PCX >/dev/null || fail "$photo: refused under Wine"
  d=$(difference "N_$photo.png" "W_$photo.png")
  if below "$d" 1.0; then
    echo "windows-compare: $photo: mean colour difference $d"
  else
    fail "$photo: mean colour difference $d from the native picture"
  fi
done
# The turn shows: the native upright picture is far from the one stored.
d=$(difference N_photo.jpg.png N_turned.jpg.png)
below "$d" 20 && fail "turned.jpg: only $d from the unturned photo, so the turn is not shown"

# Refused files: the same exit code and message, and no picture.
size=$(stat -c %s alpha.png)
head -c $((size / 2)) alpha.png >cut.png
size=$(stat -c %s photo.jpg)
head -c $((size / 2)) photo.jpg >cut.jpg
cp "$root"/tools/convert/tests/data/bomb.png "$root"/tools/convert/tests/data/bomb.jpg .
# The last: an output that is the input by another name, which would lose the photo.
for photo in cut.png cut.jpg bomb.png bomb.jpg photo.bmp; do
  output=OUT.PCX
  [ "$photo" != photo.bmp ] || output=./photo.bmp
  native_status=0 windows_status=0
  native_message=$("$native" "$photo" "$output" 2>&1) || native_status=$?
  windows_message=$(on_windows "$photo" "$output" 2>&1 | tr -d '\r') || windows_status=$?
  if [ $native_status -eq 0 ] || [ $native_status -ne $windows_status ] || [ "$native_message" != "$windows_message" ] ||
    [ -e OUT.PCX ]; then
    fail "$photo: under Wine $windows_status '$windows_message', natively $native_status '$native_message'"
  else
    echo "windows-compare: $photo: refused as natively ($native_message)"
  fi
done

# A photo and a folder of names beyond ASCII: the picture is named FOTO.PCX, as natively.
cp photo.gif 'Foto ü.gif'
on_windows --dir "Z:$work/Bilder ä" 'Foto ü.gif' >/dev/null || fail "a non-ASCII name: refused under Wine"
if cmp -s "Bilder ä/FOTO.PCX" N_photo.gif.PCX; then
  echo "windows-compare: 'Foto ü.gif' went into 'Bilder ä' as FOTO.PCX"
else
  fail "'Foto ü.gif' did not go into 'Bilder ä' as FOTO.PCX"
fi
exit $failed
