/*
 * Builds pixel paths as direction codes and tidies closed outlines. SetStart resets the path;
 * AddCode, AddPoint and AddLine then append codes and move end and bounds along with them, LineTo
 * and SetRectangle going through AddLine. RotateToTopLeft replays the codes from another start
 * point, and MergeCorners relies on it before shortening the codes in place.
 */
#include "numeric/NChainCode.h"

#include "base/NException.h"

#include <array>
#include <cassert>
#include <climits>
#include <cstdlib>

namespace
{
// One past the last code, so it can mark both a zero offset and a pair without a merge.
constexpr std::uint8_t kNoStep = 8;

// Must stay the inverse of kCodeOf: code 1 is (1, -1), found there at row 0, column 2.
constexpr std::array<QPoint, 8> kSteps = {QPoint(1, 0),  QPoint(1, -1), QPoint(0, -1),
                                          QPoint(-1, -1), QPoint(-1, 0), QPoint(-1, 1),
                                          QPoint(0, 1),  QPoint(1, 1)};

// Code of a unit offset, indexed by (dy + 1, dx + 1).
constexpr std::uint8_t kCodeOf[3][3] = {{3, 2, 1}, {4, kNoStep, 0}, {5, 6, 7}};

// (first, second) -> the single step replacing a clockwise corner, kNoStep when none.
constexpr std::array<std::array<std::uint8_t, 8>, 8> kMergeTable = []
{
    // Each entry equals the sum of its two steps, so a merge leaves the path's end where it was: 0
    // then 6 is (1, 0) + (0, 1) = (1, 1), code 7.
    std::array<std::array<std::uint8_t, 8>, 8> table{};
    for (auto& row : table)
        row.fill(kNoStep);
    table[0][6] = 7; // 90 degree corners
    table[2][0] = 1;
    table[4][2] = 3;
    table[6][4] = 5;
    table[0][5] = 6; // 135 degree corners
    table[1][6] = 0;
    table[2][7] = 0;
    table[3][0] = 2;
    table[4][1] = 2;
    table[5][2] = 4;
    table[6][3] = 4;
    table[7][4] = 6;
    return table;
}();
} // namespace

NChainCode::NChainCode(int capacity) : codes(capacity)
{
}

NChainCode::NChainCode(const NChainCode& other) : codes(0)
{
    *this = other;
}

NChainCode::NChainCode(const QRect& rect)
{
    SetRectangle(rect);
}

NChainCode& NChainCode::operator=(const NChainCode& other)
{
    if (this == &other)
        return *this;
    // Copied first, so that a failure throws before start, end and bounds change.
    if (!codes.CopyFrom(other.codes))
        throw QMemoryException();
    start = other.start;
    end = other.end;
    bounds = other.bounds;
    return *this;
}

bool NChainCode::Reserve(int n)
{
    return codes.Reserve(n, true);
}

void NChainCode::SetStart(const QPoint& p, int capacity)
{
    (void)codes.SetCount(0);
    // A refused reservation is not fatal: appending grows the storage as needed.
    (void)Reserve(capacity);
    start = p;
    end = p;
    bounds = QRect(p.x, p.y, p.x, p.y);
}

void NChainCode::AddCode(std::uint8_t code)
{
    assert(code < 8);
    if (!codes.Add(code))
        throw QMemoryException();
    end += kSteps[code];
    bounds.Include(end);
}

void NChainCode::AddPoint(const QPoint& p)
{
    const QPoint d = p - end;
    if (std::abs(d.x) > 1 || std::abs(d.y) > 1)
    {
        AddLine(d);
        return;
    }
    // Both differences are within -1 to 1 here, which keeps the indices within 0 to 2.
    const std::uint8_t code = kCodeOf[d.y + 1][d.x + 1];
    if (code != kNoStep && !codes.Add(code))
        throw QMemoryException();
    end = p;
    bounds.Include(p);
}

