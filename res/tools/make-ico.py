#!/usr/bin/env python3
"""Packs PNG images into one Windows .ico file, each image stored as its PNG.

Usage: make-ico.py OUTPUT.ico IMAGE.png...

Every image must be a square PNG of 8-bit RGBA (32-bit colour), at most 256 pixels; the entries
are written in the order given, so give the smallest first.
"""
import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
RGBA = 6


def png_size(data, name):
    # The IHDR chunk always comes first: width, height, bit depth and colour type.
    if data[:8] != PNG_SIGNATURE or data[12:16] != b"IHDR":
        sys.exit(f"{name}: not a PNG image")
    width, height, depth, colour = struct.unpack(">IIBB", data[16:26])
    if width != height or not 0 < width <= 256 or depth != 8 or colour != RGBA:
        sys.exit(f"{name}: need a square 8-bit RGBA image of at most 256 pixels")
    return width


def main(output, names):
    images = []
    for name in names:
        with open(name, "rb") as f:
            data = f.read()
        images.append((png_size(data, name), data))
    header = struct.pack("<HHH", 0, 1, len(images))  # reserved, type 1 (icon), count
    offset = len(header) + 16 * len(images)
    entries = b""
    for size, data in images:
        side = size % 256  # 0 stands for 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(output, "wb") as f:
        f.write(header + entries + b"".join(data for _, data in images))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2:])
