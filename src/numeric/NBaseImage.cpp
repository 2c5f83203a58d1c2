/*
 * Derives neighbour offsets from the stride, and point limits from the size.
 */
#include "numeric/NBaseImage.h"

void NBaseImage::GetNeighbourOffsets(std::array<int, 8>& offsets) const
{
    const int s = m_stride;
    offsets = {1, 1 - s, -s, -s - 1, -1, s - 1, s, s + 1};
}

void NBaseImage::GetNeighbourhood(bool eightConnected, std::array<int, 8>& offsets,
                                  int& step) const
{
    GetNeighbourOffsets(offsets);
    // Even codes are the axial directions, so a step of 2 from code 0 skips the diagonals.
    step = eightConnected ? 1 : 2;
}

void NBaseImage::ClampPoint(const QPoint& p, QPoint& out) const
{
    out.x = p.x < 0 ? 0 : (p.x > m_width - 1 ? m_width - 1 : p.x);
    out.y = p.y < 0 ? 0 : (p.y > m_height - 1 ? m_height - 1 : p.y);
}