void NChainCode::AddLine(const QPoint& d)
{
    const int ax = std::abs(d.x);
    const int ay = std::abs(d.y);
    const std::uint8_t horizontal = d.x < 0 ? 4 : 0;
    const std::uint8_t vertical = d.y < 0 ? 2 : 6;
    const std::uint8_t diagonal = d.x >= 0 ? (d.y >= 0 ? 7 : 1) : (d.y >= 0 ? 5 : 3);
    const bool mostlyHorizontal = ax >= ay;
    const int major = mostlyHorizontal ? ax : ay;
    const int minor = mostlyHorizontal ? ay : ax;
    const std::uint8_t axial = mostlyHorizontal ? horizontal : vertical;
    // Summed in 64 bits so the check itself cannot overflow. Reserving everything here is why the
    // loop ignores the results of Add.
    if (std::int64_t(codes.GetCount()) + major > INT_MAX
        || !codes.Reserve(codes.GetCount() + major, true))
        throw QMemoryException();
    // The error term spreads the minor steps evenly: d = (5, 2) starts at -1 and yields 0, 7, 0,
    // 7, 0. A zero d appends nothing.
    int err = 2 * minor - major;
    for (int i = 0; i < major; ++i)
    {
        if (err <= 0)
        {
            codes.Add(axial);
            err += 2 * minor;
        }
        else
        {
            codes.Add(diagonal);
            err += 2 * (minor - major);
        }
    }
    end += d;
    // The line never turns back in x or y, so its two ends bound it.
    bounds.Include(end);
}

void NChainCode::LineTo(const QPoint& p)
{
    AddLine(p - end);
}

void NChainCode::SetRectangle(const QRect& rect)
{
    SetStart(QPoint(rect.left, rect.top), 256);
    LineTo(QPoint(rect.left, rect.bottom));
    LineTo(QPoint(rect.right, rect.bottom));
    LineTo(QPoint(rect.right, rect.top));
    LineTo(QPoint(rect.left, rect.top));
}

void NChainCode::RotateToTopLeft(NChainCode& out) const
{
    if (&out == this)
    {
        // out is rebuilt from scratch: read from a copy.
        const NChainCode copy(*this);
        copy.RotateToTopLeft(out);
        return;
    }
    const int count = codes.GetCount();
    out.SetStart(start, count);
    QPoint best = start;
    int k = 0;
    QPoint c = start;
    for (int i = 0; i < count; ++i)
    {
        if (c.y == bounds.top && c.x < best.x)
        {
            best = c;
            k = i;
            // Discards what was collected so far; the codes before k are appended after the loop,
            // which joins up only because the outline is closed.
            out.SetStart(best, count);
        }
        out.AddCode(codes[i]);
        c += kSteps[codes[i]];
    }
    for (int i = 0; i < k; ++i)
        out.AddCode(codes[i]);
}

void NChainCode::MergeCorners()
{
    if (codes.GetCount() == 0)
        return;
    // The pair formed by the last and first codes is never tested, so this choice of start decides
    // which corner is left alone.
    RotateToTopLeft(*this);
    bool merged = true;
    // A merged step can form a corner with the code already written before it, hence further
    // passes: 0, 7, 4 becomes 0, 6, then 7. Each merge removes a code, so the loop ends.
    while (merged && codes.GetCount() > 0)
    {
        merged = false;
        const int count = codes.GetCount();
        int w = 0;
        std::uint8_t cur = codes[0];
        for (int i = 1; i < count; ++i)
        {
            const std::uint8_t prev = cur;
            cur = codes[i];
            const std::uint8_t single = kMergeTable[prev][cur];
            if (single != kNoStep)
            {
                // The merged step may merge again with the next one.
                cur = single;
                merged = true;
            }
            else
            {
                // w stays below i, so writing in place never overwrites an unread code.
                codes[w++] = prev;
            }
        }
        codes[w++] = cur;
        (void)codes.SetCount(w);
    }
}

QPoint NChainCode::GetStep(std::uint8_t code)
{
    return kSteps[code];
}
