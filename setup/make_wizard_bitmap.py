#!/usr/bin/env python3
"""Draws the setup wizard's picture: a film strip flowing into a mobile phone
that plays it, on a blue gradient. Writes a 134x120 uncompressed 24-bit BMP."""
import struct
import sys

W, H = 134, 120


def lerp(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def draw():
    img = [[(0, 0, 0)] * W for _ in range(H)]
    top, bottom = (18, 38, 92), (20, 140, 160)
    for y in range(H):
        c = lerp(top, bottom, y / (H - 1))
        for x in range(W):
            img[y][x] = c

    def rect(x0, y0, x1, y1, color):
        for y in range(max(0, y0), min(H, y1)):
            for x in range(max(0, x0), min(W, x1)):
                img[y][x] = color

    def round_rect(x0, y0, x1, y1, r, color):
        for y in range(y0, y1):
            for x in range(x0, x1):
                cx = min(max(x, x0 + r), x1 - 1 - r)
                cy = min(max(y, y0 + r), y1 - 1 - r)
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    img[y][x] = color

    # Film strip running diagonally from the upper left towards the phone.
    strip, hole = (30, 30, 36), (210, 220, 230)
    for i in range(5):
        x0, y0 = 4 + i * 11, 14 + i * 9
        rect(x0, y0, x0 + 22, y0 + 18, strip)
        rect(x0 + 3, y0 + 2, x0 + 6, y0 + 4, hole)
        rect(x0 + 16, y0 + 2, x0 + 19, y0 + 4, hole)
        rect(x0 + 3, y0 + 14, x0 + 6, y0 + 16, hole)
        rect(x0 + 16, y0 + 14, x0 + 19, y0 + 16, hole)
        rect(x0 + 5, y0 + 5, x0 + 17, y0 + 13, lerp((240, 170, 60), (250, 110, 70), i / 4))

    # The phone: body, screen, earpiece and keypad.
    round_rect(70, 18, 118, 108, 7, (225, 228, 235))
    round_rect(73, 21, 115, 105, 5, (60, 66, 80))
    rect(78, 32, 110, 66, (170, 220, 250))
    rect(88, 25, 100, 27, (140, 146, 160))
    for row in range(3):
        for col in range(3):
            kx, ky = 80 + col * 10, 72 + row * 10
            round_rect(kx, ky, kx + 8, ky + 7, 2, (200, 204, 214))

    # Play symbol on the screen.
    for y in range(38, 61):
        half = (11 - abs(y - 49)) if abs(y - 49) <= 11 else -1
        for x in range(88, 88 + half + 1):
            img[y][x] = (255, 255, 255)
    return img


def write_bmp(path, img):
    row = (W * 3 + 3) & ~3
    size = 54 + row * H
    data = bytearray()
    data += b"BM" + struct.pack("<IHHI", size, 0, 0, 54)
    data += struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, row * H, 2835, 2835, 0, 0)
    for y in range(H - 1, -1, -1):  # bottom-up rows
        line = bytearray()
        for r, g, b in img[y]:
            line += bytes((b, g, r))
        line += b"\0" * (row - len(line))
        data += line
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    write_bmp(sys.argv[1] if len(sys.argv) > 1 else "wizard.bmp", draw())
