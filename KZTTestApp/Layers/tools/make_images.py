#!/usr/bin/env python3
"""Draws the layer and layout screens' two pictures (authored by the project) as PNG files:

  velmora.png, @2x, @3x        120 x 80 points: a landscape (sky, sun, two hills, a lake), opaque; the
                              one picture every family loads by this name, drawn at each scale
  icons8-information-50.png   50 x 50: a blue disc with a white "i", on a transparent background

Run from this folder: python3 tools/make_images.py (writes ../Resources/). Only the standard library.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Common", "tools"))
import png  # noqa: E402


def write_png(path, width, height, pixel, scale=1):
    """A picture of width x height points at `scale` pixels a point, each pixel sampled at its centre."""
    rows = bytearray()
    for y in range(height * scale):
        rows.append(0)
        for x in range(width * scale):
            rows.extend(pixel((x + 0.5) / scale, (y + 0.5) / scale))
    png.write(path, width * scale, height * scale, rows)


def coverage(distance):
    """Antialiased coverage of an edge at a signed distance (negative inside)."""
    return max(0.0, min(1.0, 0.5 - distance))


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(len(a)))


def velmora(x, y):
    sky = mix((90, 160, 230), (200, 230, 250), y / 50)
    color = sky
    sun = math.hypot(x - 90, y - 20) - 10
    color = mix(color, (255, 210, 60), coverage(sun))
    far = y - (48 - 14 * math.sin(x / 120 * math.pi))
    color = mix(color, (70, 130, 80), coverage(-far))
    near = y - (58 - 10 * math.cos((x - 30) / 60 * math.pi))
    color = mix(color, (40, 100, 50), coverage(-near))
    lake = y - 66
    color = mix(color, (60, 110, 180), coverage(-lake))
    return color + (255,)


def information(x, y):
    disc = math.hypot(x - 25, y - 25) - 23
    alpha = coverage(disc)
    dot = math.hypot(x - 25, y - 14) - 3.5
    stem = max(abs(x - 25) - 3, abs(y - 29) - 10)
    white = max(coverage(dot), coverage(stem))
    color = mix((30, 110, 220), (255, 255, 255), white)
    return color + (round(255 * alpha),)


if __name__ == "__main__":
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Resources")
    for scale, suffix in ((1, ""), (2, "@2x"), (3, "@3x")):
        write_png(os.path.join(out, f"velmora{suffix}.png"), 120, 80, velmora, scale)
    write_png(os.path.join(out, "icons8-information-50.png"), 50, 50, information)
