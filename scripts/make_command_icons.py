#!/usr/bin/python3
"""Draws the program's own 16 x 16 command pictograms as SVG and writes them, with the desktop
theme's icon name of the commands that have a standard one, into
src/resources/CommandPictograms.cpp. Run from the source root after changing a drawing;
--preview FOLDER also writes each drawing as FOLDER/<id>.svg.

Every pictogram keeps one look: a dark outline, white or light grey surfaces, one blue accent.
Green and red mark only the badges of adding and removing; orange only the pencil of editing,
the star of the reference and the second colour of two-colour display."""

import os
import sys

DARK = "#2e3436"
PAPER = "#ffffff"
GREY = "#babdb6"
ACCENT = "#3465a4"
LIGHT = "#9fbfe6"  # the accent, lighter: surfaces of the accent's objects
GREEN = "#4e9a06"
RED = "#cc0000"
ORANGE = "#f57900"


# Shapes. Coordinates are pixels of the 16 x 16 grid; a 1-pixel outline runs on half pixels.

def paint(fill, stroke):
    """The fill and stroke attributes; the group's dark outline is the default stroke."""
    return f' fill="{fill}"' + (f' stroke="{stroke}"' if stroke != DARK else "")


def rect(x, y, w, h, fill=PAPER, stroke=DARK, extra=""):
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}"{paint(fill, stroke)}{extra}/>'


def ellipse(cx, cy, rx, ry, fill=ACCENT, stroke=DARK, extra=""):
    return f'<ellipse cx="{cx}" cy="{cy}" rx="{rx}" ry="{ry}"{paint(fill, stroke)}{extra}/>'


def circle(cx, cy, r, fill=ACCENT, stroke=DARK, extra=""):
    return f'<circle cx="{cx}" cy="{cy}" r="{r}"{paint(fill, stroke)}{extra}/>'


def path(d, fill="none", stroke=DARK, extra=""):
    return f'<path d="{d}"{paint(fill, stroke)}{extra}/>'


def line(d, stroke=DARK, width=1):
    return path(d, "none", stroke, f' stroke-width="{width}"')


def bold(d, color, width=2):
    """A stroke of color with a dark outline."""
    return (path(d, "none", DARK, f' stroke-width="{width + 2}" stroke-linecap="square"') +
            path(d, "none", color, f' stroke-width="{width}" stroke-linecap="square"'))


def moved(dx, dy, *parts):
    return f'<g transform="translate({dx} {dy})">' + "".join(parts) + "</g>"


def mirrored(*parts):
    return '<g transform="matrix(-1 0 0 1 16 0)">' + "".join(parts) + "</g>"


# Objects of the program.

def spot(cx, cy, rx=3, ry=2.2, fill=ACCENT):
    """A peak as the images show it."""
    return ellipse(cx, cy, rx, ry, fill)


def image(x=0.5, y=1.5, w=12, h=10):
    """An MS image: a frame with two peaks."""
    return (rect(x, y, w, h) + spot(x + w * 0.38, y + h * 0.42, w * 0.22, h * 0.2) +
            spot(x + w * 0.72, y + h * 0.7, w * 0.13, h * 0.13))


def page(x=2.5, y=0.5, w=10, h=13):
    fold = 3
    return path(f"M{x} {y}h{w - fold}l{fold} {fold}v{h - fold}h{-w}z", PAPER) + \
        path(f"M{x + w - fold} {y}v{fold}h{fold}", "none")


def lines(x, y, w, count, gap=2, color=GREY):
    return "".join(line(f"M{x} {y + i * gap}h{w}", color) for i in range(count))


def sheet(x=0.5, y=0.5, w=13, h=12):
    """A sheet: a window of four images."""
    half_w, half_h = (w - 3) / 2, (h - 3) / 2
    tiles = "".join(rect(x + 1.5 + i * (half_w + 1), y + 1.5 + j * (half_h + 1), half_w - 1,
                         half_h - 1, LIGHT, ACCENT) for i in (0, 1) for j in (0, 1))
    return rect(x, y, w, h) + tiles


def table(accent=ACCENT):
    return (rect(0.5, 0.5, 13, 12) + rect(0.5, 0.5, 13, 3, accent) +
            line("M1 6.5h12M1 9.5h12M5.5 4v8M9.5 4v8", GREY))


def histogram(colors=(ACCENT, ACCENT, ACCENT, ACCENT)):
    heights = (5, 9, 12, 7)
    bars = "".join(rect(2.5 + 3 * i, 13.5 - h, 2, h, c) for i, (h, c) in enumerate(zip(heights, colors)))
    return bars + line("M0.5 0.5v13.5h15")


def flag(x=2, y=1):
    """An annotation: a flag on its pole."""
    return moved(x, y, line("M1.5 0.5v13"), path("M2 1.5h7.5l-2 2.5 2 2.5h-7.5z", ACCENT))


