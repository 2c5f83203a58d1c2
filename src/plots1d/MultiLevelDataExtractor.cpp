/*
 * Keeps a profile at several resolutions, so that a plot gets about as many points as its pixels
 * need. Prepare reads the full profile and halves it repeatedly; Extract then picks one level for
 * the visible range and yields empty vectors until Prepare has succeeded.
 */
#include "plots1d/MultiLevelDataExtractor.h"

#include "msrun/Gel.h"
#include "plots1d/Data1d.h"

#include <cmath>

// Copies the finished levels, so the clone can extract without a Prepare of its own.
std::unique_ptr<DataExtractor> MultiLevelDataExtractor::Clone(Data1d& newOwner) const
{
    auto copy = std::make_unique<MultiLevelDataExtractor>(newOwner);
    copy->m_x = m_x;
    copy->m_y = m_y;
    return copy;
}

void MultiLevelDataExtractor::Prepare()
{
    const Gel* run = m_owner.GetMSRun();
    if (run == nullptr)
        return;
    const int n = run->GetImageRect().bottom + 1;
    std::vector<double> x;
    std::vector<double> y;
    // Leaves before the clearing below, so a failed extraction keeps the earlier levels.
    if (n < 1 || !m_owner.ExtractProfile(0, n - 1, n, x, y))
        return;
    m_x.clear();
    m_y.clear();
    m_x.push_back(std::move(x));
    m_y.push_back(std::move(y));
    BuildLevels(m_x);
    BuildLevels(m_y);
}

// Each pair is reduced to its larger value, which keeps peaks visible; an odd last value is
// carried over. {3, 7, 5, 2, 4} becomes {7, 5, 4}.
void MultiLevelDataExtractor::BuildLevels(Levels& levels)
{
    if (levels.empty())
        return;
    while (levels.back().size() > std::size_t(kLevelFloor))
    {
        const std::vector<double>& previous = levels.back();
        std::vector<double> next((previous.size() + 1) / 2);
        for (std::size_t j = 0; j < next.size(); ++j)
        {
            const std::size_t k = 2 * j;
            next[j] = k + 1 < previous.size() && previous[k + 1] > previous[k] ? previous[k + 1]
                                                                               : previous[k];
        }
        levels.push_back(std::move(next));
    }
}

int MultiLevelDataExtractor::ChooseLevel(const std::vector<int>& counts, double fullLow,
                                         double fullHigh, double from, double to, int pixelCount)
{
    const int coarsest = int(counts.size()) - 1;
    if (coarsest < 0)
        return -1;
    if (to == from)
        return coarsest;
    // Points needed over the full range. For 0 to 100, a view of 0 to 50 and 800 pixels it is
    // 1600, so counts 8000, 4000, 2000, 1000 give level 2.
    const double needed = std::ceil((fullHigh - fullLow) * pixelCount / (to - from));
    for (int level = coarsest; level >= 0; --level)
        if (counts[std::size_t(level)] >= needed)
            return level;
    return 0;
}

void MultiLevelDataExtractor::Extract(double from, double to, int pixelCount,
                                      std::vector<double>& x, std::vector<double>& y)
{
    if (m_x.empty())
    {
        x.clear();
        y.clear();
        return;
    }
    std::vector<int> counts;
    for (const std::vector<double>& level : m_x)
        counts.push_back(int(level.size()));
    const int level =
        ChooseLevel(counts, m_owner.GetFullLow(), m_owner.GetFullHigh(), from, to, pixelCount);
    // The whole level is returned, not cut to from and to.
    x = m_x[std::size_t(level)];
    y = m_y[std::size_t(level)];
}
