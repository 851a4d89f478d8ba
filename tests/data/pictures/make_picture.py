#!/usr/bin/env python3
"""Makes a 16-colour 4-plane PCX picture for the game from a photo, with netpbm.

The picture is 488 x 290 (what the picture area shows of a 4-plane picture), cropped so that
it keeps its shape on a 4:3 screen. Colour 0 is black and colours 12-15 are the interface's
green, dark grey, light grey and white, since the game keeps those; colours 1-11 are the
EGA colours the photo uses most. The photo is then dithered to those 16 colours.

usage: make_picture.py PHOTO OUT.pcx
"""
import subprocess
import sys
import tempfile
from collections import Counter
from pathlib import Path

LEVELS = (0, 85, 170, 255)
FIXED_FIRST = [(0, 0, 0)]
FIXED_LAST = [(0, 170, 0), (85, 85, 85), (170, 170, 170), (255, 255, 255)]


def run(args, data=None):
    return subprocess.run(args, input=data, stdout=subprocess.PIPE, check=True).stdout


def ppm(colours, width):
    height = (len(colours) + width - 1) // width
    pixels = list(colours) + [colours[-1]] * (width * height - len(colours))
    return b"P6\n%d %d\n255\n" % (width, height) + bytes(c for p in pixels for c in p)


def pixels_of(ppm_bytes):
    fields, pos = [], 0
    while len(fields) < 4:  # magic, width, height, maxval
        while ppm_bytes[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not ppm_bytes[end:end + 1].isspace():
            end += 1
        fields.append(ppm_bytes[pos:end])
        pos = end
    raster = ppm_bytes[pos + 1:]
    return [tuple(raster[i:i + 3]) for i in range(0, len(raster), 3)]


def main():
    photo, out = sys.argv[1], sys.argv[2]
    to_pnm = "jpegtopnm" if photo.lower().endswith((".jpg", ".jpeg")) else "pngtopnm"
    image = run([to_pnm, photo])
    width, height = map(int, run(["pamfile", "-size"], image).split()[:2])
    # A 488 x 290 picture shows 1.23 times as wide as high on a 4:3 screen of 640 x 350.
    aspect = 488 / (290 * 640 / 350 * 3 / 4)
    crop_w = min(width, round(height * aspect))
    crop_h = min(height, round(crop_w / aspect))
    image = run(["pamcut", "-left", str((width - crop_w) // 2), "-top", str((height - crop_h) // 2),
                 "-width", str(crop_w), "-height", str(crop_h)], image)
    image = run(["pamscale", "-width", "488", "-height", "290"], image)
    with tempfile.TemporaryDirectory() as tmp:
        ega = Path(tmp) / "ega.ppm"
        ega.write_bytes(ppm([(r, g, b) for r in LEVELS for g in LEVELS for b in LEVELS], 8))
        counts = Counter(pixels_of(run(["pnmremap", "-nofloyd", "-mapfile=" + str(ega)], image)))
        chosen = [c for c, _ in counts.most_common() if c not in FIXED_FIRST + FIXED_LAST][:11]
        while len(chosen) < 11:
            chosen.append(chosen[-1] if chosen else (0, 0, 0))
        palette = Path(tmp) / "palette.ppm"
        palette.write_bytes(ppm(FIXED_FIRST + chosen + FIXED_LAST, 16))
        image = run(["pnmremap", "-floyd", "-mapfile=" + str(palette)], image)
        Path(out).write_bytes(run(["ppmtopcx", "-planes=4", "-palette=" + str(palette)], image))


main()