def tag(x=0, y=0):
    """A label: a tag with its hole."""
    return moved(x, y, path("M1.5 4.5l4-4h7v7l-4 4z", LIGHT) + circle(9.5, 3.5, 1, PAPER))


def ribbon(x=3, y=0):
    """A bookmark."""
    return moved(x, y, path("M0.5 0.5h8v13l-4-3.5-4 3.5z", ACCENT))


def match():
    """Two peaks of two runs joined."""
    return line("M3 10L11 3", DARK, 1.5) + spot(3, 10, 2.5, 2.5) + spot(11, 3.5, 2.5, 2.5, LIGHT)


def peak_set():
    return (rect(0.5, 1.5, 12, 11, PAPER, DARK, ' rx="3"') + spot(4, 5, 2, 1.6) +
            spot(8.5, 5.5, 2, 1.6) + spot(5.5, 9.5, 2, 1.6))


def enabled_peaks():
    """Peaks marked for use: filled, the others hollow."""
    return spot(3.5, 3.5, 2.5, 2) + spot(10, 3.5, 2.5, 2, PAPER) + spot(5, 9, 2.5, 2)


def isotopes():
    heights = (10, 7, 4)
    return "".join(rect(1.5 + 4 * i, 12.5 - h, 2, h, ACCENT) for i, h in enumerate(heights)) + \
        line("M0.5 12.5h13")


def magnifier(inside=""):
    return bold("M10.5 10.5L14 14", DARK, 1.5) + circle(6.5, 6.5, 5.5, PAPER) + inside


def folder(open_=False):
    back = path("M0.5 2.5h5l1.5 1.5h6.5v9h-13z", LIGHT)
    if not open_:
        return back
    return back + path("M0.5 13.5l2.5-7h12.5l-2.5 7z", ACCENT)


def window(x, y, w, h):
    return rect(x, y, w, h) + rect(x, y, w, 2, ACCENT)


def printer(paper=PAPER, content=""):
    return (rect(3.5, 0.5, 9, 6, paper) + rect(0.5, 5.5, 15, 6, GREY) + rect(3.5, 9.5, 9, 5.5) +
            content + rect(12, 7, 2, 1, ACCENT, "none"))


def curved_arrow():
    """Back: an arrow bending to the left."""
    return (bold("M13 13V8.5c0-2.5-1.5-4-4-4H5", ACCENT, 1.8) +
            path("M6 0.5L1.5 4.5 6 8.5z", ACCENT))


def arrow_right(x=0, y=0, fill=ACCENT):
    return moved(x, y, path("M0.5 4.5h6v-4l6 6-6 6v-4h-6z", fill))


# Badges: 8 x 8 in the lower right corner, over the object.

def plus():
    return path("M10.5 8.5h3v2h2v3h-2v2h-3v-2h-2v-3h2z", GREEN)


def minus():
    return rect(8.5, 10.5, 7, 3, RED)


def cross():
    return bold("M10 10l4 4M14 10l-4 4", RED, 1.5)


def badge_in():
    """Comes in: an arrow pointing down into the object."""
    return path("M10.5 8.5h3v3h2l-3.5 4-3.5-4h2z", ACCENT)


def badge_out():
    """Goes out: an arrow pointing up and away."""
    return path("M10.5 15.5h3v-3h2l-3.5-4-3.5 4h2z", ACCENT)


def badge_right():
    return path("M8.5 10.5h3v-2l4 3.5-4 3.5v-2h-3z", ACCENT)


def pencil():
    return path("M9 15.5l0.5-2.5 5-5 2 2-5 5z", ORANGE) + line("M9 15.5l0.5-2.5 2 2z")


def disk():
    return rect(8.5, 8.5, 7, 7, ACCENT) + rect(10.5, 8.5, 3, 2.5, PAPER) + rect(10, 12.5, 4, 3, PAPER)


def small_folder():
    return path("M8.5 9.5h3l1 1h3v5h-7z", LIGHT)


def check():
    return bold("M9.5 12l2 2 3.5-4.5", GREEN, 1.5)


def clipboard(content=""):
    return (rect(1.5, 1.5, 12, 14, GREY) + rect(4.5, 0.5, 6, 3, PAPER) + rect(3.5, 4.5, 8, 9, PAPER)
            + content)


def small_image():
    return rect(8.5, 8.5, 7, 7) + spot(12, 12, 2, 1.5)


def small_spot():
    return spot(12, 12, 3.5, 3)


def small_flag():
    return rect(8.5, 8.5, 7, 7) + line("M10.5 9.5v5") + path("M11 10h3.5l-1 1.25 1 1.25h-3.5z", ACCENT)


