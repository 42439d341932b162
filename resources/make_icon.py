#!/usr/bin/env python3
"""Draw the Korvane application icon and write it as a .ico file.

The icon is a rounded square with a teal gradient and a white letter K,
rendered at 32, 24 and 16 pixels. Each image is an uncompressed 32-bit BGRA
DIB followed by its 1-bit AND mask, which is how icon resources hold them.
Edges are antialiased by sampling each pixel on a regular sub-pixel grid.
The output depends only on this script, so every build produces the same bytes.

Usage: make_icon.py OUT.ico
"""

import math
import struct
import sys

SIZES = (32, 24, 16)
GRID = 8  # sub-pixel samples per pixel along each axis

# Shapes live in the unit square, y pointing down.
MARGIN = 1.0 / 32
RADIUS = 0.19
TOP_COLOUR = (0x2A, 0x8C, 0x96)     # RGB at the top of the square
BOTTOM_COLOUR = (0x12, 0x4A, 0x55)  # RGB at the bottom
INK = (0xFF, 0xFF, 0xFF)

# Stem and glyph box sit on whole pixels at 16 and 32 so the K stays crisp.
K_TOP, K_BOTTOM = 3 / 16, 13 / 16
STEM_LEFT, STEM_RIGHT = 4 / 16, 7 / 16
STROKE = 0.16
# Centre lines of the two diagonal strokes, extended past the glyph's box and
# cut to it; the arm meets the stem, the leg starts on the arm.
ARM = ((0.4375, 0.56), (0.78, 0.15))
LEG = ((0.52, 0.44), (0.81, 0.85))


def in_rounded_square(x, y):
    lo, hi = MARGIN, 1.0 - MARGIN
    if not (lo <= x <= hi and lo <= y <= hi):
        return False
    # Distance into the corner region, measured from the corner circle's centre.
    cx = min(max(x, lo + RADIUS), hi - RADIUS)
    cy = min(max(y, lo + RADIUS), hi - RADIUS)
    return (x - cx) ** 2 + (y - cy) ** 2 <= RADIUS ** 2


def near_line(x, y, line):
    (x0, y0), (x1, y1) = line
    dx, dy = x1 - x0, y1 - y0
    return abs((x - x0) * dy - (y - y0) * dx) / math.hypot(dx, dy) <= STROKE / 2


def in_letter(x, y):
    if not (K_TOP <= y <= K_BOTTOM):
        return False
    if STEM_LEFT <= x <= STEM_RIGHT:
        return True
    if x < STEM_RIGHT:
        return False
    return near_line(x, y, ARM) or (near_line(x, y, LEG) and x >= LEG[0][0])


def sample(x, y):
    """Straight RGB and alpha (0 or 1) of the drawing at one point."""
    if not in_rounded_square(x, y):
        return (0.0, 0.0, 0.0), 0.0
    if in_letter(x, y):
        return INK, 1.0
    t = (y - MARGIN) / (1.0 - 2 * MARGIN)
    return tuple(a + (b - a) * t for a, b in zip(TOP_COLOUR, BOTTOM_COLOUR)), 1.0


def render(size):
    """Rows of (r, g, b, a) bytes, top row first."""
    rows = []
    step = 1.0 / (size * GRID)
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0]
            cover = 0.0
            for sy in range(GRID):
                y = (py * GRID + sy + 0.5) * step
                for sx in range(GRID):
                    x = (px * GRID + sx + 0.5) * step
                    rgb, a = sample(x, y)
                    cover += a
                    for i in range(3):
                        acc[i] += rgb[i] * a
            if cover == 0:
                row.append((0, 0, 0, 0))
            else:
                # Icons hold straight (not premultiplied) alpha.
                r, g, b = (round(c / cover) for c in acc)
                row.append((r, g, b, round(255 * cover / GRID ** 2)))
        rows.append(row)
    return rows


def dib(size):
    """BITMAPINFOHEADER, BGRA pixels and AND mask, both bottom-up."""
    rows = render(size)
    mask_stride = (size + 31) // 32 * 4
    header = struct.pack('<IiiHHIIiiII', 40, size, 2 * size, 1, 32, 0,
                         size * size * 4 + size * mask_stride, 0, 0, 0, 0)
    pixels = bytearray()
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (r, g, b, a) in enumerate(row):
            pixels += bytes((b, g, r, a))
            if a == 0:  # fully transparent pixels are masked out
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(pixels) + bytes(mask)


def ico(sizes):
    images = [dib(s) for s in sizes]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        out += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b''.join(images)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write('usage: make_icon.py OUT.ico\n')
        return 2
    with open(argv[1], 'wb') as f:
        f.write(ico(SIZES))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
