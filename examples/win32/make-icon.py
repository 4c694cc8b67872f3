#!/usr/bin/env python3
"""Draws the example's icon, a day page with two appointments, at 16, 32 and 48 pixels and
writes it as kirva-dayview.ico (32-bit pictures with an alpha channel, each with its mask).
The .ico is kept in the repository; run this after changing the drawing."""
import struct
import sys


def draw(n):
    """The picture as rows of (r, g, b, a), top row first."""
    px = [[(0, 0, 0, 0)] * n for _ in range(n)]
    m = max(1, n // 16)          # one unit of the 16-pixel design
    left, top, right, bottom = m, 2 * m, n - m, n - m

    def fill(x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(n, y1)):
            for x in range(max(0, x0), min(n, x1)):
                px[y][x] = c

    edge, paper, band = (40, 60, 90, 255), (255, 255, 255, 255), (38, 84, 164, 255)
    fill(left, top, right, bottom, edge)                    # the page's outline
    fill(left + m, top + m, right - m, bottom - m, paper)
    fill(left + m, top + m, right - m, top + 4 * m, band)  # its header band
    fill(left + 3 * m, top - m, left + 4 * m, top + 2 * m, edge)
    fill(right - 4 * m, top - m, right - 3 * m, top + 2 * m, edge)
    grid = (200, 208, 220, 255)                            # hour lines
    for y in range(top + 6 * m, bottom - m, 2 * m):
        fill(left + m, y, right - m, y + max(1, m // 2 if n >= 32 else 1), grid)
    fill(left + 3 * m, top + 6 * m, left + 8 * m, top + 10 * m, (252, 208, 60, 255))
    fill(left + 8 * m, top + 8 * m, right - 2 * m, bottom - 2 * m, (120, 190, 120, 255))
    return px


def entry(n):
    rows = draw(n)
    header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    stride = ((n + 31) // 32) * 4
    mask = b""
    for row in reversed(rows):
        bits = bytearray(stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    return header + xor + mask


def main(out):
    sizes = (16, 32, 48)
    images = [entry(n) for n in sizes]
    data = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for n, img in zip(sizes, images):
        data += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    with open(out, "wb") as f:
        f.write(data + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "kirva-dayview.ico")