def small_match():
    return rect(8.5, 8.5, 7, 7) + line("M10 14L14 10", DARK) + spot(10.5, 13.5, 1.5, 1.5) + \
        spot(13.5, 10.5, 1.5, 1.5, LIGHT)


def small_classes():
    return rect(8.5, 8.5, 7, 7) + circle(10.5, 12, 1.5, ACCENT) + circle(13.5, 12, 1.5, GREY)


def small_histogram():
    return rect(8.5, 8.5, 7, 7) + rect(10, 11, 1, 3, ACCENT, "none") + \
        rect(12, 10, 1, 4, ACCENT, "none") + rect(14, 12, 1, 2, ACCENT, "none")


def sync_arrows(color=ACCENT):
    """Two arrows chasing each other round a circle: windows kept in step."""
    arcs = ("M13.5 7A5.5 5.5 0 0 0 3.2 4.8", "M2.5 9A5.5 5.5 0 0 0 12.8 11.2")
    return "".join(bold(d, color, 1.5) for d in arcs) + path("M0.5 2.5l4.5 0.5-2.5 4z", color) + \
        path("M15.5 13.5l-4.5-0.5 2.5-4z", color)


def selection_box(x=0.5):
    return rect(x, 2.5, 10, 8, LIGHT, DARK, ' stroke-dasharray="2 1"')


def curve(fill=LIGHT):
    """A chromatogram: a curve with two peaks over its axes."""
    return line("M0.5 0.5v15h15") + \
        path("M1 15C3 15 3.5 5 5 5S6.5 12 8 12 9.5 3 11 3 13 15 15 15z", fill)


def interval(x0, x1):
    """An interval of an axis between two bounds."""
    return line(f"M{x0} 9.5v6M{x1} 9.5v6", DARK, 1.5) + bold(f"M{x0 + 1.5} 12.5h{x1 - x0 - 3}", ACCENT, 1)


def cube(x=0, y=0):
    """A small 3D box."""
    return moved(x, y, path("M5 0.5l4.5 2.25-4.5 2.25-4.5-2.25z", LIGHT) +
                 path("M0.5 2.75v4.5l4.5 2.25v-4.5z", ACCENT) + path("M9.5 2.75v4.5l-4.5 2.25v-4.5z", PAPER))


def note():
    """A page of text."""
    return page(1.5, 0.5, 11, 14) + lines(3.5, 5.5, 6, 4, 2, GREY)


def small_scatter():
    return rect(8.5, 8.5, 7, 7) + "".join(circle(x, y, 0.9, ACCENT, "none") for x, y in
                                          ((10.5, 13), (12.5, 11.5), (14, 10), (11, 10.5)))


def small_projection():
    return rect(8.5, 8.5, 7, 7) + line("M10 14l4.5-4.5", ACCENT, 1.2) + line("M10.5 10.5l1.5 1.5")


def vertical_arrow(up):
    return path("M8 0.5l6.5 7h-4v8h-5v-8h-4z" if up else "M8 15.5l6.5-7h-4v-8h-5v8h-4z", ACCENT)


# The drawings by icon identifier, with the theme's icon of a standard command.

def layout(*boxes):
    return "".join(rect(x, y, w, h, LIGHT) for x, y, w, h in boxes)


