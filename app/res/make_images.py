#!/usr/bin/env python3
"""Draws the lamp images and the application icon. Run from this folder; needs only Python."""
import struct
import zlib


def png(path, width, height, pixel):
    rows = b""
    for y in range(height):
        rows += b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as out:
        out.write(data)
    return data


def lamp(path, disc, ground):
    # A filled disc on its ground, without smoothing, as a 16-colour bitmap has it.
    def pixel(x, y):
        inside = (x - 23.5) ** 2 + (y - 23.5) ** 2 <= 20.5 ** 2
        return (*(disc if inside else ground), 255)
    png(path, 48, 48, pixel)


lamp("lamp_red.png", (255, 0, 0), (227, 227, 227))
lamp("lamp_green.png", (0, 255, 0), (239, 239, 239))
lamp("lamp_yellow.png", (255, 255, 0), (239, 239, 239))

# The icon: a barcode on a white card with a blue arrow into a chip below it.
BARS = [1, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0, 1]


def icon_pixel(size):
    def pixel(x, y):
        u, v = (x + 0.5) / size, (y + 0.5) / size
        margin = 0.06
        if not (margin <= u <= 1 - margin and margin <= v <= 1 - margin):
            return (0, 0, 0, 0)
        if v > 0.70:  # the chip
            if 0.2 <= u <= 0.8 and v < 0.9:
                return (30, 90, 200, 255)
            return (255, 255, 255, 255)
        if 0.14 <= u <= 0.86 and 0.14 <= v <= 0.62:
            bar = int((u - 0.14) / 0.72 * len(BARS))
            return (20, 20, 20, 255) if BARS[min(bar, len(BARS) - 1)] else (255, 255, 255, 255)
        return (255, 255, 255, 255)
    return pixel


images = []
for size in (16, 24, 32, 48, 256):
    images.append((size, png(f"icon_{size}.png", size, size, icon_pixel(size))))

# A Windows icon file holding the PNG images.
header = struct.pack("<HHH", 0, 1, len(images))
offset = 6 + 16 * len(images)
entries = b""
blobs = b""
for size, data in images:
    entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset + len(blobs))
    blobs += data
with open("quorvane.ico", "wb") as out:
    out.write(header + entries + blobs)
