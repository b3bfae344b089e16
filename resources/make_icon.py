#!/usr/bin/env python3
"""Draws the program icon (a parcel with a blue arrow into it) and writes it as a Windows
.ico with two 16-colour images, 32x32 and 16x16. The drawing below is the icon's source."""
import struct
import sys

# The 16-colour palette of the icon (the classic VGA colours), as (r, g, b).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, DARK_YELLOW, BLUE, YELLOW, WHITE, GREY, DARK_BLUE = 0, 3, 12, 11, 15, 8, 4
CLEAR = None


def draw(size):
    """Returns size rows of size palette indices (None for transparent), top row first."""
    s = size / 32.0
    px = [[CLEAR] * size for _ in range(size)]

    def rect(x0, y0, x1, y1, colour):
        for y in range(int(y0 * s), max(int(y0 * s) + 1, int(y1 * s))):
            for x in range(int(x0 * s), max(int(x0 * s) + 1, int(x1 * s))):
                if 0 <= x < size and 0 <= y < size:
                    px[y][x] = colour

    # The parcel: body, lid and a tape band, with a dark outline.
    rect(3, 13, 29, 31, BLACK)
    rect(4, 14, 28, 30, DARK_YELLOW)
    rect(2, 10, 30, 14, BLACK)
    rect(3, 11, 29, 13, YELLOW)
    rect(14, 11, 18, 30, GREY)
    # The arrow, pointing down into the parcel.
    rect(13, 1, 19, 9, DARK_BLUE)
    rect(14, 1, 18, 9, BLUE)
    for i in range(6):
        rect(10 + i, 8 + i, 22 - i, 9 + i, BLUE if i < 5 else DARK_BLUE)
    return px


def image(size):
    rows = draw(size)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b''.join(struct.pack('BBBB', b, g, r, 0) for (r, g, b) in PALETTE)
    xor_stride = ((size * 4 + 31) // 32) * 4
    and_stride = ((size + 31) // 32) * 4
    xor, mask = b'', b''
    for row in reversed(rows):  # bitmaps are stored bottom-up
        bits = bytearray(xor_stride)
        andbits = bytearray(and_stride)
        for x, colour in enumerate(row):
            index = 0 if colour is None else colour
            bits[x // 2] |= index << (4 if x % 2 == 0 else 0)
            if colour is None:
                andbits[x // 8] |= 0x80 >> (x % 8)
        xor += bytes(bits)
        mask += bytes(andbits)
    return header + palette + xor + mask


def main(out):
    images = [(32, image(32)), (16, image(16))]
    data = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, blob in images:
        data += struct.pack('<BBBBHHII', size, size, 16, 0, 1, 4, len(blob), offset)
        offset += len(blob)
    data += b''.join(blob for _, blob in images)
    with open(out, 'wb') as f:
        f.write(data)


if __name__ == '__main__':
    main(sys.argv[1])