ICONS = {
    306: ("document-save", "save",
          rect(0.5, 0.5, 15, 15, ACCENT) + rect(3.5, 0.5, 9, 6) + rect(8.5, 2, 2, 3, GREY, "none") +
          rect(2.5, 9.5, 11, 6)),
    307: ("folder-open", "open project; add MS data", folder(True)),
    309: ("", "undo move or zoom", magnifier(path("M3 6.5l3.5-3.5v2h3.5v3h-3.5v2z", ACCENT))),
    311: ("edit-delete", "remove project", folder() + cross()),
    313: ("window-close", "close sheet", sheet() + cross()),
    315: ("edit-copy", "copy", page(0.5, 0.5, 9, 11) + page(6.5, 4.5, 9, 11) + lines(8.5, 9.5, 5, 3)),
    316: ("edit-cut", "cut",
          line("M4.5 1.5L10 10M11.5 1.5L6 10", DARK, 1.5) + circle(4, 12.5, 2.5, PAPER, RED) +
          circle(12, 12.5, 2.5, PAPER, RED)),
    317: ("edit-paste", "paste", clipboard() + page(7.5, 6.5, 8, 9) + lines(9.5, 10.5, 4, 3)),
    318: ("document-print", "print", printer()),
    319: ("", "load bookmark", ribbon(1) + arrow_right(3, 3)),
    321: ("help-about", "about",
          circle(8, 8, 7.5, ACCENT) + circle(8, 4.5, 1.2, PAPER, "none") + rect(7, 6.5, 2, 6, PAPER, "none")),
    323: ("", "history",
          circle(8, 8, 7, PAPER) + line("M8 3.5V8l3 2", DARK, 1.5) + circle(8, 8, 1, ACCENT, "none")),
    331: ("document-open", "open files", page(4.5, 0.5, 9, 10) + folder(True)),
    335: ("document-print", "print images",
          printer(PAPER, spot(8, 12, 2, 1.5)) + spot(7, 3, 1.8, 1.3)),
    337: ("edit-redo", "redo", mirrored(curved_arrow())),
    340: ("", "expanded view",
          window(0.5, 1.5, 15, 13) + line("M6.5 3.5v10.5") + rect(1.5, 4.5, 2, 2, ACCENT, "none") +
          rect(3, 7.5, 2, 2, ACCENT, "none") + rect(3, 10.5, 2, 2, ACCENT, "none") +
          line("M7 6.5h8M7 9.5h8M7 12.5h8M10.5 4v10", GREY)),
    342: ("", "save all",
          rect(4.5, 0.5, 11, 11, LIGHT) + rect(0.5, 4.5, 11, 11, ACCENT) + rect(3, 4.5, 6, 4) +
          rect(2.5, 11.5, 7, 4)),
    347: ("preferences-system", "options",
          line("M1 3.5h14M1 8.5h14M1 13.5h14", DARK, 1) + rect(3.5, 1.5, 3, 4, ACCENT) +
          rect(9.5, 6.5, 3, 4, ACCENT) + rect(5.5, 11.5, 3, 4, ACCENT)),
    349: ("edit-undo", "undo", curved_arrow()),
    361: ("", "contrast mapping",
          circle(8, 8, 7, PAPER) + path("M8 1a7 7 0 0 1 0 14z", DARK, "none")),
    379: ("help-contents", "user manual",
          path("M8 3.5C6 2 3 1.5 0.5 2v11c2.5-0.5 5.5 0 7.5 1.5z", PAPER) +
          path("M8 3.5c2-1.5 5-2 7.5-1.5v11c-2.5-0.5-5.5 0-7.5 1.5z", LIGHT)),
    383: ("", "3D view",
          path("M8 0.5l7 3.5-7 3.5-7-3.5z", LIGHT) + path("M1 4v8l7 3.5v-8z", ACCENT) +
          path("M15 4v8l-7 3.5v-8z", PAPER)),
    384: ("", "profiles",
          rect(0.5, 0.5, 10, 10) + spot(5.5, 5.5, 2.5, 2) + rect(11.5, 0.5, 4, 10, GREY) +
          rect(0.5, 11.5, 10, 4, GREY) + line("M1.5 15h2.5l1.5-3 1.5 3h2.5", ACCENT) +
          line("M15 1.5v2.5l-3 1.5 3 1.5v2.5", ACCENT)),
    385: ("", "overview",
          rect(0.5, 0.5, 15, 15) + rect(1.5, 1.5, 7, 6, GREY) + rect(3.5, 3.5, 3, 2, PAPER, ACCENT) +
          spot(11, 11, 2.5, 2)),
    387: ("bookmark-new", "create bookmark", ribbon(1) + plus()),
    388: ("", "delete bookmark", ribbon(1) + cross()),
    397: ("", "switch",
          arrow_right(2, -0.5) + mirrored(moved(2, 5.5, path("M0.5 4.5h6v-4l6 6-6 6v-4h-6z", LIGHT)))),
    411: ("go-previous", "previous MS-Run", mirrored(arrow_right(1.5, 2))),
    413: ("go-next", "next MS-Run", arrow_right(1.5, 2)),
    414: ("", "redo move or zoom", magnifier(path("M10 6.5l-3.5-3.5v2h-3.5v3h3.5v2z", ACCENT))),
    419: ("", "delete matches", match() + cross()),
    420: ("", "add matches", match() + plus()),
    421: ("", "delete peaks", spot(6, 6, 5, 4) + cross()),
    422: ("", "delete annotations", flag(1, 1) + cross()),
    423: ("", "add annotation", flag(1, 1) + plus()),
    424: ("document-page-setup", "printer setup",
          page(0.5, 0.5, 11, 14) + path("M4.5 12.5v-6l6 6z", LIGHT) + pencil()),
    425: ("", "close all", window(3.5, 0.5, 12, 10) + window(0.5, 3.5, 12, 10) + cross()),
    426: ("document-print", "print sheet",
          printer(PAPER, rect(6, 11, 1.5, 1.5, ACCENT, "none") + rect(8.5, 11, 1.5, 1.5, ACCENT, "none"))),
    458: ("", "stacked layout", layout((0.5, 0.5, 8, 8), (3.5, 3.5, 8, 8), (6.5, 6.5, 8, 8))),
    459: ("", "tiled layout", layout((0.5, 0.5, 7, 7), (8.5, 0.5, 7, 7), (0.5, 8.5, 7, 7), (8.5, 8.5, 7, 7))),
    460: ("", "free layout", layout((0.5, 1.5, 7, 6), (9.5, 0.5, 6, 5), (4.5, 9.5, 9, 6))),
    461: ("", "one row layout", layout((0.5, 3.5, 4, 9), (5.5, 3.5, 4, 9), (10.5, 3.5, 4, 9))),
    462: ("", "one column layout", layout((3.5, 0.5, 9, 4), (3.5, 5.5, 9, 4), (3.5, 10.5, 9, 4))),
    484: ("", "crop",
          bold("M4 1v11h11", DARK, 1.5) + bold("M1 4h11v11", ACCENT, 1.5)),
    485: ("", "move",
          bold("M8 2v12M2 8h12", DARK, 1) + path("M8 0.5l3 3h-6z", ACCENT) + path("M8 15.5l3-3h-6z", ACCENT) +
          path("M0.5 8l3 3v-6z", ACCENT) + path("M15.5 8l-3 3v-6z", ACCENT)),
    486: ("", "zoom", magnifier(path("M5.5 3.5h2v2h2v2h-2v2h-2v-2h-2v-2h2z", ACCENT))),
    487: ("", "region",
          rect(1.5, 2.5, 13, 11, LIGHT, DARK, ' stroke-dasharray="2 1"') + rect(0.5, 1.5, 2, 2, PAPER) +
          rect(13.5, 12.5, 2, 2, PAPER)),
    488: ("", "selection",
          rect(0.5, 0.5, 11, 9, "none", DARK, ' stroke-dasharray="2 1"') +
          path("M7.5 5.5v10l2.5-2.5 1.5 3 1.5-1-1.5-3h3.5z", PAPER)),
    489: ("", "measure",
          path("M0.5 11.5l11-11 4 4-11 11z", LIGHT) + line("M3 9l1.5 1.5M5 7l2.5 2.5M7 5l1.5 1.5M9 3l2.5 2.5")),
    490: ("", "landmark",
          path("M8 15.5c-1-3-5-6-5-9.5a5 5 0 0 1 10 0c0 3.5-4 6.5-5 9.5z", ACCENT) + circle(8, 6, 1.8, PAPER)),
    498: ("", "activate synchronization",
          sync_arrows()),
    499: ("", "suspend synchronization",
          sync_arrows(LIGHT) + rect(8.5, 8.5, 7, 7, RED) + rect(10.5, 10, 1, 4, PAPER, "none") +
          rect(12.5, 10, 1, 4, PAPER, "none")),
    570: ("", "add isotopes", isotopes() + plus()),
    571: ("", "remove isotopes", isotopes() + cross()),
    606: ("", "3D rotation",
          cube(3, 5) + bold("M2 6A6.5 6.5 0 0 1 13 4", ACCENT, 1) + path("M15.5 2l-0.5 5-4-3z", ACCENT)),
    607: ("", "3D translation",
          cube(0.5, 0.5) + bold("M3.5 13.5h6", ACCENT, 1) + path("M13 13.5l-3.5-3v6z", ACCENT) +
          bold("M13.5 11v-2.5", ACCENT, 1) + path("M13.5 4.5l2.5 3.5h-5z", ACCENT)),
    608: ("", "3D zoom and contrast",
          magnifier(path("M6.5 2a4.5 4.5 0 0 1 0 9z", DARK, "none"))),
    609: ("", "stack",
          path("M8 8.5l7.5 3-7.5 3.5-7.5-3.5z", ACCENT) + path("M8 5l7.5 3-7.5 3.5-7.5-3.5z", LIGHT) +
          path("M8 1.5l7.5 3-7.5 3.5-7.5-3.5z", PAPER)),
    610: ("", "colour palette",
          rect(0.5, 0.5, 15, 15) + rect(2, 2, 3, 12, DARK, "none") + rect(5, 2, 3, 12, GREY, "none") +
          rect(8, 2, 3, 12, LIGHT, "none") + rect(11, 2, 3, 12, ACCENT, "none")),
    611: ("", "previous selection",
          selection_box(5.5) + mirrored(badge_right())),
    612: ("", "next selection",
          selection_box() + badge_right()),
    613: ("", "settings",
          rect(0.5, 0.5, 15, 15) + rect(0.5, 0.5, 15, 3, ACCENT) + lines(2.5, 6.5, 5, 4, 2.5) +
          rect(9.5, 5.5, 4, 2, LIGHT) + rect(9.5, 10.5, 4, 2, LIGHT)),
    614: ("document-new", "new project", folder() + plus()),
    615: ("", "add or edit a text",
          note() + pencil()),
    616: ("", "peak set of the selected rows",
          table() + rect(1, 7, 12, 2, LIGHT, "none") + plus()),
    617: ("", "select by value",
          path("M0.5 1.5h15l-6 6.5v6.5l-3-2v-4.5z", LIGHT) + line("M3 3.5h10", ACCENT)),
    618: ("", "statistics",
          line("M0.5 0.5v15h15") + path("M1 15C5 15 5.5 3 8 3S11 15 15 15z", LIGHT) +
          line("M8 3.5v11", ACCENT) + line("M5 9.5h6")),
    619: ("", "factor analysis",
          line("M0.5 8.5h15M7.5 0.5v15", GREY) + spot(3.5, 4, 2, 1.6) + spot(12, 5, 2, 1.6) +
          spot(4, 12, 2, 1.6) + bold("M7.5 8.5L13 2.5", ACCENT, 1.5)),
    620: ("", "factor projection",
          line("M0.5 0.5v15h15") + bold("M2 14L14 3", ACCENT, 1) + line("M5 6.5l2.5 2.5M11 11.5l-1.5-2", GREY) +
          spot(4.5, 6, 1.6, 1.6, PAPER) + spot(11.5, 12, 1.6, 1.6, PAPER)),
    624: ("", "move plot",
          curve() + bold("M4 8.5h8", DARK, 1) + path("M0.5 8.5l3.5-3v6z", ACCENT) + path("M15.5 8.5l-3.5-3v6z", ACCENT)),
    625: ("", "zoom plot",
          magnifier(path("M2.5 9.5C4 9.5 4.5 4 6 4S8 9.5 10.5 9.5", "none", ACCENT))),
    626: ("", "plot selection",
          rect(5, 0.5, 6, 15, LIGHT, "none") + curve("none") + line("M5 1v14M11 1v14")),
    628: ("", "plot origin",
          line("M4.5 0.5v15M0.5 11.5h15", DARK, 1.5) + circle(4.5, 11.5, 2.5, ACCENT) +
          path("M4.5 0.5l-2 3h4z", DARK, "none") + path("M15.5 11.5l-3-2v4z", DARK, "none")),
    629: ("", "plot marker",
          curve() + line("M8 2v13", RED, 1.5) + path("M5 0.5h6l-3 3z", RED)),
    630: ("", "displayed data",
          rect(0.5, 0.5, 15, 15) + line("M2 4h4", ACCENT, 2) + line("M2 8h4", ORANGE, 2) + line("M2 12h4", DARK, 2) +
          lines(8, 4, 6, 3, 4)),
    631: ("", "interval to images",
          interval(0.5, 7.5) + image(4.5, 0.5, 11, 8) + bold("M5 9.5l3-3", ACCENT, 1)),
    632: ("", "interval from image",
          image(0.5, 0.5, 11, 8) + interval(8.5, 15.5) + bold("M11 6.5l3 3", ACCENT, 1)),
    # The theme's arrows are light grey outlines that read as disabled buttons.
    633: ("", "move up",
          vertical_arrow(True)),
    634: ("", "move down",
          vertical_arrow(False)),
    637: ("list-remove", "remove", rect(1.5, 6.5, 13, 3, RED)),
    # The theme's play and stop are light grey outlines that read as disabled buttons.
    638: ("", "start", path("M3.5 1.5l10 6.5-10 6.5z", GREEN)),
    639: ("", "stop", rect(2.5, 2.5, 11, 11, RED)),
    640: ("", "factor projection table",
          table() + small_projection()),
    641: ("", "scatter table",
          table() + small_scatter()),
    642: ("", "3D display options",
          cube(0.5, 0.5) + rect(0.5, 11.5, 15, 3, GREY) + rect(9.5, 10, 3, 6, ACCENT) + line("M11 1.5h4M11 4.5h4M11 7.5h4", GREY)),
    643: ("", "3D tools",
          cube(5.5, 6) + path("M0.5 0.5v10l2.5-2.5 2 4 2-1-2-4h3.5z", PAPER)),
    647: ("", "cursor information",
          circle(7, 7, 5.5, "none") + line("M7 0v4M7 10v4M0 7h4M10 7h4", DARK, 1.5) + small_image()),
    648: ("", "image to clipboard", clipboard(spot(7.5, 9, 2.5, 2))),
    649: ("", "export image", image(0.5, 0.5, 13, 11) + badge_out()),
    650: ("", "sheet to clipboard",
          clipboard(layout((4.5, 5.5, 3, 3), (7.5, 5.5, 3, 3), (4.5, 9.5, 3, 3), (7.5, 9.5, 3, 3)))),
    651: ("", "export sheet", sheet() + badge_out()),
    652: ("", "batch convert",
          rect(5.5, 0.5, 10, 8, GREY) + rect(3.5, 2.5, 10, 8, LIGHT) + image(0.5, 4.5, 10, 8) +
          badge_right()),
    655: ("", "peaks crossed",
          ellipse(8, 8, 6.5, 5, "none", ACCENT, ' stroke-width="1.5"') + line("M3 3l10 10M13 3L3 13", DARK, 1.5)),
    656: ("", "peaks filled", ellipse(8, 8, 6.5, 5, ACCENT)),
    657: ("", "peaks outlined",
          ellipse(8, 8, 6.5, 5, "none", DARK, ' stroke-width="3.5"') +
          ellipse(8, 8, 6.5, 5, "none", LIGHT, ' stroke-width="1.5"')),
    658: ("", "no peak shape",
          ellipse(8, 8, 6.5, 5, "none", DARK, ' stroke-width="1.5" stroke-dasharray="2 2"') +
          circle(8, 8, 2, ACCENT)),
    659: ("", "scatter plots",
          line("M0.5 0.5v15h15") + "".join(circle(x, y, 1.3, ACCENT, "none") for x, y in
                                          ((4, 12), (6, 9), (8, 10), (9, 6), (12, 5), (13, 2), (11, 8)))),
    660: ("", "overlapped peaks crossed",
          ellipse(5.5, 6, 4.5, 4, "none", ACCENT, ' stroke-width="1.5"') +
          ellipse(10.5, 10, 4.5, 4, "none", ACCENT, ' stroke-width="1.5"') + line("M2 2l12 12M14 2L2 14", DARK, 1.2)),
    661: ("", "overlapped peaks outlined",
          ellipse(5.5, 6, 4.5, 4, "none", ACCENT, ' stroke-width="2"') +
          ellipse(10.5, 10, 4.5, 4, "none", DARK, ' stroke-width="2"')),
    662: ("", "export selection box",
          rect(0.5, 0.5, 12, 10, LIGHT, DARK, ' stroke-dasharray="2 1"') + badge_out()),
    663: ("", "import selection box",
          rect(0.5, 0.5, 12, 10, LIGHT, DARK, ' stroke-dasharray="2 1"') + badge_in()),
    664: ("", "add enabled peaks", enabled_peaks() + plus()),
    665: ("", "load enabled peaks", enabled_peaks() + small_folder()),
    666: ("", "remove enabled peaks", enabled_peaks() + minus()),
    667: ("", "save enabled peaks", enabled_peaks() + disk()),
    668: ("", "set enabled peaks", enabled_peaks() + check()),
    669: ("", "import annotations", flag(1, 1) + badge_in()),
    670: ("", "add labels", tag() + plus()),
    671: ("", "delete labels", tag() + cross()),
    672: ("", "edit labels", tag() + pencil()),
    673: ("", "match MS-Runs",
          rect(0.5, 0.5, 9, 8) + rect(6.5, 7.5, 9, 8, LIGHT) + line("M4 4l7.5 7.5", DARK, 1.5) +
          spot(4, 4, 2, 2) + spot(11.5, 11.5, 2, 2)),
    674: ("", "unmatch MS-Runs", rect(0.5, 0.5, 9, 8) + rect(4.5, 4.5, 9, 8, LIGHT) + cross()),
    675: ("", "combine peak sets",
          rect(0.5, 0.5, 9, 9, PAPER, DARK, ' rx="2.5"') + rect(6.5, 6.5, 9, 9, PAPER, DARK, ' rx="2.5"') +
          spot(3.5, 4, 1.8, 1.5) + spot(12.5, 12, 1.8, 1.5) + spot(8, 8, 1.8, 1.5, LIGHT)),
    676: ("", "create peak set", peak_set() + plus()),
    677: ("", "delete peak set", peak_set() + cross()),
    678: ("", "detect peaks",
          path("M0.5 14.5C3 14.5 3.5 4 5 4S7 12 8 12 9.5 7 11 7 13 14.5 15.5 14.5z", LIGHT) +
          path("M2.5 0.5h5l-2.5 2.5z", ACCENT) + path("M8.5 3.5h5l-2.5 2.5z", ACCENT)),
    680: ("", "class analysis histograms", histogram((ACCENT, GREY, ACCENT, GREY))),
    681: ("", "class analysis table", table() + small_classes()),
    682: ("", "histogram ratio",
          rect(1.5, 2.5, 2, 5.5, ACCENT) + rect(5.5, 8, 2, 4.5, GREY) + rect(9.5, 4.5, 2, 3.5, ACCENT) +
          rect(12.5, 8, 2, 6.5, GREY) + line("M0.5 8h15")),
    683: ("", "MS-Run analysis histograms", histogram()),
    684: ("", "match statistics table", table() + small_match()),
    685: ("", "MS-Run analysis table", table() + small_histogram()),
    686: ("", "annotation table", table() + small_flag()),
    687: ("", "MS-Run table", table() + small_image()),
    688: ("", "peak table", table() + small_spot()),
    689: ("", "customize",
          rect(0.5, 2.5, 15, 6, GREY) + rect(2.5, 4.5, 2, 2, ACCENT) + rect(6.5, 4.5, 2, 2, ACCENT) + pencil()),
    690: ("", "MS-Run labels", image(0.5, 0.5, 15, 10) + rect(0.5, 11.5, 15, 4, ACCENT) + lines(2, 13.5, 8, 1, 2, PAPER)),
    691: ("", "edit grid lines",
          rect(0.5, 0.5, 13, 13) + line("M4.5 1v12M9 1v12M1 4.5h12M1 9h12", ACCENT) + pencil()),
    692: ("", "grid lines",
          rect(0.5, 0.5, 15, 15) + line("M5.5 1v14M10.5 1v14M1 5.5h14M1 10.5h14", ACCENT)),
    693: ("", "vectors",
          circle(3.5, 12.5, 2.5, PAPER) + '<g transform="rotate(-45 8 8)">' +
          path("M3 6.5h5v-3l4.5 4.5-4.5 4.5v-3h-5z", ACCENT) + "</g>" + spot(12.5, 3.5, 2.5, 2.5)),
    694: ("", "adjust scrollbars",
          rect(1.5, 0.5, 4, 15, GREY) + rect(10.5, 0.5, 4, 15, GREY) + rect(1.5, 4.5, 4, 5, ACCENT) +
          rect(10.5, 4.5, 4, 5, ACCENT) + line("M6 7h4", DARK, 1.5)),
    695: ("", "scrollbars",
          rect(0.5, 0.5, 15, 15) + rect(11.5, 0.5, 4, 11, GREY) + rect(0.5, 11.5, 11, 4, GREY) +
          rect(11.5, 3.5, 4, 4, ACCENT) + rect(3.5, 11.5, 4, 4, ACCENT)),
    696: ("", "align image",
          rect(0.5, 0.5, 10, 10) + rect(5.5, 5.5, 10, 10, "none", ACCENT) + bold("M4 4l4.5 4.5", ACCENT, 1) +
          path("M10 10l-1-3.5-2.5 2.5z", ACCENT)),
    697: ("", "set reference",
          image(0.5, 0.5, 13, 11) + path("M12 8l1.2 2.5 2.8.3-2 1.9.5 2.8-2.5-1.3-2.5 1.3.5-2.8-2-1.9 2.8-.3z",
                                           ORANGE)),
    698: ("", "dual colour", circle(5.5, 8, 5, ACCENT) + circle(10.5, 8, 5, ORANGE, DARK, ' fill-opacity="0.8"')),
    725: ("", "transparent blink",
          path("M0.5 8c2-3.5 4.5-5.5 7.5-5.5s5.5 2 7.5 5.5c-2 3.5-4.5 5.5-7.5 5.5S2.5 11.5 0.5 8z", PAPER) +
          circle(8, 8, 3, ACCENT) + circle(8, 8, 1.2, DARK, "none")),
}


