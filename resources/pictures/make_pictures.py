#!/usr/bin/env python3
"""Draws the small pictures of the date controls and writes them as PNG files.

Run from this folder: python3 make_pictures.py. The PNGs are committed; this
script only documents how they were made and lets them be redrawn.

gct_leftarrow.png and gct_rightarrow.png hold the arrow in their left half and
the arrow's mask in their right half (black shows the arrow, white hides it),
which is the layout the month calendar splits them by.
"""
import struct
import zlib

SUPERSAMPLE = 8


def write_png(path, width, height, rows, alpha):
    """rows: list of lists of (r, g, b[, a]) tuples."""
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for px in row:
            raw.extend(px[:4] if alpha else px[:3])
    colour_type = 6 if alpha else 2

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", header))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


def coverage(size, inside):
    """Fraction of each pixel of a size x size square for which inside(x, y) holds."""
    grid = []
    for py in range(size):
        row = []
        for px in range(size):
            hits = 0
            for sy in range(SUPERSAMPLE):
                for sx in range(SUPERSAMPLE):
                    x = px + (sx + 0.5) / SUPERSAMPLE
                    y = py + (sy + 0.5) / SUPERSAMPLE
                    if inside(x, y):
                        hits += 1
            row.append(hits / (SUPERSAMPLE * SUPERSAMPLE))
        grid.append(row)
    return grid


def triangle(ax, ay, bx, by, cx, cy):
    def edge(x0, y0, x1, y1, x, y):
        return (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0)

    def inside(x, y):
        d1 = edge(ax, ay, bx, by, x, y)
        d2 = edge(bx, by, cx, cy, x, y)
        d3 = edge(cx, cy, ax, ay, x, y)
        has_neg = d1 < 0 or d2 < 0 or d3 < 0
        has_pos = d1 > 0 or d2 > 0 or d3 > 0
        return not (has_neg and has_pos)

    return inside


def arrow_picture(path, pointing_left):
    size = 10
    if pointing_left:
        shape = triangle(1.5, 5.0, 8.5, 1.0, 8.5, 9.0)
    else:
        shape = triangle(8.5, 5.0, 1.5, 1.0, 1.5, 9.0)
    cover = coverage(size, shape)
    rows = []
    for y in range(size):
        row = []
        # Left half: the arrow itself, a dark slate shaded lighter at the top.
        shade = int(48 + 40 * (1 - y / (size - 1)))
        for x in range(size):
            row.append((shade, shade + 8, shade + 20))
        # Right half: the mask, black where the arrow shows.
        for x in range(size):
            v = int(round(255 * (1 - cover[y][x])))
            row.append((v, v, v))
        rows.append(row)
    write_png(path, size * 2, size, rows, alpha=False)


def calendar_picture(path):
    size = 10
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            if x == 0 or x == size - 1 or y == size - 1:
                px = (90, 90, 90, 255)          # page border
            elif y <= 2:
                px = (200, 40, 40, 255)         # red header band
            elif x in (2, 4, 6) and y in (4, 6, 8):
                px = (70, 70, 70, 255)          # day dots
            else:
                px = (250, 250, 250, 255)       # page
            if y == 0 and x in (0, size - 1):
                px = (0, 0, 0, 0)               # rounded top corners
            row.append(px)
        rows.append(row)
    write_png(path, size, size, rows, alpha=True)


if __name__ == "__main__":
    arrow_picture("gct_leftarrow.png", True)
    arrow_picture("gct_rightarrow.png", False)
    calendar_picture("calendar_10.png")
