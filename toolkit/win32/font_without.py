"""Writes a copy of a TrueType font without the named tables, its table directory and checksums
made anew.

    font_without.py IN.ttf OUT.ttf TAG...
"""

import struct
import sys


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(f">{len(data) // 4}I", data)) & 0xFFFFFFFF


def without(font, dropped):
    version, count = struct.unpack(">IH", font[:6])
    tables = []
    for i in range(count):
        tag, _, offset, length = struct.unpack(">4sIII", font[12 + 16 * i:28 + 16 * i])
        if tag.decode("latin-1") not in dropped:
            tables.append((tag, font[offset:offset + length]))
    count = len(tables)
    selector = count.bit_length() - 1
    search_range = 16 << selector
    directory = bytearray(struct.pack(">IHHHH", version, count, search_range, selector,
                                      16 * count - search_range))
    body = bytearray()
    head = None
    for tag, data in tables:
        if tag == b"head":  # its whole-font checksum is made last, from zero
            data = data[:8] + b"\0\0\0\0" + data[12:]
            head = 12 + 16 * count + len(body)
        directory += struct.pack(">4sIII", tag, checksum(data), 12 + 16 * count + len(body),
                                 len(data))
        body += data + b"\0" * (-len(data) % 4)
    out = directory + body
    if head is not None:
        adjustment = (0xB1B0AFBA - checksum(bytes(out))) & 0xFFFFFFFF
        out[head + 8:head + 12] = struct.pack(">I", adjustment)
    return bytes(out)


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as f:
        font = f.read()
    with open(sys.argv[2], "wb") as f:
        f.write(without(font, set(sys.argv[3:])))