def svg(drawing):
    return ('<svg viewBox="0 0 16 16">'
            f'<g stroke="{DARK}" stroke-width="1" stroke-linejoin="round">' + drawing + "</g></svg>")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--preview":
        os.makedirs(sys.argv[2], exist_ok=True)
        for number, (_, _, drawing) in ICONS.items():
            with open(os.path.join(sys.argv[2], f"{number}.svg"), "w") as out:
                out.write(svg(drawing))
    lines_ = [
        "// Written by scripts/make_command_icons.py; change the drawings there.",
        '#include "resources/CommandPictograms.h"',
        "",
        "#include <algorithm>",
        "#include <iterator>",
        "",
        "namespace",
        "{",
        "constexpr CommandPictogram kPictograms[] = {",
    ]
    for number, (theme, name, drawing) in sorted(ICONS.items()):
        lines_.append(f"    // {name}")
        lines_.append(f'    {{{number}, "{theme}",')
        # One shape a line: adjacent literals make one string.
        pieces = svg(drawing).replace("><", ">\n<").split("\n")
        lines_ += [f'     R"svg({piece})svg"' for piece in pieces]
        lines_[-1] += "},"
    lines_ += [
        "};",
        "} // namespace",
        "",
        "std::span<const CommandPictogram> CommandPictograms::All()",
        "{",
        "    return kPictograms;",
        "}",
        "",
        "const CommandPictogram* CommandPictograms::Find(int id)",
        "{",
        "    const auto found = std::lower_bound(",
        "        std::begin(kPictograms), std::end(kPictograms), id,",
        "        [](const CommandPictogram& pictogram, int wanted) { return pictogram.id < wanted; });",
        "    return found != std::end(kPictograms) && found->id == id ? &*found : nullptr;",
        "}",
        "",
    ]
    with open("src/resources/CommandPictograms.cpp", "w") as out:
        out.write("\n".join(lines_))


if __name__ == "__main__":
    main()
