#!/usr/bin/env python3
"""Draws the program's larger pictures and the search-field icons as PNG files.

Run from this folder: python3 make_shell_pictures.py. The PNGs are committed;
this script documents how they were made and lets them be redrawn. It uses the
shape helpers of make_sidebar_pictures.py; every picture is a list of shapes
painted in order, the later over the earlier.
"""
import math

from make_sidebar_pictures import circle, line, paint, rect, ring, tri, write_png

WHITE = (255, 255, 255)
PAPER = (250, 250, 250)
EDGE = (120, 130, 145)
DARK = (60, 70, 90)
GOLD = (214, 164, 48)
GOLD_DARK = (160, 115, 25)
GREEN = (67, 160, 71)
BLUE = (21, 101, 192)
PURPLE = (106, 27, 154)
TEAL = (0, 131, 143)
BROWN = (93, 64, 55)
GREY = (150, 155, 165)


def rounded(x0, y0, x1, y1, r):
    """A rectangle with rounded corners."""
    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def wedge(cx, cy, r, start, end):
    """A pie slice from angle start to end (degrees, clockwise from the top)."""
    def inside(x, y):
        if (x - cx) ** 2 + (y - cy) ** 2 > r * r:
            return False
        angle = math.degrees(math.atan2(x - cx, cy - y)) % 360
        return start <= angle < end
    return inside


def tile(colour):
    """The rounded square every 48-pixel picture stands on."""
    return [(rounded(3, 3, 45, 45, 9), colour), (rounded(5, 5, 43, 43, 7), tuple(min(255, c + 25) for c in colour))]


def coin(cx, cy, r):
    return [(circle(cx, cy, r), GOLD_DARK), (circle(cx, cy, r - 1.5), GOLD), (ring(cx, cy, r - 5, r - 3.8), GOLD_DARK)]


PICTURES_48 = {
    # The application: a gold coin with a quill laid across it.
    "Icon_48.png": coin(22, 26, 18) + [
        (tri(44, 3, 33, 11, 41, 14), PAPER), (tri(44, 3, 36, 6, 33, 11), (225, 228, 235)),
        (line(40, 8, 14, 40, 2.2), DARK), (tri(14, 40, 11, 45, 17, 41), DARK),
    ],
    # Base currency: a stack of coins.
    "currency_48.png": tile((249, 168, 37)) + [
        (rounded(10, 30, 38, 38, 3), GOLD_DARK), (rounded(10, 22, 38, 30, 3), GOLD), (rounded(10, 14, 38, 22, 3), GOLD_DARK),
        (rounded(11, 15, 37, 21, 2), GOLD), (rounded(11, 31, 37, 37, 2), GOLD),
    ],
    # Accounts: a bank building.
    "Accounts_48.png": tile(BLUE) + [
        (tri(24, 9, 8, 19, 40, 19), WHITE), (rect(9, 19, 39, 21), WHITE),
        (rect(12, 22, 16, 34), WHITE), (rect(22, 22, 26, 34), WHITE),
        (rect(32, 22, 36, 34), WHITE), (rect(8, 35, 40, 39), WHITE),
    ],
    # Bills and reminders: a bell.
    "Reminders_48.png": tile(PURPLE) + [
        (circle(24, 20, 10), WHITE), (rect(14, 20, 34, 32), WHITE), (tri(10, 34, 14, 28, 14, 34), WHITE),
        (tri(38, 34, 34, 28, 34, 34), WHITE), (rect(10, 32, 38, 35), WHITE), (circle(24, 37, 3.5), WHITE),
        (circle(24, 9.5, 2), WHITE),
    ],
    # Budgets: a pie chart.
    "Budget_48.png": tile(TEAL) + [
        (circle(24, 24, 15), WHITE), (wedge(24, 24, 15, 0, 110), (255, 200, 80)),
        (wedge(24, 24, 15, 110, 200), (180, 230, 235)), (ring(24, 24, 15, 16.2), (0, 95, 105)),
    ],
    # Password: a padlock.
    "password_48.png": tile(BROWN) + [
        (ring(24, 20, 7, 10.5), WHITE),
        (rounded(11, 21, 37, 39, 3), WHITE), (circle(24, 28, 3), BROWN), (rect(23, 29, 25, 34), BROWN),
    ],
    # A page done: a tick.
    "check_48.png": tile(GREEN) + [
        (line(12, 25, 20, 33, 5.5), WHITE), (line(20, 33, 36, 15, 5.5), WHITE),
    ],
}

PICTURES_24 = {
    # Print Checks orientation: a check on an upright and on a turned sheet.
    "CheckPortrait_24.png": [
        (rect(5, 1, 19, 23), EDGE), (rect(6, 2, 18, 22), PAPER), (rect(6, 2, 18, 9), (190, 215, 240)),
        (rect(8, 6, 14, 7), DARK), (rect(8, 12, 16, 13), GREY), (rect(8, 15, 16, 16), GREY), (rect(8, 18, 13, 19), GREY),
    ],
    "CheckLandscape_24.png": [
        (rect(1, 5, 23, 19), EDGE), (rect(2, 6, 22, 18), PAPER), (rect(2, 6, 11, 18), (190, 215, 240)),
        (rect(4, 11, 9, 12), DARK), (rect(13, 9, 20, 10), GREY), (rect(13, 12, 20, 13), GREY), (rect(13, 15, 18, 16), GREY),
    ],
}

PICTURES_16 = {
    # The search field: a magnifying glass, and the round clear button.
    "search_16.png": [(ring(6.5, 6.5, 3.6, 5.2), DARK), (line(10, 10, 14.5, 14.5, 2.4), DARK)],
    "cancel_search.png": [
        (circle(8, 8, 7), GREY), (line(5, 5, 11, 11, 1.8), WHITE), (line(11, 5, 5, 11, 1.8), WHITE),
    ],
}

if __name__ == "__main__":
    for pictures, size in ((PICTURES_48, 48), (PICTURES_24, 24), (PICTURES_16, 16)):
        for name, shapes in pictures.items():
            write_png(name, paint(shapes, size, size))
