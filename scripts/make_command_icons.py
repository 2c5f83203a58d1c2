#!/usr/bin/python3
"""Draws the program's own 16x16 command icons and writes them as PNG bytes into
src/resources/CommandBitmaps.cpp. Run from the source root after changing a drawing."""

import struct
import zlib

SIZE = 16


class Icon:
    def __init__(self):
        self.pixels = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]

    def dot(self, x, y, color):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.pixels[y][x] = color + (255,)

    def fill(self, x0, y0, x1, y1, color):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.dot(x, y, color)

    def frame(self, x0, y0, x1, y1, color):
        for x in range(x0, x1 + 1):
            self.dot(x, y0, color)
            self.dot(x, y1, color)
        for y in range(y0, y1 + 1):
            self.dot(x0, y, color)
            self.dot(x1, y, color)

    def box(self, x0, y0, x1, y1, inside, border):
        self.fill(x0, y0, x1, y1, inside)
        self.frame(x0, y0, x1, y1, border)

    def line(self, x0, y0, x1, y1, color):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        error = dx + dy
        while True:
            self.dot(x0, y0, color)
            if (x0, y0) == (x1, y1):
                break
            twice = 2 * error
            if twice >= dy:
                error += dy
                x0 += sx
            if twice <= dx:
                error += dx
                y0 += sy

    def ring(self, cx, cy, radius, color):
        for y in range(SIZE):
            for x in range(SIZE):
                d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
                if radius - 0.7 <= d <= radius + 0.5:
                    self.dot(x, y, color)

    def png(self):
        raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in self.pixels)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


DARK = (40, 40, 48)
PAPER = (250, 250, 250)
BLUE = (40, 90, 170)
GREY = (150, 150, 158)
BROWN = (150, 100, 50)
RED = (190, 40, 40)
PANE = (120, 170, 230)
GREEN = (40, 150, 60)


def save():
    icon = Icon()
    icon.box(1, 1, 14, 14, BLUE, DARK)
    icon.box(4, 1, 11, 6, PAPER, DARK)
    icon.fill(8, 2, 9, 5, GREY)
    icon.box(3, 9, 12, 14, PAPER, DARK)
    return icon


def copy():
    icon = Icon()
    icon.box(1, 1, 9, 11, PAPER, DARK)
    icon.box(6, 4, 14, 14, PAPER, DARK)
    for y in (7, 9, 11):
        icon.line(8, y, 12, y, GREY)
    return icon


def cut():
    icon = Icon()
    icon.line(4, 1, 10, 10, DARK)
    icon.line(11, 1, 5, 10, DARK)
    icon.ring(4, 12, 2.5, RED)
    icon.ring(11, 12, 2.5, RED)
    return icon


def paste():
    icon = Icon()
    icon.box(1, 2, 12, 14, BROWN, DARK)
    icon.box(4, 1, 9, 3, GREY, DARK)
    icon.box(6, 6, 14, 15, PAPER, DARK)
    for y in (9, 11, 13):
        icon.line(8, y, 12, y, GREY)
    return icon


def print_():
    icon = Icon()
    icon.box(4, 1, 11, 6, PAPER, DARK)
    icon.box(1, 6, 14, 12, GREY, DARK)
    icon.dot(12, 8, (60, 180, 60))
    icon.box(4, 10, 11, 15, PAPER, DARK)
    return icon


def stacked():
    icon = Icon()
    for offset in (0, 3, 6):
        icon.box(1 + offset, 1 + offset, 8 + offset, 8 + offset, PANE, DARK)
    return icon


def tiled():
    icon = Icon()
    for x in (1, 8):
        for y in (1, 8):
            icon.box(x, y, x + 6, y + 6, PANE, DARK)
    return icon


def free():
    icon = Icon()
    icon.box(1, 2, 7, 7, PANE, DARK)
    icon.box(9, 1, 14, 5, PANE, DARK)
    icon.box(4, 9, 12, 14, PANE, DARK)
    return icon


def one_row():
    icon = Icon()
    for x in (1, 6, 11):
        icon.box(x, 3, x + 4, 12, PANE, DARK)
    return icon


def one_column():
    icon = Icon()
    for y in (1, 6, 11):
        icon.box(3, y, 12, y + 4, PANE, DARK)
    return icon


def add_data():
    icon = Icon()
    icon.box(1, 3, 10, 14, PAPER, DARK)
    for y in (6, 8, 10):
        icon.line(3, y, 8, y, GREY)
    icon.fill(12, 1, 12, 7, GREEN)
    icon.fill(9, 4, 15, 4, GREEN)
    return icon


def remove():
    icon = Icon()
    icon.line(3, 3, 12, 12, RED)
    icon.line(4, 3, 13, 12, RED)
    icon.line(12, 3, 3, 12, RED)
    icon.line(13, 3, 4, 12, RED)
    return icon


def start():
    icon = Icon()
    for x in range(4, 13):
        half = (x - 4) // 2
        icon.fill(x, 3 + half, x, 12 - half, GREEN)
    return icon


def stop():
    icon = Icon()
    icon.box(3, 3, 12, 12, RED, DARK)
    return icon


ICONS = [
    (306, "save", save),
    (307, "add MS data", add_data),
    (315, "copy", copy),
    (316, "cut", cut),
    (317, "paste", paste),
    (318, "print", print_),
    (458, "stacked layout", stacked),
    (459, "tiled layout", tiled),
    (460, "free layout", free),
    (461, "one row layout", one_row),
    (462, "one column layout", one_column),
    (637, "remove", remove),
    (638, "start", start),
    (639, "stop", stop),
]


def main():
    lines = [
        "// Written by scripts/make_command_icons.py; change the drawings there.",
        '#include "resources/BitmapResources.h"',
        "",
        "#include <cstdint>",
        "#include <vector>",
        "",
        "namespace",
        "{",
    ]
    for number, name, draw in ICONS:
        data = draw().png()
        lines.append(f"// {name}")
        lines.append(f"constexpr std::uint8_t kIcon{number}[] = {{")
        for start in range(0, len(data), 16):
            lines.append("    " + ", ".join(f"0x{b:02x}" for b in data[start:start + 16]) + ",")
        lines.append("};")
    lines += [
        "} // namespace",
        "",
        "const std::vector<BitmapResource>& CommandBitmaps()",
        "{",
        "    static const std::vector<BitmapResource> bitmaps{",
    ]
    for number, _, _ in ICONS:
        lines.append(f"        {{{number}, kIcon{number}}},")
    lines += ["    };", "    return bitmaps;", "}", ""]
    with open("src/resources/CommandBitmaps.cpp", "w") as out:
        out.write("\n".join(lines))


if __name__ == "__main__":
    main()
