#!/usr/bin/env bash
# Makes the converter tests' input files, written once and kept with the tests (see MANIFEST.tsv).
# Needs ImageMagick (apt-get install imagemagick) and python3.
#   quadrants.*: 16 x 16 pixels in four 8 x 8 quadrants, red (255,0,0) top left, blue (0,0,255) top
#   right, green (0,255,0) bottom left, white bottom right, in each format and variant;
#   bomb.*: headers that claim a huge picture, with (almost) no pixel data behind them.
set -euo pipefail
cd "$(dirname "$0")"
im=/usr/bin/convert
[ -x "$im" ] || { echo "ImageMagick's convert is needed" >&2; exit 1; }
base=$(mktemp --suffix=.png)
trap 'rm -f "$base"' EXIT
"$im" \( -size 8x8 xc:'rgb(255,0,0)' xc:'rgb(0,0,255)' +append \) \
  \( -size 8x8 xc:'rgb(0,255,0)' xc:'rgb(255,255,255)' +append \) -append -strip "$base"
"$im" "$base" -quality 95 -sampling-factor 1x1 -strip quadrants.jpg
"$im" "$base" -quality 95 -sampling-factor 1x1 -interlace JPEG -strip quadrants_progressive.jpg
"$im" "$base" -quality 95 -sampling-factor 1x1 -colorspace CMYK -strip quadrants_cmyk.jpg
"$im" "$base" -strip PNG8:quadrants_palette.png
"$im" "$base" -depth 16 -strip PNG48:quadrants_16.png
"$im" "$base" -interlace PNG -strip PNG24:quadrants_interlaced.png
"$im" "$base" -strip quadrants.gif
"$im" "$base" -interlace GIF -strip quadrants_interlaced.gif
"$im" "$base" -type TrueColor -strip BMP3:quadrants.bmp
"$im" "$base" -type Palette -compress RLE -strip BMP3:quadrants_rle8.bmp
"$im" "$base" -type TrueColor -define bmp:subtype=RGB565 -strip BMP:quadrants_565.bmp
"$im" "$base" -alpha set -strip BMP:quadrants_32.bmp
# ImageMagick 6 writes a TGA's rows in the image's order whatever origin it declares: a top-left
# origin is declared with -orient TopLeft, and a file stored from the bottom is made from the image upside down.
"$im" "$base" -flip -compress None -strip quadrants.tga
"$im" "$base" -orient TopLeft -type TrueColor -compress None -strip quadrants_24.tga
"$im" "$base" -flip -type TrueColor -compress RLE -strip quadrants_rle.tga
"$im" "$base" -type TrueColor -strip quadrants.pcx
"$im" "$base" -type Palette -strip quadrants_256.pcx
"$im" "$base" -compress LZW -strip quadrants.tif
"$im" "$base" -define webp:lossless=true -strip quadrants.webp
"$im" "$base" -strip quadrants.ppm
"$im" "$base" -compress None -strip quadrants_text.ppm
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
    # One grey strip of the whole picture, its offset and length pointing past the file's end.
    'bomb.tif': b'II*\0' + struct.pack('<I', 8) + struct.pack('<H', 8) + b''.join(
                    struct.pack('<HHII', tag, kind, 1, value) for tag, kind, value in [
                        (256, 4, side), (257, 4, side), (258, 3, 8), (259, 3, 1), (262, 3, 1),
                        (273, 4, 200), (278, 4, side), (279, 4, side * side)]) + struct.pack('<I', 0),
    # The extended header's canvas, nothing after it.
    'bomb.webp': b'RIFF' + struct.pack('<I', 4 + 18) + b'WEBP' + b'VP8X' + struct.pack('<I', 10)
                 + bytes(4) + (side - 1).to_bytes(3, 'little') + (side - 1).to_bytes(3, 'little'),
    'bomb.qoi': b'qoif' + struct.pack('>IIBB', side, side, 3, 0) + bytes(7) + b'\x01',
    'bomb.ppm': b'P6\n%d %d\n255\n' % (side, side) + bytes(6),
}
# The quadrants in QOI, which ImageMagick 6 does not write: each pixel as RGB, repeats as runs.
def qoi(pixels, width, height):
    out, previous, run = bytearray(b'qoif' + struct.pack('>IIBB', width, height, 3, 0)), (0, 0, 0), 0
    for p in pixels:
        if p == previous and run < 62:
            run += 1
            continue
        if run:
            out.append(0xC0 | (run - 1))
            run = 0
        if p == previous:
            run = 1
            continue
        out += bytes([0xFE, *p])
        previous = p
    if run:
        out.append(0xC0 | (run - 1))
    return bytes(out + bytes(7) + b'\x01')
quadrant = lambda x, y: ((255, 0, 0) if x < 8 else (0, 0, 255)) if y < 8 else ((0, 255, 0) if x < 8 else (255, 255, 255))
files['quadrants.qoi'] = qoi([quadrant(x, y) for y in range(16) for x in range(16)], 16, 16)
for name, data in files.items():
    open(name, 'wb').write(data)
PY
ls -l quadrants* bomb.*
