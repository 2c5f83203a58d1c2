#pragma once

#include "base/QPoint.h"

#include <array>

/// Geometry of an image with a margin of extra pixels on all four sides.
class NBaseImage
{
public:
    /// The most elements a pixel buffer may hold, margins included (the largest int / 16).
    static constexpr int kMaxElements = 134217727;

    [[nodiscard]] int GetWidth() const { return m_width; }
    [[nodiscard]] int GetHeight() const { return m_height; }
    [[nodiscard]] int GetMargin() const { return m_margin; }
    /// Elements per buffer row: width + 2 x margin for an owning image.
    [[nodiscard]] int GetStride() const { return m_stride; }
    [[nodiscard]] QPoint GetSize() const { return QPoint(m_width, m_height); }

    /// Buffer offsets of the eight neighbours in direction-code order: 0 right, 1 up-right,
    /// 2 up, 3 up-left, 4 left, 5 down-left, 6 down, 7 down-right (y grows downwards).
    void GetNeighbourOffsets(std::array<int, 8>& offsets) const;
    /// The offsets, and the step to walk the codes with: 1 for 8-connectivity, 2 for 4.
    void GetNeighbourhood(bool eightConnected, std::array<int, 8>& offsets, int& step) const;
    /// p moved into columns 0 .. width - 1 and rows 0 .. height - 1 (left and top tested first).
    void ClampPoint(const QPoint& p, QPoint& out) const;

protected:
    NBaseImage() = default;
    ~NBaseImage() = default;

    int m_width = 0;
    int m_height = 0;
    int m_margin = 0;
    int m_stride = 0;
};
