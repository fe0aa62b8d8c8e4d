#!/usr/bin/env python3
"""Draws the Controls family's images (the project's own artwork) as PNG files at 2x:

  image                   a 40-point picture of four coloured tiles
  RenderingModeSample     a 60-point picture in four colours on a transparent background

The information glyph the screens use is the layer family's "icons8-information-50"; the cart and
profile glyphs are the bar family's tab images "TabBarCartSelected" and "TabBarProfileSelected".

Run from the family's folder: python3 tools/make_images.py (writes Resources/). Only the standard library.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Common", "tools"))
import png  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Resources")

SCALE = 2
SAMPLES = 4  # per axis, for smooth edges


def write_png(path, width, height, pixel):
    png.write(path, width, height, png.supersampled_rows(width, height, pixel, SAMPLES, SCALE))


CLEAR = (0, 0, 0, 0)


def tiles(x, y):
    colours = [(230, 57, 70, 1), (29, 53, 87, 1), (244, 162, 97, 1), (42, 157, 143, 1)]
    return colours[(1 if x >= 20 else 0) + (2 if y >= 20 else 0)]


def sample(x, y):
    if math.hypot(x - 30, y - 30) > 28:
        return CLEAR
    colours = [(220, 40, 40, 1), (30, 90, 220, 1), (250, 200, 20, 1), (120, 40, 160, 1)]
    return colours[(1 if x >= 30 else 0) + (2 if y >= 30 else 0)]


if __name__ == "__main__":
    for name, size, pixel in [("image", 40, tiles), ("RenderingModeSample", 60, sample)]:
        write_png(os.path.join(OUT, f"{name}@2x.png"), size * SCALE, size * SCALE, pixel)
