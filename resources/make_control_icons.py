#!/usr/bin/env python3
"""Writes the 16 x 16 icons of the progress windows' pause/play and stop buttons.

Each icon is 16 x 16 pixels of the 8-bit system palette (256 bytes, rows top
to bottom); see make_view_mode_icons.py for the palette. Run from anywhere:
the files land in icons/.
"""
import os

SIDE = 16
CLEAR = 255


def cube(r, g, b):
    return 36 * r + 6 * g + b


BLACK = cube(0, 0, 0)
GREEN = cube(1, 4, 1)
RED = cube(5, 1, 1)
BLUE = cube(1, 2, 5)


def canvas():
    return [[CLEAR] * SIDE for _ in range(SIDE)]


def rect(pixels, left, top, right, bottom, colour):
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            pixels[y][x] = colour


def pause():
    pixels = canvas()
    rect(pixels, 3, 2, 6, 13, BLACK)
    rect(pixels, 4, 3, 5, 12, BLUE)
    rect(pixels, 9, 2, 12, 13, BLACK)
    rect(pixels, 10, 3, 11, 12, BLUE)
    return pixels


def play():
    pixels = canvas()
    # A triangle pointing right, outlined.
    for y in range(2, 14):
        reach = 4 + (y - 2 if y < 8 else 13 - y) * 2
        rect(pixels, 4, y, min(reach, 13), y, BLACK)
        if 3 <= y <= 12 and reach - 1 >= 5:
            rect(pixels, 5, y, min(reach - 2, 12), y, GREEN)
    return pixels


def stop():
    pixels = canvas()
    rect(pixels, 3, 3, 12, 12, BLACK)
    rect(pixels, 4, 4, 11, 11, RED)
    return pixels


def write(name, pixels):
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "icons")
    os.makedirs(folder, exist_ok=True)
    data = bytes(value for row in pixels for value in row)
    assert len(data) == SIDE * SIDE
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


write("pause.raw", pause())
write("play.raw", play())
write("stop.raw", stop())
