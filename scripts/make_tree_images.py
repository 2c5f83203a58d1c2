#!/usr/bin/python3
"""Draws the 50 16 x 16 images of the workspace tree (bitmap resources 500 to 549; an item's
image index i is resource 500 + i) and writes them as PNG bytes into
src/resources/TreeImages.cpp. Run from the source root after changing a drawing;
--preview FOLDER also writes each image as FOLDER/<index>.png.

White is transparent in the tree's image list, so surfaces are a near white. One look for every
image: a dark outline, blue peaks on the MS images. What each image means is told by:
- the object: one MS image (an MS-Run), two stacked (a match set), a folder, a tag (a class);
- two-dye peaks, red and green, for DIGE sets and their MS-Runs;
- a teal surface for everything under a series match set;
- peaks drawn as purple crosses once detected;
- a badge at the lower right: an orange star (reference), a green check (matched), a red cross
  (file missing).
Indexes without a meaning get one plain neutral image."""

import os
import struct
import sys
import zlib

WHITE = (255, 255, 255)  # transparent
PAPER = (252, 252, 250)
DARK = (46, 52, 54)
GREY = (186, 189, 182)
ACCENT = (52, 101, 164)
LIGHT = (159, 191, 230)
TEAL = (178, 226, 214)
TEAL_DARK = (22, 128, 112)
GREEN = (78, 154, 6)
RED = (204, 0, 0)
ORANGE = (245, 121, 0)
PURPLE = (117, 80, 123)
DYE_RED = (224, 40, 60)
DYE_GREEN = (60, 170, 40)
FOLDER = (233, 185, 110)
FOLDER_DARK = (193, 125, 17)


