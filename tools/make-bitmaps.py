#!/usr/bin/env python3
"""Draws the built-in bitmaps of the overlay windows: 48 block arrows and the
notebook picture "INFO", as 4-bit, 16-colour, uncompressed, bottom-up BMP files
on a white background.

    make-bitmaps.py OUTDIR          write the 49 files into OUTDIR
    make-bitmaps.py --check DIR     exit 1 unless DIR holds exactly what this draws

Standard library only; the output is the same byte for byte on every run.
"""

import math
import os
import struct
import sys

# The 16 colours of the palette (red, green, blue); the index is the pixel value.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, DARK_CYAN, GREY, SILVER, WHITE = 0, 6, 8, 7, 15

# Colour code -> palette index of the fill ("0" is black throughout).
FILLS = {"0": BLACK, "B": 12, "G": 10, "M": 13, "R": 9, "Y": 11}

# Direction code -> (angle of the point in degrees, counter-clockwise from
# "right", with y growing downwards on screen), width, height.
DIRECTIONS = {
    "U": (90, 48, 56),
    "D": (270, 46, 56),
    "L": (180, 56, 44),
    "R": (0, 58, 46),
    "NE": (45, 44, 43),
    "NW": (135, 44, 43),
    "SE": (315, 44, 43),
    "SW": (225, 44, 43),
}

# A block arrow pointing along +x from its tail at x = 0 to its point at x = 1:
# a shaft, then a triangular head as wide as the arrow.
ARROW = [(0.0, -0.17), (0.5, -0.17), (0.5, -0.5), (1.0, 0.0), (0.5, 0.5), (0.5, 0.17), (0.0, 0.17)]

MARGIN = 1  # white pixels kept all round, so the top left pixel is white


def inside(polygon, px, py):
    """Even-odd test of a point against a polygon."""
    hit = False
    n = len(polygon)
    for i in range(n):
        x1, y1 = polygon[i]
        x2, y2 = polygon[(i + 1) % n]
        if (y1 > py) != (y2 > py):
            cross = x1 + (py - y1) * (x2 - x1) / (y2 - y1)
            if px < cross:
                hit = not hit
    return hit


def arrow_pixels(direction):
    """The arrow's outline and fill masks for a direction, as sets of (x, y)."""
    angle, width, height = DIRECTIONS[direction]
    a = math.radians(angle)
    # Rotate (screen y grows downwards, so "up" is negative y).
    turned = [(x * math.cos(a) + y * math.sin(a), -x * math.sin(a) + y * math.cos(a)) for x, y in ARROW]
    xs = [p[0] for p in turned]
    ys = [p[1] for p in turned]
    left, right, top, bottom = min(xs), max(xs), min(ys), max(ys)
    sx = (width - 2 * MARGIN) / (right - left)
    sy = (height - 2 * MARGIN) / (bottom - top)
    polygon = [(MARGIN + (x - left) * sx, MARGIN + (y - top) * sy) for x, y in turned]
    shape = {(x, y) for y in range(height) for x in range(width) if inside(polygon, x + 0.5, y + 0.5)}
    outline = {(x, y) for (x, y) in shape
               if any((x + dx, y + dy) not in shape for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))}
    return width, height, outline, shape - outline


def draw_arrow(direction, colour):
    width, height, outline, fill = arrow_pixels(direction)
    pixels = [[WHITE] * width for _ in range(height)]
    for x, y in outline:
        pixels[y][x] = BLACK
    for x, y in fill:
        pixels[y][x] = FILLS[colour]
    return pixels


def fill_rect(pixels, x0, y0, x1, y1, colour):
    """Fills the rectangle from (x0, y0) to (x1, y1), both inclusive."""
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            pixels[y][x] = colour


def draw_info():
    """A notebook computer seen from the front: the lid with its dark cyan
    screen, two white slots below the screen, and the keyboard deck."""
    width, height = 329, 205
    pixels = [[WHITE] * width for _ in range(height)]
    # Lid: black casing round the screen.
    fill_rect(pixels, 78, 8, 245, 141, BLACK)
    fill_rect(pixels, 90, 20, 233, 128, DARK_CYAN)
    # Two thin slots in the casing below the screen.
    fill_rect(pixels, 98, 136, 135, 136, WHITE)
    fill_rect(pixels, 194, 136, 231, 136, WHITE)
    # Hinge.
    fill_rect(pixels, 70, 142, 253, 147, BLACK)
    # Keyboard deck: a trapezoid widening towards the viewer.
    top_y, bottom_y = 148, 190
    for y in range(top_y, bottom_y + 1):
        t = (y - top_y) / (bottom_y - top_y)
        half = round(96 + t * (150 - 96))
        fill_rect(pixels, 164 - half, y, 164 + half, y, BLACK)
    # Keys in grey on the deck, three rows, and a silver touch pad.
    for row in range(3):
        y = 152 + row * 9
        t = (y - top_y) / (bottom_y - top_y)
        half = round(96 + t * (150 - 96)) - 12
        x = 164 - half
        while x + 9 <= 164 + half:
            fill_rect(pixels, x, y, x + 8, y + 5, GREY)
            x += 12
    fill_rect(pixels, 140, 180, 188, 186, SILVER)
    # Front edge and feet.
    fill_rect(pixels, 12, 191, 316, 196, BLACK)
    fill_rect(pixels, 30, 197, 60, 199, BLACK)
    fill_rect(pixels, 268, 197, 298, 199, BLACK)
    return pixels


def bmp_bytes(pixels):
    height = len(pixels)
    width = len(pixels[0])
    row_bytes = ((width + 1) // 2 + 3) // 4 * 4
    rows = []
    for row in reversed(pixels):  # bottom-up
        packed = bytearray(row_bytes)
        for x, value in enumerate(row):
            packed[x // 2] |= value << (4 if x % 2 == 0 else 0)
        rows.append(bytes(packed))
    image = b"".join(rows)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    offset = 14 + 40 + len(palette)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(image), 0, 0, offset)
    info_header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(image), 0, 0, 16, 0)
    return file_header + info_header + palette + image


def all_bitmaps():
    result = {}
    for direction in DIRECTIONS:
        for colour in FILLS:
            result["A" + direction + colour] = bmp_bytes(draw_arrow(direction, colour))
    result["INFO"] = bmp_bytes(draw_info())
    return result


def main(argv):
    if len(argv) == 3 and argv[1] == "--check":
        folder = argv[2]
        expected = {name + ".bmp": data for name, data in all_bitmaps().items()}
        present = {f for f in os.listdir(folder) if f.lower().endswith(".bmp")}
        ok = present == set(expected)
        for name, data in expected.items():
            path = os.path.join(folder, name)
            if not os.path.exists(path) or open(path, "rb").read() != data:
                print("differs: " + path)
                ok = False
        if present - set(expected):
            print("unexpected: " + ", ".join(sorted(present - set(expected))))
        return 0 if ok else 1
    if len(argv) != 2:
        print(__doc__)
        return 2
    os.makedirs(argv[1], exist_ok=True)
    for name, data in all_bitmaps().items():
        with open(os.path.join(argv[1], name + ".bmp"), "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
