#!/usr/bin/env python3
"""Draws the bar screens' images (authored by the project) into KZTTestApp/Bars/Resources.

Plain Python (the standard library; Common/tools/png.py writes the files): each image is a function from a point (in pixels) to an RGBA
colour, sampled 2 x 2 per pixel. Run it again after changing a drawing; the PNGs are committed.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Common", "tools"))
import png  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Resources")


def write_png(path, width, height, pixel):
    png.write(path, width, height, png.supersampled_rows(width, height, pixel))


CLEAR = (0, 0, 0, 0.0)


def rgb(hexcode, alpha=1.0):
    return (int(hexcode[0:2], 16), int(hexcode[2:4], 16), int(hexcode[4:6], 16), alpha)


# Shapes on a 30 x 30 box (points); the icon functions scale the pixel to that box.
def in_circle(px, py, cx, cy, r):
    return (px - cx) ** 2 + (py - cy) ** 2 <= r * r


def in_ring(px, py, cx, cy, r, w):
    d = math.hypot(px - cx, py - cy)
    return r - w <= d <= r


def in_rect(px, py, x, y, w, h):
    return x <= px <= x + w and y <= py <= y + h


def in_polygon(px, py, pts):
    inside = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def offers(px, py):  # a price tag with its hole
    if in_circle(px, py, 10, 10, 2.2):
        return None
    return in_polygon(px, py, [(4, 4), (16, 4), (27, 15), (16, 27), (4, 16)])


def shop(px, py):  # a bag with a handle
    return in_rect(px, py, 5, 11, 20, 15) or (in_ring(px, py, 15, 11, 6, 2) and py <= 11)


def cart(px, py):  # a cart with two wheels
    basket = in_polygon(px, py, [(6, 8), (27, 8), (24, 19), (9, 19)])
    handle = in_rect(px, py, 2, 5, 6, 2)
    return basket or handle or in_circle(px, py, 11, 24, 2.5) or in_circle(px, py, 22, 24, 2.5)


def search(px, py):  # a magnifying glass
    return in_ring(px, py, 12, 12, 8, 3) or (abs((px - py)) <= 2.2 and 17 <= px <= 27 and 17 <= py <= 27)


def profile(px, py):  # a head and shoulders
    return in_circle(px, py, 15, 10, 6) or (in_circle(px, py, 15, 30, 12) and py <= 27)


def icon(shape, fill, accent):
    def pixel(x, y):
        px, py = x / 3, y / 3  # @3x
        hit = shape(px, py)
        if hit is None or not hit:
            return CLEAR
        # The accent colour on the lower right half, so the image has colours of its own.
        return accent if px + py > 33 else fill
    return pixel


def this_is_an_image(x, y):  # 60 x 30 points at @2x: a sunset with a sun and stripes of sea
    px, py = x / 2, y / 2
    if in_circle(px, py, 42, 14, 7):
        return rgb("FFD23F")
    if py > 18:
        band = int((py - 18) / 2.4) % 2
        return rgb("1B6CA8") if band == 0 else rgb("2A8BC9")
    t = py / 18
    return (int(255 * (1 - t) + 240 * t), int(120 * (1 - t) + 80 * t), int(80 * (1 - t) + 140 * t), 1.0)


def bar_button_background(x, y):  # 30 x 30 points at @2x: a rounded pale yellow tile with a border
    px, py = x / 2, y / 2
    r = 6
    cx = min(max(px, r), 30 - r)
    cy = min(max(py, r), 30 - r)
    d = math.hypot(px - cx, py - cy)
    if d > r:
        return CLEAR
    if d > r - 1.2 or px < 1.2 or px > 28.8 or py < 1.2 or py > 28.8:
        return rgb("C9A227")
    return rgb("FFF3B0")


def main():
    os.makedirs(OUT, exist_ok=True)
    tabs = {
        "Offers": (offers, "F28C28", "C2185B"),
        "Shop": (shop, "1E88E5", "00ACC1"),
        "Cart": (cart, "43A047", "FDD835"),
        "Search": (search, "8E24AA", "F06292"),
        "Profile": (profile, "E53935", "6D4C41"),
    }
    for name, (shape, fill, accent) in tabs.items():
        write_png(os.path.join(OUT, f"TabBar{name}Selected@3x.png"), 90, 90, icon(shape, rgb(fill), rgb(accent)))
        write_png(os.path.join(OUT, f"TabBar{name}Unselected@3x.png"), 90, 90, icon(shape, rgb("9E9E9E"), rgb("616161")))
    write_png(os.path.join(OUT, "ThisIsAnImage@2x.png"), 120, 60, this_is_an_image)
    write_png(os.path.join(OUT, "barButtonItem_background@2x.png"), 60, 60, bar_button_background)


if __name__ == "__main__":
    main()
