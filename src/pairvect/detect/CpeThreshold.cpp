#include "pairvect/detect/CpeThreshold.h"

#include "pairvect/detect/CSegImg.h"

#include <algorithm>
#include <vector>

CpeThreshold::CpeThreshold(CBaseImg* source, CSegImg* destination, int allMaxima)
    : m_source(source), m_destination(destination), m_allMaxima(allMaxima)
{
}

CprocessEvent::Outcome CpeThreshold::Execute()
{
    m_threshold = m_lowerBound + (m_upperBound - m_lowerBound) * 0.5;
    const double top = m_source->GetMax();
    const double cut = top - top * m_threshold / 100.0;
    const int rows = m_source->GetHeight();
    const int columns = m_source->GetWidth();
    if (rows >= 9 && columns >= 9)
    {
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
        std::vector<double> marks(width);
        for (int y = 4; y < rows - 4; ++y)
        {
            load(y + 4);
            const double* row = &values[std::size_t(y % 9) * width];
            for (int x = 4; x < columns - 4; ++x)
            {
                double windowMax = across[x];
                for (int i = 1; i < 9; ++i)
                    windowMax = std::max(windowMax, across[std::size_t(i) * width + x]);
                const double v = row[x];
                marks[std::size_t(x)] = windowMax <= v && (m_allMaxima || v > cut) ? 1.0 : 0.0;
            }
            m_destination->WriteRow(y, 4, &marks[4], columns - 8);
        }
    }
    m_destination->UpdateMinMax();
    return Continue();
}
