#!/usr/bin/env python3
"""Draws Tidewell's window icon (a tide wave over a radio dial) and writes FTDX10.ico.

The icon holds PNG images at 16, 32, 48 and 256 pixels, drawn with plain arithmetic and
4x4 supersampling, so no imaging library is needed.
"""
import math
import struct
import sys
import zlib


def shade(x, y, size):
    """Colour of one point (x, y in 0..1) as (r, g, b, a) floats."""
    cx, cy = x - 0.5, y - 0.5
    r = math.hypot(cx, cy)
    if r > 0.48:
        return (0, 0, 0, 0)
    # Dial face: deep blue, lighter toward the top.
    base = (0.10 + 0.10 * (1 - y), 0.22 + 0.12 * (1 - y), 0.45 + 0.15 * (1 - y))
    # Rim.
    if r > 0.43:
        return (0.78, 0.85, 0.94, 1)
    # Two tide waves.
    for amp, mid, thick, col in ((0.07, 0.56, 0.045, (0.55, 0.85, 1.0)),
                                 (0.05, 0.70, 0.035, (0.35, 0.65, 0.95))):
        wave = mid + amp * math.sin((x - 0.05) * 2 * math.pi * 1.5)
        if abs(y - wave) < thick:
            return (*col, 1)
    # A tuning needle from the centre toward the upper right, with a red tip.
    nx, ny = math.cos(math.radians(-50)), math.sin(math.radians(-50))
    along = cx * nx + cy * ny
    across = abs(-cx * ny + cy * nx)
    if 0 < along < 0.36 and across < 0.018:
        return (0.95, 0.3, 0.25, 1) if along > 0.28 else (0.97, 0.97, 0.97, 1)
    if r < 0.045:
        return (0.97, 0.97, 0.97, 1)
    return (*base, 1)


def render(size):
    rows = []
    n = 4
    for py in range(size):
        row = bytearray([0])
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    r, g, b, a = shade((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size, size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            alpha = acc[3] / (n * n)
            if acc[3] > 0:
                rgb = [int(round(255 * c / acc[3])) for c in acc[:3]]
            else:
                rgb = [0, 0, 0]
            row += bytes(rgb + [int(round(255 * alpha))])
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main(path):
    sizes = [16, 32, 48, 256]
    images = [render(s) for s in sizes]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for s, img in zip(sizes, images):
        dim = 0 if s >= 256 else s
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    with open(path, "wb") as f:
        f.write(header + entries + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "FTDX10.ico")
