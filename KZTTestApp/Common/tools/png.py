"""Writes PNG files for the families' image tools (standard library only): the signature, the header,
one deflated data chunk of the rows as given, and the end; and the rows of a picture drawn as a
function, sampled several times a pixel."""
import struct
import zlib

RGB, RGBA = 2, 6  # colour types


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write(path, width, height, rows, colour_type=RGBA):
    """`rows` are the scanlines, each a filter byte (0) then its pixels, 8 bits a sample."""
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def supersampled_rows(width, height, pixel, samples=2, scale=1):
    """The RGBA rows of a picture whose `pixel(x, y)` gives the (r, g, b, alpha from 0 to 1) colour at a
    point, in units of `scale` pixels: each pixel the mean of samples x samples points spread evenly
    over it, its colour weighted by the points' alphas."""
    offsets = [(s + 0.5) / samples for s in range(samples)]
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for oy in offsets:
                for ox in offsets:
                    r, g, b, a = pixel((x + ox) / scale, (y + oy) / scale)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            alpha = acc[3] / (samples * samples)
            if alpha > 0:
                rows += bytes(int(round(acc[i] / acc[3])) for i in range(3)) + bytes([int(round(alpha * 255))])
            else:
                rows += b"\0\0\0\0"
    return rows
