#pragma once
// Labels the 8-connected groups of a seed image.

#include "pairvect/detect/CprocessEvent.h"

#include <cstdint>
#include <vector>

class CSegImg;

/// Gives every 8-connected group of seed pixels its own label (1, 2, ... in the raster order of
/// each group's first pixel) and segment in destination. A group that reaches the 2-pixel margin
/// is erased from both images and its label goes to the next group. Labels are 16-bit: a seed
/// image with more than 65535 groups fails the chain (result 0).
class CpeLableSegments : public CprocessEvent
{
public:
    CpeLableSegments(CSegImg* source, CSegImg* destination);

    /// Fills the group at (row, column) with label; 1 when it stays off the margin, else 0
    /// (the group is then erased).
    virtual int FillSegment(int row, int column, unsigned short label);
    /// True when the last run met more groups than labels.
    bool Overflowed() const { return m_overflowed; }

protected:
    Outcome Execute() override;

private:
    CSegImg* m_source;
    CSegImg* m_destination;
    std::vector<std::int32_t> m_stack; // pixel indexes
    bool m_overflowed = false;
};
