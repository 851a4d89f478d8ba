#!/usr/bin/env bash
# Makes the converter tests' input files, written once and kept with the tests (see MANIFEST.tsv).
# Needs ImageMagick (apt-get install imagemagick) and python3.
#   red_blue.*: 16 x 8 pixels, columns 0-7 pure red, 8-15 pure blue, in each format and variant;
#   bomb.*: headers that claim a huge picture, with (almost) no pixel data behind them.
set -euo pipefail
cd "$(dirname "$0")"
im=/usr/bin/convert
[ -x "$im" ] || { echo "ImageMagick's convert is needed" >&2; exit 1; }
base=$(mktemp --suffix=.png)
trap 'rm -f "$base"' EXIT
"$im" -size 8x8 xc:'rgb(255,0,0)' xc:'rgb(0,0,255)' +append -strip "$base"
"$im" "$base" -quality 95 -sampling-factor 1x1 -strip red_blue.jpg
"$im" "$base" -quality 95 -sampling-factor 1x1 -interlace JPEG -strip red_blue_progressive.jpg
"$im" "$base" -quality 95 -sampling-factor 1x1 -colorspace CMYK -strip red_blue_cmyk.jpg
"$im" "$base" -strip PNG8:red_blue_palette.png
"$im" "$base" -depth 16 -strip PNG48:red_blue_16.png
"$im" "$base" -interlace PNG -strip PNG24:red_blue_interlaced.png
"$im" "$base" -strip red_blue.gif
"$im" "$base" -interlace GIF -strip red_blue_interlaced.gif
"$im" "$base" -type TrueColor -strip BMP3:red_blue.bmp
"$im" "$base" -type Palette -compress RLE -strip BMP3:red_blue_rle8.bmp
"$im" "$base" -type TrueColor -define bmp:subtype=RGB565 -strip BMP:red_blue_565.bmp
"$im" "$base" -alpha set -strip BMP:red_blue_32.bmp
"$im" "$base" -compress None -strip red_blue.tga
"$im" "$base" -type TrueColor -compress None -strip red_blue_24.tga
"$im" "$base" -type TrueColor -compress RLE -strip red_blue_rle.tga
"$im" "$base" -type TrueColor -strip red_blue.pcx
"$im" "$base" -type Palette -strip red_blue_256.pcx
python3 - <<'PY'
import struct, zlib
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
side = 60000
files = {
    # 24-bit true colour, stored from the top; no pixels.
    'bomb.tga': struct.pack('<BBBHHBHHHHBB', 0, 0, 2, 0, 0, 0, 0, 0, 65535, 65535, 24, 0x20) + bytes(29),
    'bomb.png': b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', side, side, 8, 2, 0, 0, 0))
                + chunk(b'IDAT', zlib.compress(b'\0')) + chunk(b'IEND', b''),
    # Start, a one-component baseline frame, the scan's header, two bytes of data, end.
    'bomb.jpg': b'\xff\xd8' + b'\xff\xc0' + struct.pack('>HBHHBBBB', 11, 8, side, side, 1, 1, 0x11, 0)
                + b'\xff\xda' + struct.pack('>HBBBBBB', 8, 1, 1, 0, 0, 63, 0) + b'\0\0' + b'\xff\xd9',
    'bomb.bmp': b'BM' + struct.pack('<IHHI', 54, 0, 0, 54)
                + struct.pack('<IiiHHIIiiII', 40, side, side, 1, 24, 0, 0, 2835, 2835, 0, 0),
    # Three 8-bit planes; the header alone.
    'bomb.pcx': struct.pack('<BBBBHHHHHH', 10, 5, 1, 8, 0, 0, side - 1, side - 1, 96, 96) + bytes(48)
                + struct.pack('<BBHH', 0, 3, side, 1) + bytes(58),
    # A 10 x 10 screen whose one picture claims the huge size, with one block of data.
    'bomb.gif': b'GIF89a' + struct.pack('<HHBBB', 10, 10, 0, 0, 0)
                + b',' + struct.pack('<HHHHB', 0, 0, side, side, 0) + b'\x08\x01\x00\x00;',
}
for name, data in files.items():
    open(name, 'wb').write(data)
PY
ls -l red_blue* bomb.*
