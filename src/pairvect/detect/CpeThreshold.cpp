/*
 * Turns a source image into seed marks by finding local maxima and keeping those above a cut set
 * by the current threshold. A full run scans the source through a ring of nine rows and remembers
 * each maximum with its value. After RaiseThreshold or LowerThreshold the next run can redo the
 * marks from that memory alone, provided the destination gives direct access to labels of the
 * source's size.
 */
#include "pairvect/detect/CpeThreshold.h"

#include "pairvect/detect/CSegImg.h"

#include <algorithm>
#include <utility>
#include <vector>

CpeThreshold::CpeThreshold(CBaseImg* source, CSegImg* destination, int allMaxima)
    : m_source(source), m_destination(destination), m_allMaxima(allMaxima)
{
}

CprocessEvent::Outcome CpeThreshold::Execute()
{
    // The first run uses 50, so a source maximum of 1000 gives a cut of 500. After RaiseThreshold
    // the threshold is 75 and the cut 250.
    m_threshold = m_lowerBound + (m_upperBound - m_lowerBound) * 0.5;
    const double top = m_source->GetMax();
    const double cut = top - top * m_threshold / 100.0;
    const int rows = m_source->GetHeight();
    const int columns = m_source->GetWidth();
    unsigned short* marks = m_destination->WholeLabels();
    if (marks && (m_destination->GetHeight() != rows || m_destination->GetWidth() != columns))
        marks = nullptr;
    // The flag is cleared even when the shortcut cannot be taken, so one move serves one run.
    const bool again = std::exchange(m_moved, false) && m_maximaKept && marks;
    if (again)
    {
        // Only the label step ran in between, which clears marks and sets none.
        for (const int at : m_marked)
            marks[at] = 0;
        m_marked.clear();
        for (std::size_t k = 0; k < m_maxima.size(); ++k)
        {
            if (m_allMaxima || m_maximumValues[k] > cut)
            {
                marks[m_maxima[k]] = 1;
                m_marked.push_back(m_maxima[k]);
            }
        }
    }
    else if (rows >= 9 && columns >= 9)
    {
        m_maxima.clear();
        m_maximumValues.clear();
        m_marked.clear();
        // Rows y - 4 .. y + 4 of the source and of its maximum over 9 columns, in rings: source
        // row r is in slot r % 9.
        const std::size_t width = std::size_t(columns);
        std::vector<double> values(width * 9);
        std::vector<double> across(width * 9);
        const auto load = [&](int r)
        {
            double* row = &values[std::size_t(r % 9) * width];
            double* out = &across[std::size_t(r % 9) * width];
            m_source->ReadRow(r, 0, row, columns);
            for (int x = 4; x < columns - 4; ++x)
                out[x] = *std::max_element(row + x - 4, row + x + 5);
        };
        for (int r = 0; r < 8; ++r)
            load(r);
        std::vector<double> rowMarks(width);
        for (int y = 4; y < rows - 4; ++y)
        {
            // Row y + 4 overwrites row y - 5, which has just left the window: at y = 5, row 9
            // takes the slot of row 0.
            load(y + 4);
            const double* row = &values[std::size_t(y % 9) * width];
            for (int x = 4; x < columns - 4; ++x)
            {
                double windowMax = across[x];
                for (int i = 1; i < 9; ++i)
                    windowMax = std::max(windowMax, across[std::size_t(i) * width + x]);
                const double v = row[x];
                const bool maximum = windowMax <= v;
                const bool marked = maximum && (m_allMaxima || v > cut);
                rowMarks[std::size_t(x)] = marked ? 1.0 : 0.0;
                // Maxima under the cut are kept too, because a higher threshold may select them
                // later without a new scan.
                if (maximum && marks)
                {
                    m_maxima.push_back(y * columns + x);
                    m_maximumValues.push_back(v);
                    if (marked)
                        m_marked.push_back(y * columns + x);
                }
            }
            m_destination->WriteRow(y, 4, &rowMarks[4], columns - 8);
        }
    }
    m_maximaKept = (again || (rows >= 9 && columns >= 9)) && marks;
    m_destination->UpdateMinMax();
    return Continue();
}
