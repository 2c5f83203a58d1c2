#pragma once

#include "base/NDynamicArray.h"
#include "base/QRect.h"

#include <cstdint>

/// A path on the pixel grid: a start point and a sequence of direction codes (0 right, then
/// counter-clockwise on screen: 1 up-right, 2 up, 3 up-left, 4 left, 5 down-left, 6 down,
/// 7 down-right; y grows downwards), with its end point and inclusive bounding rectangle.
/// The members are read directly by the code that draws and maps outlines.
class NChainCode
{
public:
    /// Empty path at (0, 0) with storage for exactly capacity codes.
    explicit NChainCode(int capacity = 0);
    NChainCode(const NChainCode& other);
    /// The closed outline of the rectangle (see SetRectangle).
    explicit NChainCode(const QRect& rect);
    virtual ~NChainCode() = default;
    NChainCode& operator=(const NChainCode& other);

    /// Room for n codes, keeping the present ones; false when the storage cannot be had.
    [[nodiscard]] bool Reserve(int n);
    /// Empties the path (storage kept) and begins it at p with room for capacity codes.
    void SetStart(const QPoint& p, int capacity);
    /// Appends one step (code 0 to 7). Throws QMemoryException when the codes cannot grow.
    void AddCode(std::uint8_t code);
    /// Continues the path to p: one step to a neighbour, a digital line to a farther point,
    /// nothing to the end point itself.
    void AddPoint(const QPoint& p);
    /// Appends the digital straight line from the end point to end + d.
    void AddLine(const QPoint& d);
    void LineTo(const QPoint& p);
    /// Down the left side, along the bottom, up the right side and back along the top.
    void SetRectangle(const QRect& rect);
    /// The same closed outline into out, started at the leftmost point of its top row (only
    /// points left of the start count).
    void RotateToTopLeft(NChainCode& out) const;
    /// Restarts the closed outline at its top-left point and replaces clockwise corner pairs of
    /// steps by single steps; start, end and bounds stay.
    void MergeCorners();

    /// The unit step of a code.
    [[nodiscard]] static QPoint GetStep(std::uint8_t code);

    NDynamicArray<std::uint8_t> codes;
    QPoint start;
    QPoint end;       // start plus the steps of all codes
    QRect bounds;     // covers every point of the path
};
