#!/usr/bin/env python3
"""Draws the 16 x 16 pictures of the sidebar rows and writes them as PNG files.

Run from this folder: python3 make_sidebar_pictures.py. The PNGs are
committed; this script documents how they were made and lets them be redrawn.
Each picture is a list of shapes painted in order with 8 x 8 supersampling.
"""
import struct
import zlib

SIZE = 16
SS = 8


def write_png(path, rows):
    height, width = len(rows), len(rows[0])
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for px in row:
            raw.extend(px)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


def tri(ax, ay, bx, by, cx, cy):
    def edge(x0, y0, x1, y1, x, y):
        return (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0)

    def inside(x, y):
        d1 = edge(ax, ay, bx, by, x, y)
        d2 = edge(bx, by, cx, cy, x, y)
        d3 = edge(cx, cy, ax, ay, x, y)
        return (d1 >= 0 and d2 >= 0 and d3 >= 0) or (d1 <= 0 and d2 <= 0 and d3 <= 0)

    return inside


def line(x0, y0, x1, y1, width):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (width / 2) ** 2

    return inside


def paint(shapes, width=SIZE, height=SIZE):
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    x = px + (sx + 0.5) / SS
                    y = py + (sy + 0.5) / SS
                    colour = None
                    for inside, c in shapes:
                        if inside(x, y):
                            colour = c
                    if colour:
                        for i in range(3):
                            acc[i] += colour[i]
                        acc[3] += 1
            n = SS * SS
            if acc[3] == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((int(acc[0] / acc[3]), int(acc[1] / acc[3]), int(acc[2] / acc[3]), int(255 * acc[3] / n)))
        rows.append(row)
    return rows


DARK = (60, 70, 90)
BLUE = (52, 120, 200)
PAPER = (250, 250, 250)
EDGE = (120, 130, 145)

PICTURES = {
    "overview_16.png": [
        (rect(1, 9, 5, 15), BLUE), (rect(6, 5, 10, 15), (70, 160, 90)), (rect(11, 2, 15, 15), (220, 140, 40)),
    ],
    "configuration_16.png": [
        (circle(8, 8, 7), (110, 120, 135)), (circle(8, 8, 4.2), (225, 230, 236)), (circle(8, 8, 2.2), (110, 120, 135)),
    ],
    "tools_and_reports_16.png": [
        (rect(2, 1, 14, 15), EDGE), (rect(3, 2, 13, 14), PAPER),
        (rect(5, 9, 7, 13), BLUE), (rect(8, 6, 10, 13), (70, 160, 90)), (rect(11, 4, 12, 13), (220, 140, 40)),
    ],
    "bank_16.png": [
        (tri(8, 1, 1, 6, 15, 6), DARK), (rect(2, 6, 14, 7), DARK),
        (rect(3, 7, 5, 13), DARK), (rect(7, 7, 9, 13), DARK), (rect(11, 7, 13, 13), DARK), (rect(1, 13, 15, 15), DARK),
    ],
    "credit_16.png": [
        (rect(1, 3, 15, 13), BLUE), (rect(1, 5, 15, 7), DARK), (rect(3, 9, 8, 11), PAPER),
    ],
    "cash_16.png": [
        (rect(1, 4, 15, 12), (70, 150, 80)), (rect(2, 5, 14, 11), (150, 210, 150)), (circle(8, 8, 2.2), (70, 150, 80)),
    ],
    "loan.png": [
        (circle(8, 8, 7), (190, 80, 60)), (circle(5.5, 5.5, 1.6), PAPER), (circle(10.5, 10.5, 1.6), PAPER),
        (line(11, 4, 5, 12, 1.6), PAPER),
    ],
    "misc.png": [
        (circle(3, 8, 2), EDGE), (circle(8, 8, 2), EDGE), (circle(13, 8, 2), EDGE),
    ],
    "investment_16.png": [
        (rect(1, 14, 15, 15), DARK), (rect(1, 2, 2, 15), DARK),
        (line(3, 12, 7, 8, 1.8), (70, 160, 90)), (line(7, 8, 9, 10, 1.8), (70, 160, 90)),
        (line(9, 10, 14, 4, 1.8), (70, 160, 90)),
    ],
    "Folder_16.png": [
        (rect(1, 3, 7, 5), (200, 160, 70)), (rect(1, 4, 15, 14), (200, 160, 70)), (rect(2, 6, 14, 13), (240, 205, 110)),
    ],
    "doc_16.png": [
        (rect(3, 1, 13, 15), EDGE), (rect(4, 2, 12, 14), PAPER),
        (rect(5, 5, 11, 6), EDGE), (rect(5, 8, 11, 9), EDGE), (rect(5, 11, 9, 12), EDGE),
    ],
}

if __name__ == "__main__":
    for name, shapes in PICTURES.items():
        write_png(name, paint(shapes))
