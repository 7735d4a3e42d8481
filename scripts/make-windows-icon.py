#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Draws the program's icon (the one the Qt window paints: a sheet with a
folded corner, blue question lines, answer brackets and a red tick) at 16, 32
and 48 pixels and writes them as one Windows .ico file with 32-bit images
(straight alpha, anti-aliased by 8 x 8 samples per pixel).

    scripts/make-windows-icon.py packaging/windows/xiti.ico

Only the standard library is used; the output is the same on every run, so
the committed icon can be checked against a fresh one.
"""
import math
import struct
import sys

SIZES = (16, 32, 48)
SAMPLES = 8  # per pixel and axis


def in_polygon(x, y, points):
    inside = False
    j = len(points) - 1
    for i, (xi, yi) in enumerate(points):
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def segment_distance(x, y, a, b):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
    t = max(0.0, min(1.0, t))
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy))


def near_polyline(x, y, points, half_width, closed=False):
    pairs = list(zip(points, points[1:]))
    if closed:
        pairs.append((points[-1], points[0]))
    return any(segment_distance(x, y, a, b) <= half_width for a, b in pairs)


def near_square_capped(x, y, a, b, half_width):
    """A straight line with square caps: the segment's box grown by half_width."""
    (ax, ay), (bx, by) = a, b
    length = math.hypot(bx - ax, by - ay)
    ux, uy = (bx - ax) / length, (by - ay) / length
    along = (x - ax) * ux + (y - ay) * uy
    across = -(x - ax) * uy + (y - ay) * ux
    return -half_width <= along <= length + half_width and abs(across) <= half_width


def half_ellipse(cx, cy, rx, ry, side):
    """Points of the left (side -1) or right (side 1) half of an ellipse."""
    steps = 16
    return [(cx + side * rx * math.sin(math.pi * i / steps), cy - ry * math.cos(math.pi * i / steps))
            for i in range(steps + 1)]


SHEET = [(8, 3), (32, 3), (41, 12), (41, 45), (8, 45)]
FOLD = [(32, 3), (32, 12), (41, 12)]
QUESTION_ROWS = (17, 24, 31)
TICK = [(20, 33), (27, 41), (44, 20)]
BRACKETS = [half_ellipse(31.5, y, 1.5, 3, -1) for y in QUESTION_ROWS] + \
           [half_ellipse(35.5, y, 1.5, 3, 1) for y in QUESTION_ROWS]

# (colour, test) in painting order, in the 48-unit drawing's coordinates.
LAYERS = [
    ((255, 252, 235), lambda x, y: in_polygon(x, y, SHEET)),
    ((70, 70, 70), lambda x, y: near_polyline(x, y, SHEET, 0.75, closed=True)),
    ((220, 215, 190), lambda x, y: in_polygon(x, y, FOLD)),
    ((70, 70, 70), lambda x, y: near_polyline(x, y, FOLD, 0.75, closed=True)),
    ((60, 110, 190),
     lambda x, y: any(near_square_capped(x, y, (13, r), (28, r), 1.0) for r in QUESTION_ROWS)),
    ((60, 60, 60), lambda x, y: any(near_polyline(x, y, b, 0.75) for b in BRACKETS)),
    ((220, 30, 30), lambda x, y: near_polyline(x, y, TICK, 2.0)),
]


def render(size):
    """Rows of (r, g, b, a) pixels, top row first."""
    scale = 48.0 / size
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0.0  # premultiplied sums over the samples
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) * scale
                    y = (py + (sy + 0.5) / SAMPLES) * scale
                    colour = None
                    for c, test in LAYERS:
                        if test(x, y):
                            colour = c
                    if colour:
                        r += colour[0]
                        g += colour[1]
                        b += colour[2]
                        a += 1
            if a == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(r / a), round(g / a), round(b / a),
                            round(255 * a / (SAMPLES * SAMPLES))))
        rows.append(row)
    return rows


def dib(rows):
    """An icon image: BITMAPINFOHEADER, BGRA rows bottom-up, the AND mask."""
    size = len(rows)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b''.join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + colour + bytes(mask)


def ico(images):
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    data = b''
    for size, image in images:
        out += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
        data += image
    return out + data


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: make-windows-icon.py OUTPUT.ico')
    images = [(size, dib(render(size))) for size in SIZES]
    with open(sys.argv[1], 'wb') as f:
        f.write(ico(images))


if __name__ == '__main__':
    main()
