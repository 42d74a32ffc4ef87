"""Writes the crafted files of this folder, which the program's, the
reader's and the Dask job's tests share:

scans.jpg  a 64x64 gray progressive JPEG of 127 valid scans (the DC scan,
           then a first and a refining scan of each AC coefficient alone),
           all of its blocks flat: cheap to read here, yet the shape of a
           file whose scans multiply the decoding work of a large image.

Usage: python3 testdata/crafted/make_crafted.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def segment(marker, payload):
    return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload


def progressive_gray_jpeg(size, scans):
    """A size x size gray progressive JPEG whose scans (ss, se, ah, al) all
    code flat blocks: one Huffman code of one bit (symbol 0) serves every
    DC difference and every end of block, so each scan holds one 0 bit per
    block."""
    blocks = (size // 8) ** 2
    data = bytes(blocks // 8) + (b"\x7f" if blocks % 8 else b"")
    one_code = bytes([1] + [0] * 15 + [0])  # one code of length 1, symbol 0
    out = b"\xff\xd8"
    out += segment(0xDB, b"\x00" + bytes([1] * 64))
    out += segment(0xC2, struct.pack(">BHHBBBB", 8, size, size, 1, 1, 0x11, 0))
    out += segment(0xC4, b"\x00" + one_code + b"\x10" + one_code)
    for ss, se, ah, al in scans:
        out += segment(0xDA, struct.pack(">BBBBBB", 1, 1, 0x00, ss, se, ah << 4 | al))
        out += data
    return out + b"\xff\xd9"


def main():
    scans = [(0, 0, 0, 0)]
    for k in range(1, 64):
        scans += [(k, k, 0, 1), (k, k, 1, 0)]
    with open(os.path.join(HERE, "scans.jpg"), "wb") as f:
        f.write(progressive_gray_jpeg(64, scans))


if __name__ == "__main__":
    main()
