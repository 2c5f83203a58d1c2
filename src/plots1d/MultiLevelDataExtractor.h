#pragma once

#include "plots1d/DataExtractor.h"

/// A chromatogram read once at full scan resolution and kept as a pyramid: each level halves
/// the previous one by pairwise maxima, down to at most 128 points, so zooming never reads the
/// disk again.
class MultiLevelDataExtractor : public DataExtractor
{
public:
    using Levels = std::vector<std::vector<double>>;
    static constexpr int kLevelFloor = 128;

    using DataExtractor::DataExtractor;

    [[nodiscard]] std::unique_ptr<DataExtractor> Clone(Data1d& newOwner) const override;
    /// Reads the whole profile; on failure the old levels stay.
    void Prepare() override;
    /// The whole level with at least one point per pixel over the interval.
    void Extract(double from, double to, int pixelCount, std::vector<double>& x,
                 std::vector<double>& y) override;

    /// Appends halved levels (point j the larger of 2j and 2j + 1, the first on a tie; an odd
    /// last point alone) while the newest holds more than 128 points.
    static void BuildLevels(Levels& levels);
    /// The level for an interval at pixelCount pixels over a run spanning fullLow..fullHigh:
    /// from the coarsest, the first holding at least the points needed; 0 when none does; the
    /// coarsest for an empty interval. counts lists the levels' point counts, finest first.
    [[nodiscard]] static int ChooseLevel(const std::vector<int>& counts, double fullLow,
                                         double fullHigh, double from, double to, int pixelCount);

    [[nodiscard]] const Levels& GetXLevels() const { return m_x; }
    [[nodiscard]] const Levels& GetYLevels() const { return m_y; }

private:
    Levels m_x;
    Levels m_y;
};