class Image:
    def __init__(self):
        self.pixels = [[WHITE] * 16 for _ in range(16)]

    def set(self, x, y, color):
        if 0 <= x < 16 and 0 <= y < 16:
            self.pixels[y][x] = color

    def fill(self, x0, y0, x1, y1, color):
        """Inclusive corners."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, color)

    def box(self, x0, y0, x1, y1, fill, outline=DARK):
        self.fill(x0, y0, x1, y1, outline)
        self.fill(x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill)

    def art(self, x0, y0, rows, colors):
        """Pixel art: each character a colour of colors, '.' left as it is."""
        for dy, row in enumerate(rows):
            for dx, char in enumerate(row):
                if char != ".":
                    self.set(x0 + dx, y0 + dy, colors[char])


# Objects.

def peaks(img, x0, y0, x1, y1, dige, detected):
    """Two peaks inside the rectangle: blue, or red and green for two dyes; crosses once
    detected."""
    w, h = x1 - x0, y1 - y0
    first = (x0 + w * 3 // 10, y0 + h * 3 // 10)
    second = (x0 + w * 7 // 10, y0 + h * 7 // 10)
    colors = (DYE_RED, DYE_GREEN) if dige else (ACCENT, ACCENT)
    for (cx, cy), color in zip((first, second), colors):
        if detected:
            for d in (-1, 0, 1):
                img.set(cx + d, cy, PURPLE)
                img.set(cx, cy + d, PURPLE)
            img.set(cx, cy, color)
        else:
            img.fill(cx - 1, cy - 1, cx + 1, cy, color)


def gel(img, x0, y0, x1, y1, dige=False, series=False, detected=False, missing=False):
    """An MS image: a framed surface with its peaks."""
    img.box(x0, y0, x1, y1, TEAL if series else PAPER, TEAL_DARK if series else DARK)
    if missing:
        return
    peaks(img, x0 + 1, y0 + 1, x1 - 1, y1 - 1, dige, detected)


def run(img, **kind):
    gel(img, 0, 1, 13, 12, **kind)


def match_set(img, **kind):
    """Two MS images, one behind the other."""
    series = kind.get("series", False)
    img.box(4, 0, 15, 9, TEAL if series else LIGHT, TEAL_DARK if series else DARK)
    gel(img, 0, 4, 11, 14, **kind)


def folder(img, fill=FOLDER, outline=FOLDER_DARK):
    img.box(0, 2, 6, 5, fill, outline)
    img.box(0, 4, 15, 14, fill, outline)


def tag(img, x, y, color):
    """A class: a tag with its hole, 7 x 6."""
    img.art(x, y, ["#####..",
                   "#ooo##.",
                   "#o.oo##",
                   "#oooo##",
                   "#ooo##.",
                   "#####.."], {"#": DARK, "o": color})


# Badges, in the lower right corner over the object.

def badge(img, rows, colors):
    img.art(16 - len(rows[0]), 16 - len(rows), rows, colors)


def star(img):
    badge(img, ["...#...",
                "..#o#..",
                "##ooo##",
                "#ooooo#",
                ".#ooo#.",
                "#o###o#",
                "##...##"], {"#": DARK, "o": ORANGE})


def check(img):
    badge(img, [".....##",
                "....#g#",
                "#..#g#.",
                "#g#g#..",
                ".#g#...",
                "..#...."], {"#": DARK, "g": GREEN})


def cross(img):
    badge(img, ["rr...rr",
                "rrr.rrr",
                ".rrrrr.",
                "..rrr..",
                ".rrrrr.",
                "rrr.rrr",
                "rr...rr"], {"r": RED})


# The images by index.

def draw(index):
    img = Image()
    if index in (0, 1, 8, 20, 22, 23, 24, 25, 27, 44, 47, 48):
        dige = index in (20, 22, 25)
        series = index in (44, 47, 48)
        detected = index in (23, 24, 25, 47)
        missing = index in (1, 22)
        run(img, dige=dige, series=series, detected=detected)
        if missing:
            cross(img)
        elif index in (8, 24):
            star(img)
        elif index in (27, 48):
            check(img)
    elif index in (12, 13, 15, 16, 29, 42, 43, 45, 46, 49):
        dige = index in (15, 16, 43, 46, 49)
        series = index in (42, 43, 45, 46)
        match_set(img, dige=dige, series=series)
        if index in (13, 16):
            star(img)
        elif index in (29, 45, 46, 49):
            check(img)
    elif index == 2:  # a container
        folder(img)
    elif index == 4:  # a class
        tag(img, 2, 4, ORANGE)
        tag(img, 5, 7, LIGHT)
    elif index == 5:  # the class tree
        img.fill(2, 4, 2, 13, DARK)
        img.fill(3, 8, 5, 8, DARK)
        img.fill(3, 13, 5, 13, DARK)
        tag(img, 0, 0, ORANGE)
        tag(img, 6, 5, LIGHT)
        tag(img, 6, 10, LIGHT)
    elif index in (6, 7):  # a project, its file missing
        folder(img, LIGHT, ACCENT)
        img.box(3, 7, 10, 13, PAPER)
        img.fill(5, 9, 8, 9, GREY)
        img.fill(5, 11, 8, 11, GREY)
        if index == 7:
            cross(img)
    elif index == 19:  # the "Match" node: two peaks of two MS images joined
        img.box(0, 0, 8, 7, PAPER)
        img.box(7, 8, 15, 15, PAPER)
        img.fill(3, 3, 4, 4, ACCENT)
        img.fill(11, 11, 12, 12, ACCENT)
        for step in range(6):
            img.set(5 + step, 5 + step, GREEN)
            img.set(5 + step, 4 + step, GREEN)
    elif index == 31:  # an imported file: a page with its corner folded
        img.box(2, 0, 13, 15, PAPER)
        img.art(10, 0, ["www#",
                        "ww##",
                        "w#p#",
                        "####"], {"#": DARK, "p": PAPER, "w": WHITE})
        peaks(img, 3, 4, 12, 14, False, False)
    elif index == 37:  # the image pool: a tray of MS images
        img.box(3, 0, 12, 8, PAPER)
        img.box(6, 2, 15, 10, PAPER)
        img.fill(9, 5, 10, 6, ACCENT)
        img.box(0, 7, 15, 15, GREY)
        img.fill(1, 8, 14, 9, LIGHT)
    else:  # no meaning: plain and neutral
        img.box(4, 4, 11, 11, GREY, GREY)
    return img


# PNG: indexed colour, the smallest bit depth that holds the palette.

def png(img):
    palette = []
    for row in img.pixels:
        for color in row:
            if color not in palette:
                palette.append(color)
    depth = next(d for d in (1, 2, 4, 8) if len(palette) <= 1 << d)
    raw = b""
    for row in img.pixels:
        bits = "".join(format(palette.index(color), f"0{depth}b") for color in row)
        bits += "0" * (-len(bits) % 8)
        raw += b"\0" + int(bits, 2).to_bytes(len(bits) // 8, "big")

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", 16, 16, depth, 3, 0, 0, 0)) +
            chunk(b"PLTE", b"".join(bytes(color) for color in palette)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    images = [png(draw(index)) for index in range(50)]
    if len(sys.argv) == 3 and sys.argv[1] == "--preview":
        os.makedirs(sys.argv[2], exist_ok=True)
        for index, data in enumerate(images):
            with open(os.path.join(sys.argv[2], f"{index}.png"), "wb") as out:
                out.write(data)
    # Equal images share their bytes.
    names = {}
    lines = [
        "// Written by scripts/make_tree_images.py; change the drawings there.",
        '#include "resources/BitmapResources.h"',
        "",
        "#include <cstdint>",
        "#include <vector>",
        "",
        "namespace",
        "{",
        "// The workspace tree's images, 16 x 16, by index (resource 500 + index).",
    ]
    for index, data in enumerate(images):
        if data in names:
            continue
        names[data] = f"kImage{index}"
        lines.append(f"constexpr std::uint8_t kImage{index}[] = {{")
        for at in range(0, len(data), 16):
            lines.append("    " + " ".join(f"0x{b:02X}," for b in data[at:at + 16]))
        lines.append("};")
    lines += [
        "} // namespace",
        "",
        "const std::vector<BitmapResource>& TreeImages()",
        "{",
        "    static const std::vector<BitmapResource> bitmaps = {",
    ]
    lines += [f"        {{{500 + index}, {names[data]}}}," for index, data in enumerate(images)]
    lines += [
        "    };",
        "    return bitmaps;",
        "}",
        "",
    ]
    with open("src/resources/TreeImages.cpp", "w") as out:
        out.write("\n".join(lines))


if __name__ == "__main__":
    main()
