#!/usr/bin/env python3
"""Draws the converter's icon (a phone showing a play sign on a film strip)
and writes it as a Windows .ico with 16x16 and 32x32 images, 32 bits per pixel."""
import struct
import sys


def draw(size):
    s = size / 32.0
    px = [[(0, 0, 0, 0)] * size for _ in range(size)]

    def inside_round_rect(x, y, x0, y0, x1, y1, r):
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r and x0 <= x <= x1 and y0 <= y <= y1

    for j in range(size):
        for i in range(size):
            x, y = (i + 0.5) / s, (j + 0.5) / s
            if inside_round_rect(x, y, 6, 1, 26, 31, 4):
                colour = (40, 60, 110, 255)            # phone body
                if 8.5 <= x <= 23.5 and 5 <= y <= 24:
                    colour = (235, 240, 250, 255)      # screen
                    if x < 11 or x > 21:               # film strip edges
                        colour = (60, 60, 60, 255)
                        if int(y) % 4 in (1, 2):
                            colour = (235, 240, 250, 255)
                    # play triangle
                    if 13 <= x and abs(y - 14.5) <= (20 - x) * 0.75 and x <= 20:
                        colour = (240, 120, 20, 255)
                if (x - 16) ** 2 + (y - 27.5) ** 2 <= 2.2 ** 2:
                    colour = (200, 210, 230, 255)      # button
                px[j][i] = colour
    return px


def dib(size):
    px = draw(size)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = b''
    for j in reversed(range(size)):
        rows += b''.join(struct.pack('BBBB', b, g, r, a) for (r, g, b, a) in px[j])
    mask_stride = ((size + 31) // 32) * 4
    mask = b''
    for j in reversed(range(size)):
        bits = bytearray(mask_stride)
        for i in range(size):
            if px[j][i][3] == 0:
                bits[i // 8] |= 0x80 >> (i % 8)
        mask += bytes(bits)
    return header + rows + mask


def main(path):
    sizes = [32, 16]
    images = [dib(n) for n in sizes]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, data in zip(sizes, images):
        out += struct.pack('<BBBBHHII', n, n, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, 'wb') as f:
        f.write(out + b''.join(images))


if __name__ == '__main__':
    main(sys.argv[1])
