#!/usr/bin/python3
"""Draws the three pictures of the "Combine Peak Sets" dialog and writes them as PNG bytes into
src/resources/CombineBitmaps.cpp. Run from the source root after changing a drawing.
644 (32 x 32): two overlapping sets, A blue and B orange, their common part darker.
645 (16 x 16): an arrow down, from the inputs to the output.
646 (20 x 20): the result, one set in green.
The greys 192 of the background take the dialog's face colour when shown."""

import struct
import zlib

FACE = (192, 192, 192)
DARK = (46, 52, 54)
BLUE = (114, 159, 207)
ORANGE = (252, 175, 62)
BOTH = (117, 80, 123)
GREEN = (138, 226, 52)


def inside(x, y, cx, cy, r):
    return (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r


def edge(x, y, cx, cy, r):
    return inside(x, y, cx, cy, r) and not inside(x, y, cx, cy, r - 1.3)


def sets():
    pixels = []
    for y in range(32):
        row = []
        for x in range(32):
            a = inside(x, y, 12, 16, 10)
            b = inside(x, y, 20, 16, 10)
            color = FACE
            if a and b:
                color = BOTH
            elif a:
                color = BLUE
            elif b:
                color = ORANGE
            if edge(x, y, 12, 16, 10) or edge(x, y, 20, 16, 10):
                color = DARK
            row.append(color)
        pixels.append(row)
    return pixels


def arrow():
    pixels = [[FACE] * 16 for _ in range(16)]
    for y in range(2, 10):
        for x in (7, 8):
            pixels[y][x] = DARK
    for i in range(6):
        for x in range(2 + i, 14 - i):
            pixels[9 + i][x] = DARK
    return pixels


def result():
    pixels = []
    for y in range(20):
        row = []
        for x in range(20):
            color = FACE
            if inside(x, y, 10, 10, 8):
                color = GREEN
            if edge(x, y, 10, 10, 8):
                color = DARK
            row.append(color)
        pixels.append(row)
    return pixels


def png(pixels):
    height = len(pixels)
    width = len(pixels[0])
    raw = b"".join(b"\0" + bytes(c for color in row for c in color) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def array(name, data):
    lines = [f"constexpr std::uint8_t {name}[] = {{"]
    for i in range(0, len(data), 16):
        lines.append("    " + " ".join(f"0x{b:02X}," for b in data[i:i + 16]))
    lines.append("};")
    return "\n".join(lines)


def main():
    images = [(644, "kSets", sets()), (645, "kArrow", arrow()), (646, "kResult", result())]
    out = ["// Written by scripts/make_combine_bitmaps.py; change the drawings there.",
           '#include "resources/BitmapResources.h"', "", "#include <cstdint>",
           "#include <vector>", "", "namespace", "{",
           "// The pictures of \"Combine Peak Sets\": two sets, an arrow, the result."]
    for _, name, pixels in images:
        out.append(array(name, png(pixels)))
    out += ["} // namespace", "", "const std::vector<BitmapResource>& CombineBitmaps()", "{",
            "    static const std::vector<BitmapResource> bitmaps = {"]
    for number, name, _ in images:
        out.append(f"        {{{number}, {name}}},")
    out += ["    };", "    return bitmaps;", "}", ""]
    with open("src/resources/CombineBitmaps.cpp", "w") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
