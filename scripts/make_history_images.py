#!/usr/bin/python3
"""Draws the pictures of the History and Script windows, the update popup and the about box, and
writes them as PNG bytes into src/resources/HistoryImages.cpp. Run from the source root after
changing a drawing; --preview FOLDER also writes each picture as FOLDER/<identifier>.png.

- 600 to 605, 16 x 16, the trees' images: the root (a scroll), an action that no script can
  repeat (grey gear), a scriptable action (blue gear), a user action (blue gear with an orange
  hand mark), a parameter value (a small field), a parameter list (a bracketed list);
- 622 "Run Script" (a green triangle on a scroll) and 623 "Refresh" (two arrows in a circle);
- 433, 48 x 48, the update popup's icon (a globe with a down arrow);
- 1000, the about box's picture: a banner of peaks over a baseline.
White is transparent in the trees' image lists, so surfaces are a near white."""

import math
import os
import struct
import sys
import zlib

WHITE = (255, 255, 255)
PAPER = (252, 252, 250)
DARK = (46, 52, 54)
GREY = (136, 138, 133)
LIGHTGREY = (211, 215, 207)
ACCENT = (52, 101, 164)
LIGHT = (159, 191, 230)
GREEN = (78, 154, 6)
ORANGE = (245, 121, 0)
RED = (204, 0, 0)


class Image:
    def __init__(self, width, height, background=WHITE):
        self.width = width
        self.height = height
        self.pixels = [[background] * width for _ in range(height)]

    def set(self, x, y, color):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = color

    def fill(self, x0, y0, x1, y1, color):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, color)

    def box(self, x0, y0, x1, y1, fill, outline=DARK):
        self.fill(x0, y0, x1, y1, outline)
        self.fill(x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill)

    def disc(self, cx, cy, r, color):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.set(x, y, color)

    def ring(self, cx, cy, r, width, color):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                d = math.hypot(x - cx, y - cy)
                if r - width < d <= r:
                    self.set(x, y, color)


def scroll(img):
    img.box(2, 1, 13, 14, PAPER)
    for y in (4, 7, 10):
        img.fill(4, y, 11, y, GREY)


def gear(img, color):
    img.disc(7, 8, 5, color)
    for dx, dy in ((0, -6), (0, 6), (-6, 0), (6, 0)):
        img.fill(7 + dx - 1, 8 + dy - 1, 7 + dx + 1, 8 + dy + 1, color)
    img.disc(7, 8, 2, PAPER)


def draw_tree(index):
    img = Image(16, 16)
    if index == 0:
        scroll(img)
    elif index == 1:
        gear(img, GREY)
    elif index == 2:
        gear(img, ACCENT)
    elif index == 3:
        gear(img, ACCENT)
        img.box(10, 10, 15, 15, ORANGE)
    elif index == 4:
        img.box(1, 5, 14, 11, PAPER)
        img.fill(3, 8, 9, 8, ACCENT)
    else:
        img.fill(2, 2, 3, 13, DARK)
        img.fill(2, 2, 4, 2, DARK)
        img.fill(2, 13, 4, 13, DARK)
        img.fill(12, 2, 13, 13, DARK)
        img.fill(11, 2, 13, 2, DARK)
        img.fill(11, 13, 13, 13, DARK)
        for y in (5, 8, 11):
            img.fill(6, y, 9, y, ACCENT)
    return img


def run_script():
    img = Image(16, 16)
    scroll(img)
    for x in range(7, 15):
        half = (x - 7) // 2
        img.fill(x, 8 - (3 - half), x, 8 + (3 - half), GREEN)
    return img


def refresh():
    img = Image(16, 16)
    img.ring(8, 8, 6, 2, ACCENT)
    img.fill(10, 0, 15, 5, WHITE)
    img.fill(0, 10, 5, 15, WHITE)
    img.fill(10, 1, 14, 2, ACCENT)
    img.fill(13, 1, 14, 5, ACCENT)
    img.fill(1, 13, 5, 14, ACCENT)
    img.fill(1, 10, 2, 14, ACCENT)
    return img


def popup_icon():
    img = Image(48, 48)
    img.disc(24, 24, 20, LIGHT)
    img.ring(24, 24, 20, 2, ACCENT)
    img.fill(23, 4, 25, 44, ACCENT)
    img.fill(4, 23, 44, 25, ACCENT)
    img.ring(24, 24, 11, 2, ACCENT)
    img.fill(30, 26, 35, 38, GREEN)
    for i in range(7):
        img.fill(26 + i, 38 + i, 39 - i, 38 + i, GREEN)
    return img


def banner():
    width, height = 540, 200
    img = Image(width, height)
    img.fill(0, height - 30, width - 1, height - 29, DARK)
    peaks = ((80, 60, 14, ACCENT), (170, 120, 9, ORANGE), (260, 40, 20, ACCENT),
             (350, 95, 11, GREEN), (450, 70, 16, ACCENT))
    base = height - 31
    for x in range(width):
        level = 0.0
        for cx, top, sigma, _ in peaks:
            level = max(level, (base - top) * math.exp(-((x - cx) ** 2) / (2.0 * sigma * sigma)))
        color = min(peaks, key=lambda p: abs(p[0] - x))[3]
        for y in range(int(base - level), base + 1):
            img.set(x, y, color)
    return img


def png(img):
    raw = b"".join(b"\0" + b"".join(bytes(color) for color in row) for row in img.pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", img.width, img.height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    pictures = [(600 + i, draw_tree(i)) for i in range(6)]
    pictures += [(622, run_script()), (623, refresh()), (433, popup_icon()), (1000, banner())]
    encoded = [(identifier, png(img)) for identifier, img in pictures]
    if len(sys.argv) == 3 and sys.argv[1] == "--preview":
        os.makedirs(sys.argv[2], exist_ok=True)
        for identifier, data in encoded:
            with open(os.path.join(sys.argv[2], f"{identifier}.png"), "wb") as out:
                out.write(data)
    lines = [
        "// Written by scripts/make_history_images.py; change the drawings there.",
        '#include "resources/BitmapResources.h"',
        "",
        "#include <cstdint>",
        "#include <vector>",
        "",
        "namespace",
        "{",
    ]
    for identifier, data in encoded:
        lines.append(f"constexpr std::uint8_t kPicture{identifier}[] = {{")
        for start in range(0, len(data), 16):
            part = data[start:start + 16]
            lines.append("    " + " ".join(f"0x{b:02X}," for b in part))
        lines.append("};")
    lines += [
        "} // namespace",
        "",
        "// The History and Script windows' images, the update popup's icon, the about box's",
        "// picture.",
        "const std::vector<BitmapResource>& HistoryImages()",
        "{",
        "    static const std::vector<BitmapResource> bitmaps = {",
    ]
    for identifier, _ in encoded:
        lines.append(f"        {{{identifier}, kPicture{identifier}}},")
    lines += ["    };", "    return bitmaps;", "}", ""]
    with open("src/resources/HistoryImages.cpp", "w") as out:
        out.write("\n".join(lines))


if __name__ == "__main__":
    main()
