#pragma once

#include "msrun/BaseSpot.h"
#include "msrun/Charge.h"
#include "msrun/Isotope.h"
#include "base/QRect.h"

#include <vector>

// A few crafted peaks that together show every drawing rule of the peak layer, and a python3
// script listing the pixels those rules colour.

/// The crafted peaks of a 64 x 48 run, in run pixels.
struct CraftedPeaks
{
    Isotope* notched = nullptr; // three rectangles whose union has a notch at the bottom, free
    Isotope* main = nullptr;    // the main isotope of group
    Isotope* second = nullptr;  // group's other members, dotted
    Isotope* third = nullptr;
    Charge* group = nullptr;
    Isotope* barred = nullptr; // a one-pixel-high bar before a rectangle
    Isotope* chosen = nullptr; // the one a test selects
    Isotope* near = nullptr;   // matched peaks: a partner in the pane, one scrolled out, none
    Isotope* far = nullptr;
    Isotope* alone = nullptr;

    /// Every peak, the group after its members, as a run adds them.
    [[nodiscard]] std::vector<BaseSpot*> All() const
    {
        return {notched, main, second, third, group, barred, chosen, near, far, alone};
    }

    static Isotope* MakeIsotope(const QPoint& position, const std::vector<QRect>& rects)
    {
        auto* isotope = new Isotope();
        isotope->SetPosition(position.x, position.y);
        isotope->SetRects(rects);
        return isotope;
    }

    /// New peaks, owned by the caller until a run takes them (call group->UpdateFromIsotopes()
    /// once they are added: the first member is then the main isotope).
    static CraftedPeaks Make()
    {
        CraftedPeaks p;
        p.notched = MakeIsotope(QPoint(8, 5), {QRect(4, 4, 13, 8), QRect(4, 7, 7, 13),
                                               QRect(10, 7, 13, 13)});
        p.main = MakeIsotope(QPoint(5, 21), {QRect(4, 20, 7, 23)});
        p.second = MakeIsotope(QPoint(11, 21), {QRect(10, 20, 13, 23)});
        p.third = MakeIsotope(QPoint(17, 21), {QRect(16, 20, 19, 24)});
        p.group = new Charge();
        p.group->SetCharge(1);
        p.group->AddChild(p.main);
        p.group->AddChild(p.second);
        p.group->AddChild(p.third);
        p.main->SetMeasures(1000.0f, 1000.0f, 0.0f, 0.0f);
        p.second->SetMeasures(10.0f, 10.0f, 0.0f, 0.0f);
        p.third->SetMeasures(5.0f, 5.0f, 0.0f, 0.0f);
        p.barred = MakeIsotope(QPoint(32, 35), {QRect(30, 30, 39, 30), QRect(30, 33, 35, 37)});
        p.chosen = MakeIsotope(QPoint(42, 12), {QRect(40, 10, 45, 15)});
        p.near = MakeIsotope(QPoint(50, 30), {QRect(49, 29, 51, 31)});
        p.far = MakeIsotope(QPoint(50, 5), {QRect(49, 4, 51, 6)});
        p.alone = MakeIsotope(QPoint(56, 20), {QRect(55, 19, 57, 21)});
        return p;
    }
};

