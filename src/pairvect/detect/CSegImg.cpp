/*
 * Holds labels in a 16-bit store seen through a window and, beside them, a pixel list for each
 * label added. The labels must be in the store and registered with AddSegment before
 * CollectSegmentPixels scans the window and fills the lists that the getters read. The lists are a
 * snapshot: a later change to the store shows only after another collection.
 */
#include "pairvect/detect/CSegImg.h"

#include <vector>

CSegImg::CSegImg(int rows, int columns, int yOffset, int xOffset, CRawImg<unsigned short>* store,
                 int readOnly)
    : CBaseImg(rows, columns, yOffset, xOffset, store, readOnly), m_store(store)
{
}

CSegImg::~CSegImg() = default;

int CSegImg::Clear()
{
    if (m_readOnly)
        return 0;
    if (m_store && WholeLabels())
        m_store->Fill(0);
    else
    {
        const std::vector<double> zeros(std::size_t(std::max(m_width, 0)), 0.0);
        for (int y = 0; y < m_height; ++y)
            WriteRow(y, 0, zeros.data(), m_width);
    }
    m_segments.clear();
    m_segmentCount = 0;
    return 1;
}

int CSegImg::AddSegment(unsigned short label)
{
    // One slot per 16-bit value lets a label index the table without a range check.
    if (m_segments.empty())
        m_segments.resize(65536);
    // Replacing a label's segment leaves the count as it is.
    if (!m_segments[label])
        ++m_segmentCount;
    m_segments[label] = std::make_unique<CSegment>();
    return 1;
}

int CSegImg::CollectSegmentPixels()
{
    if (m_segmentCount == 0)
        return 0;
    // Emptied first, so that a repeated call does not list pixels twice.
    for (auto& segment : m_segments)
    {
        if (segment)
            *segment = CSegment();
    }
    const int storeWidth = m_store->GetWidth();
    for (int y = 0; y < m_height; ++y)
    {
        // The store is read in its own coordinates, while the lists hold window coordinates: with
        // offsets x 10 and y 5 in a store 100 wide, window pixel (0, 0) is at index 510.
        const unsigned short* row =
            m_store->Pixels() + std::size_t(y + m_yOffset) * storeWidth + m_xOffset;
        for (int x = 0; x < m_width; ++x)
        {
            if (row[x] == 0)
                continue;
            CSegment* segment = m_segments[row[x]].get();
            if (!segment)
                continue;
            segment->xs.push_back(static_cast<unsigned short>(x));
            segment->ys.push_back(static_cast<unsigned short>(y));
            ++segment->count;
        }
    }
    return 1;
}

const CSegment* CSegImg::Find(unsigned short label) const
{
    return m_segments.empty() ? nullptr : m_segments[label].get();
}

const std::vector<unsigned>* CSegImg::GetSegmentXs(unsigned short label) const
{
    const CSegment* segment = Find(label);
    return segment ? &segment->xs : nullptr;
}

const std::vector<unsigned>* CSegImg::GetSegmentYs(unsigned short label) const
{
    const CSegment* segment = Find(label);
    return segment ? &segment->ys : nullptr;
}

int CSegImg::GetSegmentSize(unsigned short label) const
{
    const CSegment* segment = Find(label);
    return segment ? segment->count : 0;
}

unsigned short CSegImg::NextSegmentLabel(unsigned short label) const
{
    const double last = GetMax();
    // As an int, next passes 65535 and ends the loop instead of wrapping to 0.
    for (int next = label + 1; next <= 65535 && next <= last; ++next)
    {
        const CSegment* segment = Find(static_cast<unsigned short>(next));
        if (segment && segment->count > 0)
            return static_cast<unsigned short>(next);
    }
    return 0;
}

unsigned short* CSegImg::WholeLabels()
{
    if (m_xOffset != 0 || m_yOffset != 0 || m_width != m_store->GetWidth() ||
        m_height != m_store->GetHeight())
        return nullptr;
    return m_store->Pixels();
}
