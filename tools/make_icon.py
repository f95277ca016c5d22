#!/usr/bin/env python3
"""Writes plugin/orvik_icon.xpm: the plug-in's 32 x 32 icon, a green puzzle
piece on a transparent ground, in 110 colours (one transparent, 109 shades
from #87DE31 to #4E9A06), two characters per pixel."""
import math
import sys

SIZE = 32
SHADES = 109
LIGHT = (0x87, 0xDE, 0x31)
DARK = (0x4E, 0x9A, 0x06)


def inside(x, y):
    # Body square with a knob on the top and right, a socket on the left.
    cx, cy = x + 0.5, y + 0.5
    body = 6 <= cx <= 25 and 9 <= cy <= 28
    knob_top = (cx - 15.5) ** 2 + (cy - 7.5) ** 2 <= 4.2 ** 2
    knob_right = (cx - 27.0) ** 2 + (cy - 18.5) ** 2 <= 4.2 ** 2
    socket_left = (cx - 6.0) ** 2 + (cy - 18.5) ** 2 <= 3.6 ** 2
    return (body or knob_top or knob_right) and not socket_left


def shade(x, y):
    # Light from the top left, darker towards the bottom right.
    t = (x + y) / (2.0 * (SIZE - 1))
    return min(SHADES - 1, max(0, int(round(t * (SHADES - 1)))))


def code(i):
    chars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
    return chars[i // len(chars)] + chars[i % len(chars)]


def greens():
    # Rounding each channel of a straight blend repeats colours: no channel
    # has 108 steps between the ends. Instead walk from LIGHT to DARK one
    # unit of one channel at a time, always moving the channel furthest
    # behind the straight line, so every point of the walk is new and stays
    # within one unit of the line; then take SHADES points evenly along it.
    total = [l - d for l, d in zip(LIGHT, DARK)]
    steps = sum(total)
    colour = list(LIGHT)
    done = [0, 0, 0]
    walk = [tuple(colour)]
    for k in range(1, steps + 1):
        behind = [k * t / steps - n if n < t else -1.0 for t, n in zip(total, done)]
        c = behind.index(max(behind))
        done[c] += 1
        colour[c] -= 1
        walk.append(tuple(colour))
    # More walk points than shades, so the rounded positions never repeat.
    return [walk[int(math.floor(i * steps / (SHADES - 1) + 0.5))] for i in range(SHADES)]


def main(path):
    colours = greens()
    assert len(set(colours)) == SHADES and colours[0] == LIGHT and colours[-1] == DARK
    lines = ['"%d %d %d 2",' % (SIZE, SIZE, SHADES + 1), '"   c None",']
    for i, (r, g, b) in enumerate(colours):
        lines.append('"%s c #%02X%02X%02X",' % (code(i), r, g, b))
    for y in range(SIZE):
        row = "".join(code(shade(x, y)) if inside(x, y) else "  " for x in range(SIZE))
        lines.append('"%s"%s' % (row, "," if y < SIZE - 1 else ""))
    with open(path, "w") as out:
        out.write("/* XPM */\n/* Made by tools/make_icon.py. */\n")
        out.write("static const char* const orvik_icon_xpm[] = {\n")
        out.write("\n".join(lines))
        out.write("\n};\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "plugin/orvik_icon.xpm")
