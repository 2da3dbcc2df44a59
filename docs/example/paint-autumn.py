#!/usr/bin/env python3
"""Paints the worked example's tile set, docs/example/autumn.png, on the
make-type template: the tiles of the bundled temperate sheet moved to the
template's places, with meadows and leaves turned to autumn colours.

    python3 docs/example/paint-autumn.py data/maps/temperate/blocks.bmp docs/example/autumn.png
"""
import colorsys
import struct
import sys
import zlib


def readsheet(path):
    b = open(path, "rb").read()
    width, height = struct.unpack_from("<ii", b, 18)
    palette = [(b[54 + 4 * i + 2], b[54 + 4 * i + 1], b[54 + 4 * i]) for i in range(256)]
    rows = [b[1078 + (height - 1 - y) * width:1078 + (height - y) * width] for y in range(height)]
    return width, height, palette, rows


def autumn(rgb):
    r, g, b = (c / 255 for c in rgb)
    h, s, v = colorsys.rgb_to_hsv(r, g, b)
    # Greens (meadow, leaves) become ochre and rust; water, sand and rock stay.
    if 0.17 < h < 0.45 and s > 0.15:
        h = 0.10 + (h - 0.17) * 0.3
        s = min(1.0, s * 1.15)
    return tuple(round(c * 255) for c in colorsys.hsv_to_rgb(h, s, v))


def writepng(path, width, height, rows):
    raw = b"".join(b"\0" + bytes(row) for row in rows)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    open(path, "wb").write(png)


# Template place of each tile of the temperate sheet (see README: the bundled types).
places = {}
places.update({n: n for n in range(6)})                 # water 0-5
places.update({6 + k: 10 + k for k in range(6)})        # land 10-15
places.update({12 + k: 20 + k for k in range(14)})      # coast 20-33
places.update({26: 40, 27: 41, 28: 42, 29: 43, 30: 44, 31: 54})    # boulder, oak, stones, two trees
places.update(dict(zip(range(32, 36), [45, 46, 55, 56])))            # grove 2x2
places.update(dict(zip(range(36, 42), [47, 48, 49, 57, 58, 59])))    # crags 3x2
places.update(dict(zip(range(42, 51), [60, 61, 62, 70, 71, 72, 80, 81, 82])))  # wood 3x3
places.update(dict(zip(range(51, 60), [63, 64, 65, 73, 74, 75, 83, 84, 85])))  # rocky hill 3x3

width, height, palette, rows = readsheet(sys.argv[1])
colours = [autumn(c) for c in palette]
out = [[0] * (640 * 3) for _ in range(9 * 64)]
for target in range(90):
    source = next((s for s, t in places.items() if t == target), 0)  # spare places: bare water
    for y in range(64):
        src = rows[(source // 10) * 64 + y][(source % 10) * 64:(source % 10) * 64 + 64]
        line = out[(target // 10) * 64 + y]
        for x, index in enumerate(src):
            line[((target % 10) * 64 + x) * 3:((target % 10) * 64 + x) * 3 + 3] = colours[index]
writepng(sys.argv[2], 640, 9 * 64, out)
