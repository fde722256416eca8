#!/usr/bin/env python3
"""Writes the view-mode icons of the list panes' status strip.

Each icon is 32 x 32 pixels of the 8-bit system palette (1024 bytes, rows
top to bottom). The palette's first 216 entries are a 6 x 6 x 6 colour cube
(index = 36 r + 6 g + b, levels 0..5 for 0, 51, ..., 255), followed by a grey
ramp; 255 is transparent. Run from anywhere: the files land in icons/.
"""
import os

SIDE = 32
CLEAR = 255


def cube(r, g, b):
    return 36 * r + 6 * g + b


BLACK = cube(0, 0, 0)
WHITE = cube(5, 5, 5)
GREY = cube(3, 3, 3)
DARK = cube(2, 2, 2)
BLUE = cube(1, 2, 5)
YELLOW = cube(5, 4, 1)
GREEN = cube(1, 4, 1)


def canvas():
    return [[CLEAR] * SIDE for _ in range(SIDE)]


def rect(pixels, left, top, right, bottom, colour):
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            pixels[y][x] = colour


def frame(pixels, left, top, right, bottom, colour):
    for x in range(left, right + 1):
        pixels[top][x] = colour
        pixels[bottom][x] = colour
    for y in range(top, bottom + 1):
        pixels[y][left] = colour
        pixels[y][right] = colour


def sheet():
    pixels = canvas()
    rect(pixels, 2, 3, 29, 28, WHITE)
    frame(pixels, 2, 3, 29, 28, BLACK)
    rect(pixels, 3, 4, 28, 7, GREY)
    return pixels


def list_view():
    pixels = sheet()
    for top in range(10, 25, 4):
        rect(pixels, 5, top, 7, top + 2, YELLOW)
        rect(pixels, 10, top + 1, 26, top + 1, DARK)
    return pixels


def outline_list_view():
    pixels = sheet()
    rows = [(5, True), (9, False), (9, False), (5, True)]
    for index, (left, latch) in enumerate(rows):
        top = 10 + 4 * index
        if latch:
            # A small latch pointing down: an expanded folder.
            for step in range(3):
                rect(pixels, left + step, top + step, left + 4 - step, top + step, BLACK)
        rect(pixels, left + 6, top, left + 8, top + 2, YELLOW)
        rect(pixels, left + 11, top + 1, 26, top + 1, DARK)
    return pixels


def thumbnail_view():
    pixels = sheet()
    for left in (5, 17):
        for top in (10, 19):
            rect(pixels, left, top, left + 9, top + 7, BLUE)
            rect(pixels, left, top + 5, left + 9, top + 7, GREEN)
            frame(pixels, left, top, left + 9, top + 7, BLACK)
    return pixels


def write(name, pixels):
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "icons")
    os.makedirs(folder, exist_ok=True)
    data = bytes(value for row in pixels for value in row)
    assert len(data) == SIDE * SIDE
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


write("list_view.raw", list_view())
write("outline_list_view.raw", outline_list_view())
write("thumbnail_view.raw", thumbnail_view())
