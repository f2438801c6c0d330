#!/usr/bin/env python3
"""Makes the chat client's carried pictures and sounds from the drawings and
tone recipes in this file (no outside material):

  image14.ico ... image29.ico   32x32 icons, 24-bit colour with a 1-bit mask
  image18.bmp ... image21.bmp   24-bit bitmaps (18 to 20 on magenta)
  sound0.wav ... sound9.wav     PCM WAV files

Usage: make_assets.py <output folder>          the twelve images and ten sounds
       make_assets.py --program-icon <file.ico> the program's icon (32x32 and 16x16)
The output is the same on every run.
"""
import math
import os
import struct
import sys

MAGENTA = (255, 0, 255)

# ---- a small raster canvas -------------------------------------------------


class Canvas:
    def __init__(self, w, h, colour=(0, 0, 0)):
        self.w, self.h = w, h
        self.px = [[colour for _ in range(w)] for _ in range(h)]
        self.mask = [[False] * w for _ in range(h)]  # True: pixel drawn (icons)

    def set(self, x, y, c):
        x, y = int(x), int(y)
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c
            self.mask[y][x] = True

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.set(x, y, c)

    def disc(self, cx, cy, r, c):
        for y in range(self.h):
            for x in range(self.w):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.set(x, y, c)

    def ring(self, cx, cy, r0, r1, c):
        for y in range(self.h):
            for x in range(self.w):
                d = (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2
                if r0 * r0 <= d <= r1 * r1:
                    self.set(x, y, c)

    def polygon(self, pts, c):
        for y in range(self.h):
            for x in range(self.w):
                if inside(pts, x + 0.5, y + 0.5):
                    self.set(x, y, c)

    def line(self, x0, y0, x1, y1, width, c):
        for y in range(self.h):
            for x in range(self.w):
                if seg_dist(x + 0.5, y + 0.5, x0, y0, x1, y1) <= width / 2:
                    self.set(x, y, c)

    def text(self, x, y, s, c, scale=1, shadow=None):
        for ch in s:
            glyph = FONT.get(ch, FONT[" "])
            for gy, row in enumerate(glyph):
                for gx, bit in enumerate(row):
                    if bit == "#":
                        for sy in range(scale):
                            for sx in range(scale):
                                px, py = x + gx * scale + sx, y + gy * scale + sy
                                if shadow:
                                    self.set(px + 1, py + 1, shadow)
                                self.set(px, py, c)
            x += (len(glyph[0]) + 1) * scale


def inside(pts, x, y):
    result = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            result = not result
        j = i
    return result


def seg_dist(px, py, x0, y0, x1, y1):
    dx, dy = x1 - x0, y1 - y0
    t = 0 if dx == dy == 0 else max(0, min(1, ((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (x0 + t * dx), py - (y0 + t * dy))


# 5x7 letters for the drawn words.
FONT = {
    " ": ["....."] * 7,
    ":": [".....", "..#..", "..#..", ".....", "..#..", "..#..", "....."],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "I": [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "a": [".....", ".....", ".###.", "....#", ".####", "#...#", ".####"],
    "c": [".....", ".....", ".###.", "#....", "#....", "#...#", ".###."],
    "e": [".....", ".....", ".###.", "#...#", "#####", "#....", ".###."],
    "f": ["..##.", ".#..#", ".#...", "###..", ".#...", ".#...", ".#..."],
    "h": ["#....", "#....", "#.##.", "##..#", "#...#", "#...#", "#...#"],
    "i": ["..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."],
    "l": [".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "n": [".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"],
    "o": [".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."],
    "r": [".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."],
    "t": [".#...", ".#...", "###..", ".#...", ".#...", ".#..#", "..##."],
    "u": [".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"],
}

# ---- file formats -----------------------------------------------------------


def rows_bgr(c):
    """24-bit DIB rows, bottom-up, each padded to 4 bytes."""
    out = bytearray()
    for y in range(c.h - 1, -1, -1):
        row = bytearray()
        for (r, g, b) in c.px[y]:
            row += bytes((b, g, r))
        row += b"\0" * ((4 - len(row) % 4) % 4)
        out += row
    return bytes(out)


def mask_rows(c):
    """1-bit AND mask, bottom-up: 1 where the icon is transparent."""
    out = bytearray()
    stride = ((c.w + 31) // 32) * 4
    for y in range(c.h - 1, -1, -1):
        row = bytearray(stride)
        for x in range(c.w):
            if not c.mask[y][x]:
                row[x // 8] |= 0x80 >> (x % 8)
        out += row
    return bytes(out)


def bmp_file(c):
    pixels = rows_bgr(c)
    info = struct.pack("<IiiHHIIiiII", 40, c.w, c.h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return head + info + pixels


def icon_image(c):
    for y in range(c.h):  # transparent pixels are black in the colour part
        for x in range(c.w):
            if not c.mask[y][x]:
                c.px[y][x] = (0, 0, 0)
    xor, and_ = rows_bgr(c), mask_rows(c)
    info = struct.pack("<IiiHHIIiiII", 40, c.w, c.h * 2, 1, 24, 0, len(xor) + len(and_), 0, 0, 0, 0)
    return info + xor + and_


def ico_file(canvases):
    images = [icon_image(c) for c in canvases]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for c, data in zip(canvases, images):
        out += struct.pack("<BBBBHHII", c.w % 256, c.h % 256, 0, 0, 1, 24, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


def wav_file(channels, rate, bits, frames, sample):
    """sample(t, channel) -> -1..1; PCM little-endian."""
    data = bytearray()
    for n in range(frames):
        t = n / rate
        for ch in range(channels):
            v = max(-1.0, min(1.0, sample(t, ch)))
            if bits == 8:
                data.append(int(round(128 + v * 120)))
            else:
                data += struct.pack("<h", int(round(v * 30000)))
    block = channels * bits // 8
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * block, block, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + bytes(data)
    if len(data) % 2:
        body += b"\0"
    return b"RIFF" + struct.pack("<I", len(body)) + body


# ---- the pictures -----------------------------------------------------------


def icon(number):
    c = Canvas(32, 32)
    if number == 14:  # send: an envelope with an arrow
        c.rect(3, 8, 27, 25, (250, 250, 235))
        c.line(3, 8, 15, 18, 2, (120, 120, 160))
        c.line(27, 8, 15, 18, 2, (120, 120, 160))
        c.polygon([(18, 17), (30, 23), (18, 29)], (40, 170, 40))
    elif number == 15:  # nobody online: a grey head with a red bar
        c.disc(16, 11, 6, (150, 150, 150))
        c.disc(16, 27, 10, (150, 150, 150))
        c.line(5, 27, 27, 5, 4, (220, 30, 30))
    elif number == 16:  # change: two turning arrows
        c.ring(16, 16, 8, 12, (40, 120, 230))
        for y in range(14, 18):  # gaps where the arrow heads sit
            c.mask[y] = [False] * 32
        c.polygon([(21, 13), (31, 13), (26, 19)], (40, 120, 230))
        c.polygon([(1, 19), (11, 19), (6, 13)], (40, 120, 230))
    elif number == 17:  # ok and user: a person with a green tick
        c.disc(13, 10, 6, (240, 190, 140))
        c.disc(13, 27, 10, (60, 90, 200))
        c.line(17, 22, 22, 27, 3, (30, 200, 60))
        c.line(22, 27, 30, 15, 3, (30, 200, 60))
    elif number == 22:  # play: a triangle in a disc
        c.disc(16, 16, 14, (30, 150, 60))
        c.polygon([(12, 8), (24, 16), (12, 24)], (255, 255, 255))
    elif number == 27:  # open: a folder
        c.rect(3, 8, 14, 12, (220, 170, 40))
        c.rect(3, 11, 29, 26, (240, 200, 70))
        c.polygon([(7, 15), (31, 15), (27, 26), (3, 26)], (250, 220, 110))
    elif number == 28:  # delete: a bin with a red cross
        c.rect(8, 9, 24, 29, (170, 170, 180))
        c.rect(6, 6, 26, 9, (120, 120, 130))
        c.line(10, 13, 22, 26, 3, (220, 30, 30))
        c.line(22, 13, 10, 26, 3, (220, 30, 30))
    elif number == 29:  # forgot: a key and a question mark
        c.ring(10, 16, 3, 7, (230, 190, 40))
        c.rect(16, 14, 28, 18, (230, 190, 40))
        c.rect(24, 18, 27, 22, (230, 190, 40))
        c.disc(26, 6, 4, (255, 255, 255))
        c.disc(26, 6, 2, (40, 120, 230))
    return c


def program_icon(size):
    c = Canvas(size, size)
    k = size / 32
    c.disc(16 * k, 14 * k, 13 * k, (30, 90, 220))
    c.polygon([(8 * k, 22 * k), (6 * k, 31 * k), (16 * k, 25 * k)], (30, 90, 220))
    c.disc(11 * k, 14 * k, 2.2 * k, (255, 255, 255))
    c.disc(16 * k, 14 * k, 2.2 * k, (255, 255, 255))
    c.disc(21 * k, 14 * k, 2.2 * k, (255, 255, 255))
    return c


def message_caption():  # image 18: "Ihre Nachricht:" on magenta
    c = Canvas(115, 24, MAGENTA)
    c.text(3, 5, "Ihre Nachricht:", (255, 255, 255), scale=1, shadow=(0, 80, 200))
    c.rect(3, 15, 100, 17, (80, 160, 255))
    return c


def history_caption():  # image 19: "Verlauf" downwards on magenta
    c = Canvas(41, 231, MAGENTA)
    y = 20
    for ch in "Verlauf":
        c.text(13, y, ch, (255, 255, 255), scale=3, shadow=(0, 80, 200))
        y += 28
    return c


def logo():  # image 20: speech bubble with the product mark on magenta
    c = Canvas(155, 96, MAGENTA)
    c.disc(77, 42, 38, (20, 60, 180))
    c.disc(77, 42, 34, (40, 110, 240))
    c.polygon([(50, 66), (38, 92), (70, 74)], (40, 110, 240))
    c.text(44, 32, "KP2", (255, 255, 255), scale=4, shadow=(0, 0, 60))
    return c


def about_logo():  # image 21: the product mark on a blue gradient
    c = Canvas(173, 114)
    for y in range(114):
        for x in range(173):
            c.px[y][x] = (0, 40 + y, 120 + y)
    c.disc(86, 50, 36, (250, 250, 250))
    c.polygon([(60, 72), (48, 104), (82, 82)], (250, 250, 250))
    c.text(54, 38, "KP2", (20, 60, 180), scale=4)
    c.text(44, 96, "Parlin 2", (255, 255, 255), scale=2)
    return c


# ---- the sounds -------------------------------------------------------------


def env(t, d, attack=0.01, release=0.05):
    a = min(1.0, t / attack) if attack > 0 else 1.0
    r = min(1.0, max(0.0, (d - t) / release)) if release > 0 else 1.0
    return a * r


def tone(freqs, d, shape="sine"):
    """Plays the frequencies one after another over d seconds."""
    def s(t, ch):
        part = min(len(freqs) - 1, int(t / d * len(freqs)))
        f = freqs[part] * (1.003 if ch else 1.0)
        ph = (t * f) % 1.0
        v = math.sin(2 * math.pi * ph) if shape == "sine" else (1.0 if ph < 0.5 else -1.0) * 0.6
        return 0.7 * v * env(t, d)
    return s


def sweep(f0, f1, d, wobble=0.0):
    def s(t, ch):
        f = f0 + (f1 - f0) * t / d
        ph = 2 * math.pi * (f0 * t + (f1 - f0) * t * t / (2 * d))
        return 0.6 * math.sin(ph + wobble * math.sin(2 * math.pi * 6 * t)) * env(t, d)
    return s


SOUNDS = {
    0: tone([880, 1320], 0.45),
    1: tone([523, 659, 784, 1047], 1.35),
    2: tone([660, 440], 0.20, "square"),
    3: tone([700, 1050], 0.29),
    4: tone([500], 0.05),
    5: sweep(300, 1400, 0.78, 2.0),
    6: tone([392, 494, 587, 784, 988, 1175], 2.69),
    7: sweep(900, 120, 4.75, 3.0),
    8: tone([330, 440, 550, 660, 550, 660, 880], 4.27, "square"),
    9: sweep(1200, 400, 1.78, 1.0),
}

# number: (channels, rate, bits, milliseconds); must match the client's table.
SOUND_FORMATS = {
    0: (1, 22050, 8, 450), 1: (2, 22050, 16, 1350), 2: (1, 11025, 8, 200),
    3: (1, 8000, 8, 290), 4: (1, 22050, 16, 50), 5: (1, 44100, 16, 780),
    6: (1, 44100, 16, 2690), 7: (1, 32000, 16, 4750), 8: (1, 44100, 16, 4270),
    9: (1, 88200, 16, 1780),
}


def write(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def main(argv):
    if len(argv) == 3 and argv[1] == "--program-icon":
        write(argv[2], ico_file([program_icon(32), program_icon(16)]))
        return 0
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    for n in (14, 15, 16, 17, 22, 27, 28, 29):
        write(os.path.join(out, "image%d.ico" % n), ico_file([icon(n)]))
    for n, make in ((18, message_caption), (19, history_caption), (20, logo), (21, about_logo)):
        write(os.path.join(out, "image%d.bmp" % n), bmp_file(make()))
    for n, (channels, rate, bits, ms) in SOUND_FORMATS.items():
        frames = rate * ms // 1000
        write(os.path.join(out, "sound%d.wav" % n), wav_file(channels, rate, bits, frames, SOUNDS[n]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
