#!/usr/bin/python3
"""Writes the image background grid's picture, GridBackground.png: a night-blue to teal gradient
crossed by faint orbits around a few glowing nuclei, 390 x 844 pixels (one point a pixel; the scene
fills the collection view with it, aspect fill). Authored by the project; Common/tools/png.py writes the file.

    make_grid_background.py ../Resources/GridBackground.png
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Common", "tools"))
import png  # noqa: E402

WIDTH, HEIGHT = 390, 844
NUCLEI = [(70, 130, 1.0), (320, 300, 0.8), (120, 560, 0.9), (300, 760, 0.7)]


def pixel(x, y):
    t = y / (HEIGHT - 1)
    s = x / (WIDTH - 1)
    r = 18 + 20 * t + 10 * s
    g = 32 + 90 * t + 20 * s
    b = 78 + 60 * t - 20 * s
    for cx, cy, strength in NUCLEI:
        dx, dy = x - cx, y - cy
        d = math.hypot(dx, dy)
        glow = strength * math.exp(-d / 26.0)
        r, g, b = r + 200 * glow, g + 210 * glow, b + 160 * glow
        for turn in (0.0, math.pi / 3, 2 * math.pi / 3):
            ux = dx * math.cos(turn) + dy * math.sin(turn)
            uy = -dx * math.sin(turn) + dy * math.cos(turn)
            e = math.hypot(ux / 95.0, uy / 34.0)
            ring = math.exp(-((e - 1.0) * 30.0) ** 2) * strength
            r, g, b = r + 70 * ring, g + 110 * ring, b + 120 * ring
    return bytes(max(0, min(255, int(v))) for v in (r, g, b))


def main(path):
    rows = b"".join(b"\x00" + b"".join(pixel(x, y) for x in range(WIDTH)) for y in range(HEIGHT))
    png.write(path, WIDTH, HEIGHT, rows, png.RGB)


if __name__ == "__main__":
    main(sys.argv[1])
