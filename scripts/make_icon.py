#!/usr/bin/env python3
"""Draws the chat server's icon and writes it as a Windows .ico file.

Usage: scripts/make_icon.py [server/server.ico]

The picture: a dark blue tile holding a small server tower with two lit
status lights and a speech bubble, at 16, 32 and 48 pixels, 32-bit colour
with alpha. Everything is computed here; no image file is read.
"""
import struct
import sys


def inside_round_rect(x, y, x0, y0, x1, y1, r):
    if x < x0 or x > x1 or y < y0 or y > y1:
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def pixel(u, v):
    """Colour (r, g, b, a) at the point (u, v) of the unit square."""
    if not inside_round_rect(u, v, 0.02, 0.02, 0.98, 0.98, 0.16):
        return (0, 0, 0, 0)
    # speech bubble, upper right, with its tail
    if inside_round_rect(u, v, 0.50, 0.10, 0.92, 0.44, 0.08) or (
            0.58 <= u <= 0.70 and 0.44 <= v <= 0.56 and (v - 0.44) <= (0.70 - u)):
        if 0.58 <= u <= 0.84 and any(abs(v - line) < 0.035 for line in (0.21, 0.32)):
            return (40, 70, 140, 255)
        return (250, 250, 245, 255)
    # server tower, lower left
    if inside_round_rect(u, v, 0.12, 0.30, 0.48, 0.90, 0.05):
        for slot in (0.42, 0.58, 0.74):
            if 0.18 <= u <= 0.42 and abs(v - slot) < 0.05:
                if u >= 0.34:
                    return (90, 230, 110, 255) if slot != 0.74 else (240, 190, 60, 255)
                return (60, 66, 80, 255)
        return (200, 205, 215, 255)
    shade = int(110 - 50 * v)
    return (25, 55 + shade // 3, 90 + shade, 255)


def render(size):
    """Supersampled BGRA rows, bottom row first (as an icon stores them)."""
    rows = []
    n = 4
    for y in range(size - 1, -1, -1):
        row = bytearray()
        for x in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(n):
                for sx in range(n):
                    r, g, b, a = pixel((x + (sx + 0.5) / n) / size, (y + (sy + 0.5) / n) / size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            alpha = acc[3] // (n * n)
            if acc[3]:
                r, g, b = (acc[i] // acc[3] for i in range(3))
            else:
                r = g = b = 0
            row += bytes((b, g, r, alpha))
        rows.append(bytes(row))
    return b"".join(rows)


def icon_image(size):
    pixels = render(size)
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)  # all visible: the alpha channel decides
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    return header + pixels + mask


def make_icon(sizes=(16, 32, 48)):
    images = [icon_image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


if __name__ == "__main__":
    path = sys.argv[1] if len(sys.argv) > 1 else "server/server.ico"
    with open(path, "wb") as f:
        f.write(make_icon())
