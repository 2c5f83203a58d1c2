#pragma once

#include "base/QRect.h"

#include <algorithm>
#include <cstdint>

/// The outline of a union of pane rectangles as a pixel mask, for shapes within 64 x 64 pixels:
/// each rectangle's edges, cut where another rectangle covers the edge's pixel and its
/// neighbour outside the edge (so none cuts its own edges); when dotted, an edge piece longer
/// than a dot is dotted from its first (top or left) pixel.
namespace outline
{
/// The side of the largest mask; rows are 64-bit words, bit x for column box.left + x.
constexpr int kMaskSide = 64;
/// The side of the small masks drawn as one word.
constexpr int kSmallSide = 8;

/// The rectangles' bounding box; false when one is empty or the box is wider or taller than
/// kMaskSide.
inline bool MaskBox(const QRect* rects, int count, QRect& box)
{
    if (count == 0)
        return true;
    QRect united = rects[0]; // apart from box, which may lie among the rectangles
    for (int i = 0; i < count; ++i)
    {
        const QRect& r = rects[i];
        if (r.left > r.right || r.top > r.bottom)
            return false;
        united.left = std::min(united.left, r.left);
        united.top = std::min(united.top, r.top);
        united.right = std::max(united.right, r.right);
        united.bottom = std::max(united.bottom, r.bottom);
    }
    box = united;
    return std::int64_t(box.right) - box.left < kMaskSide &&
           std::int64_t(box.bottom) - box.top < kMaskSide;
}
/// The outline's rows (box's height of them) for rectangles within box, row by row; whether
/// any pixel is set.
bool OutlineRows(const QRect* rects, int count, const QRect& box, bool dotted,
                 std::uint64_t* mask);
/// The same rows for a box of at most kSmallSide x kSmallSide, worked out on one word (all
/// kSmallSide rows of mask written, those below the box empty).
bool OutlineSmall(const QRect* rects, int count, const QRect& box, bool dotted,
                  std::uint64_t* mask);
/// OutlineSmall for small boxes, OutlineRows for the others.
inline bool Outline(const QRect* rects, int count, const QRect& box, bool dotted,
                    std::uint64_t* mask)
{
    if (box.right - box.left < kSmallSide && box.bottom - box.top < kSmallSide)
        return OutlineSmall(rects, count, box, dotted, mask);
    return OutlineRows(rects, count, box, dotted, mask);
}
} // namespace outline
