"""Writes PNG files for the families' image tools (standard library only): the signature, the header,
one deflated data chunk of the rows as given, and the end."""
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
