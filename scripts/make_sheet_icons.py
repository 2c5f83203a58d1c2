#!/usr/bin/python3
"""Draws the 16 x 16 images of the sheets' chrome and writes them as PNG bytes into
src/resources/SheetIcons.cpp. Run from the source root after changing a drawing;
--preview FOLDER also writes each image as FOLDER/<id>.png.

White is transparent, as in the workspace tree's images, whose look these share.
- 458 to 462: the layouts of a stack or a sheet: one image in front of others (1, 1), a grid of
  two by two (both counts automatic), a grid of three by two (fixed counts), one row, one column.
- 463 to 467: the same layouts greyed, for a layout menu that cannot be used (one image or one
  stack): 463 fixed counts, 464 one row, 465 (1, 1), 466 automatic, 467 one column.
- 273: a raw-data sheet, one MS image; 551: the tab image of the kinds without one of their own.
The match-set, class and image-pool images (504, 512 to 516, 537) are the tree's."""

import os
import sys

from make_tree_images import DARK, GREY, Image, PAPER, ACCENT, LIGHT, png, run

FAINT = (238, 238, 236)


def frame(img, x0, y0, x1, y1, usable, content=True):
    img.box(x0, y0, x1, y1, PAPER if usable else FAINT, DARK if usable else GREY)
    if content and x1 - x0 >= 4 and y1 - y0 >= 4:
        cx, cy = (x0 + x1) // 2, (y0 + y1) // 2
        img.fill(cx - 1, cy - 1, cx, cy, ACCENT if usable else GREY)


def layout(kind, usable):
    img = Image()
    if kind == "single":  # (1, 1): one image in front of the others
        img.box(5, 0, 15, 10, LIGHT if usable else FAINT, DARK if usable else GREY)
        frame(img, 0, 5, 10, 15, usable)
    elif kind == "tiled":  # both counts automatic
        for x0, y0 in ((0, 0), (8, 0), (0, 8), (8, 8)):
            frame(img, x0, y0, x0 + 7, y0 + 7, usable)
    elif kind == "free":  # fixed counts
        for x0 in (0, 5, 10):
            for y0 in (2, 8):
                frame(img, x0, y0, x0 + 5, y0 + 5, usable, content=False)
    elif kind == "row":
        for x0 in (0, 5, 10):
            frame(img, x0, 2, x0 + 5, 13, usable, content=False)
    elif kind == "column":
        for y0 in (0, 5, 10):
            frame(img, 2, y0, 13, y0 + 5, usable, content=False)
    return img


def plain():
    img = Image()
    img.box(4, 4, 11, 11, GREY, GREY)
    return img


def raw_sheet():
    img = Image()
    run(img)
    return img


def images():
    usable = {458: "single", 459: "tiled", 460: "free", 461: "row", 462: "column"}
    greyed = {463: "free", 464: "row", 465: "single", 466: "tiled", 467: "column"}
    drawn = {}
    for ident, kind in usable.items():
        drawn[ident] = layout(kind, True)
    for ident, kind in greyed.items():
        drawn[ident] = layout(kind, False)
    drawn[273] = raw_sheet()
    drawn[551] = plain()
    return {ident: png(img) for ident, img in sorted(drawn.items())}


def main():
    made = images()
    if len(sys.argv) == 3 and sys.argv[1] == "--preview":
        os.makedirs(sys.argv[2], exist_ok=True)
        for ident, data in made.items():
            with open(os.path.join(sys.argv[2], f"{ident}.png"), "wb") as out:
                out.write(data)
    lines = [
        "// Written by scripts/make_sheet_icons.py; change the drawings there.",
        '#include "resources/BitmapResources.h"',
        "",
        "#include <cstdint>",
        "#include <vector>",
        "",
        "namespace",
        "{",
        "// The layout images of stacks and sheets, the raw-data sheet's tab image and the tab",
        "// image of the other kinds; 16 x 16, white transparent.",
    ]
    for ident, data in made.items():
        lines.append(f"constexpr std::uint8_t kImage{ident}[] = {{")
        for at in range(0, len(data), 16):
            lines.append("    " + " ".join(f"0x{b:02X}," for b in data[at:at + 16]))
        lines.append("};")
    lines += [
        "} // namespace",
        "",
        "const std::vector<BitmapResource>& SheetIcons()",
        "{",
        "    static const std::vector<BitmapResource> bitmaps = {",
    ]
    lines += [f"        {{{ident}, kImage{ident}}}," for ident in made]
    lines += [
        "    };",
        "    return bitmaps;",
        "}",
        "",
    ]
    with open("src/resources/SheetIcons.cpp", "w") as out:
        out.write("\n".join(lines))


if __name__ == "__main__":
    main()
