/*
 * Numbers the 8-connected groups of nonzero seed pixels from 1, in raster order of their first
 * pixel. Execute scans for an unlabelled seed and FillSegment floods from it; a flood that meets
 * the two-pixel margin is undone and erased from both images. The source image is therefore
 * changed by a run.
 */
#include "pairvect/detect/CpeLableSegments.h"

#include "pairvect/detect/CSegImg.h"

#include <stdexcept>

namespace
{
// Neighbours in visiting order: up, up-right, right, down-right, down, down-left, left, up-left.
constexpr int kRowStep[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
// Paired with kRowStep by index: entry 3 is (1, 1), down-right.
constexpr int kColumnStep[8] = {0, 1, 1, 1, 0, -1, -1, -1};
} // namespace

CpeLableSegments::CpeLableSegments(CSegImg* source, CSegImg* destination)
    : m_source(source), m_destination(destination)
{
}

// Returns 1 if the label was kept, 0 if the fill met the margin and was erased. An explicit stack
// replaces recursion, so large segments cannot exhaust the call stack.
int CpeLableSegments::FillSegment(int row, int column, unsigned short label)
{
    unsigned short* seeds = m_source->WholeLabels();
    unsigned short* labels = m_destination->WholeLabels();
    const int rows = m_source->GetHeight();
    const int columns = m_source->GetWidth();
    const auto inMargin = [&](int r, int c)
    { return r < 2 || c < 2 || r >= rows - 2 || c >= columns - 2; };

    int accepted = 1;
    labels[row * columns + column] = label;
    m_stack.assign(1, row * columns + column);
    while (!m_stack.empty())
    {
        const int r = m_stack.back() / columns;
        const int c = m_stack.back() % columns;
        // Margin pixels are not expanded, which keeps neighbour indexes inside the image. The fill
        // goes on after rejection so that every pixel it can reach is marked for the erasing pass.
        if (inMargin(r, c))
        {
            accepted = 0;
            m_stack.pop_back();
            continue;
        }
        bool pushed = false;
        for (int k = 0; k < 8; ++k)
        {
            const int at = (r + kRowStep[k]) * columns + c + kColumnStep[k];
            if (seeds[at] > 0 && labels[at] != label)
            {
                // Labelled when pushed, so no pixel is pushed twice.
                labels[at] = label;
                m_stack.push_back(at);
                pushed = true;
            }
        }
        if (!pushed)
            m_stack.pop_back();
    }
    if (accepted)
        return 1;

    m_stack.assign(1, row * columns + column);
    while (!m_stack.empty())
    {
        const int at = m_stack.back();
        const int r = at / columns;
        const int c = at % columns;
        labels[at] = 0;
        // Clearing the seed as well keeps the scan in Execute from starting here again.
        seeds[at] = 0;
        bool pushed = false;
        if (!inMargin(r, c))
        {
            for (int k = 0; k < 8; ++k)
            {
                const int next = (r + kRowStep[k]) * columns + c + kColumnStep[k];
                if (seeds[next] > 0 && labels[next] == label)
                {
                    labels[next] = 0;
                    seeds[next] = 0;
                    m_stack.push_back(next);
                    pushed = true;
                }
            }
        }
        if (!pushed)
            m_stack.pop_back();
    }
    return 0;
}

CprocessEvent::Outcome CpeLableSegments::Execute()
{
    const int rows = m_source->GetHeight();
    const int columns = m_source->GetWidth();
    const unsigned short* seeds = m_source->WholeLabels();
    const unsigned short* labels = m_destination->WholeLabels();
    if (!seeds || !labels || m_destination->GetHeight() != rows ||
        m_destination->GetWidth() != columns)
        throw std::invalid_argument("segment images must cover stores of one size");
    m_destination->Clear();
    m_overflowed = false;
    int label = 1;
    for (int y = 0; y < rows; ++y)
    {
        for (int x = 0; x < columns; ++x)
        {
            const int at = y * columns + x;
            if (seeds[at] == 0 || labels[at] != 0)
                continue;
            // Tested while label is still an int: 65536 narrowed to 16 bits would be 0, the
            // background. The 65535 segments found so far are kept.
            if (label > 65535)
            {
                m_overflowed = true;
                m_destination->CollectSegmentPixels();
                m_destination->UpdateMinMax();
                return Finish(0);
            }
            if (FillSegment(y, x, static_cast<unsigned short>(label)))
            {
                m_destination->AddSegment(static_cast<unsigned short>(label));
                // Advances only for kept segments, so a rejected number is reused and labels run
                // from 1 without gaps, as CpeGrassFire's loops over 1 to the segment count expect.
                ++label;
            }
        }
    }
    m_destination->CollectSegmentPixels();
    m_destination->UpdateMinMax();
    return Continue();
}