// Lists the pixels the drawing rules colour, from the peaks in pane pixels, as "x y rrggbb".
// Input lines: "colours enabled selected bar vector width height", then one line per vector,
// "vector x y qx qy" (the partner's pane position, "- -" without one), and one per peak:
// "peak <name> <selected> <group or -> <main> <px> <py> <l t r b>..." (pane rectangles, each
// with its size in image pixels appended: "<l t r b w h>").
inline constexpr const char* kPeakRulesScript = R"PY(
import sys
mode = int(sys.argv[2])
lines = [l.split() for l in open(sys.argv[1]) if l.strip()]
enabled, selected, bar, vector = lines[0][1:5]
width, height = int(lines[0][5]), int(lines[0][6])
peaks = []
vectors = [[int(v) if v != '-' else None for v in f[1:5]] for f in lines[1:] if f[0] == 'vector']
for f in (f for f in lines[1:] if f[0] == 'peak'):
    rects = [tuple(int(v) for v in f[7 + 6 * i:13 + 6 * i]) for i in range((len(f) - 7) // 6)]
    peaks.append(dict(name=f[1], selected=f[2] == '1', group=f[3], main=f[4] == '1',
                      pos=(int(f[5]), int(f[6])), rects=rects))
out = {}
def put(x, y, c):
    out[(x, y)] = c
def dotted(pixels, c):
    for i, p in enumerate(pixels):
        if i % 6 < 3:
            put(p[0], p[1], c)
def run(a, b):
    if a[1] == b[1]:
        step = 1 if b[0] >= a[0] else -1
        return [(x, a[1]) for x in range(a[0], b[0] + step, step)]
    step = 1 if b[1] >= a[1] else -1
    return [(a[0], y) for y in range(a[1], b[1] + step, step)]
def line(a, b):
    dx, dy = abs(b[0] - a[0]), abs(b[1] - a[1])
    sx = 1 if a[0] < b[0] else -1
    sy = 1 if a[1] < b[1] else -1
    err, x, y, pixels = dx - dy, a[0], a[1], []
    for i in range(max(dx, dy)):
        pixels.append((x, y))
        e2 = 2 * err
        if e2 > -dy:
            err -= dy
            x += sx
        if e2 < dx:
            err += dx
            y += sy
    return pixels
def lines_of(segments):
    for a, b in segments:
        for x, y in line(a, b):
            put(x, y, vector)
def perimeter(l, t, r, b):
    return ([(x, t) for x in range(l, r)] + [(r, y) for y in range(t, b)] +
            [(x, b) for x in range(r, l, -1)] + [(l, y) for y in range(b, t, -1)])
def cross(c, half, colour):
    for d in range(-half, half + 1):
        put(c[0] + d, c[1], colour)
        put(c[0], c[1] + d, colour)
def circle(c, colour):
    for dx, dy in [(3, 0), (3, 1), (2, 2), (1, 3), (0, 3)]:
        for sx in (1, -1):
            for sy in (1, -1):
                put(c[0] + sx * dx, c[1] + sy * dy, colour)
for x, y, qx, qy in vectors:
    if qx is None:
        lines_of([((x + 4, y - 3), (x, y + 6)), ((x - 4, y - 3), (x, y + 5)),
                  ((x + 4, y - 3), (x - 4, y - 3))])
    elif not (0 <= qx < width and 0 <= qy < height):
        lines_of([((x + 4, y + 3), (x, y - 6)), ((x - 4, y + 3), (x, y - 5)),
                  ((x + 4, y + 3), (x - 4, y + 3))])
    else:
        for px, py in perimeter(qx - 1, qy - 1, qx + 1, qy + 1):
            put(px, py, vector)
        lines_of([((x, y), (qx, qy))])
groups = {}
for p in peaks:
    if p['group'] != '-':
        groups.setdefault(p['group'], []).append(p)
for members in groups.values():
    if mode == 2:
        ends = [(m['pos'], n['pos']) for m, n in zip(members, members[1:])]
    else:
        # Centre row of the members' common rows (image rows of two pane rows each).
        top = max(m['rects'][0][1] for m in members) // 2
        bottom = min(m['rects'][0][3] for m in members) // 2
        row = int((top + bottom) / 2.0 + 0.5) * 2
        ends = [((m['rects'][0][2], row), (n['rects'][0][0], row))
                for m, n in zip(members, members[1:])]
    for a, b in ends:
        dotted(run(a, b), enabled)
for p in peaks:
    colour = selected if p['selected'] else enabled
    isDotted = p['group'] != '-' and not p['main'] and mode != 2
    done = False
    if mode != 2:
        big = [r for r in p['rects'] if r[4] >= 2 and r[5] >= 2]
        if len(p['rects']) == 1:
            pixels = perimeter(*p['rects'][0][:4])
            if isDotted:
                dotted(pixels, colour)
            else:
                for x, y in pixels:
                    put(x, y, colour)
            done = True
        else:
            inside = set()
            for l, t, r, b, w, h in big:
                inside |= {(x, y) for x in range(l, r + 1) for y in range(t, b + 1)}
            for l, t, r, b, w, h in p['rects']:
                if w >= 2 and h >= 2:
                    for x in range(l, r + 1):
                        for y in range(t, b + 1):
                            if any(n not in inside for n in
                                   ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1))):
                                put(x, y, colour)
                                done = True
                else:
                    row = t + (b - t) // 2
                    dotted(run((l + 1, row), (r - 1, row)), bar)
                    if r - l + 1 > 3:
                        put(l, row - 1, bar)
                        put(r, row + 1, bar)
                    cross((l + (r - l + 1) // 2, t + (b - t + 1) // 2), 3, colour)
                    done = False
    if mode == 2 or not done:
        cross(p['pos'], 3, colour)
        if p['main']:
            circle(p['pos'], colour)
for (x, y), c in sorted(out.items()):
    print(x, y, c)
)PY";
