#pragma once

#include "base/NDynamicArray.h"

#include <memory>
#include <vector>

class Gel;
class GroupDatas;
class GroupsManager;
class ScatterData;
class Sheet;

/// The scatter plots of a sheet: one ScatterData per MS-Run of the analysis against the
/// reference MS-Run, with common axis ranges.
class ScatterDatas
{
public:
    enum DisplayMode
    {
        kValues = 0,
        kLogRatios = 1,
        kMA = 2
    };

    ScatterDatas();
    virtual ~ScatterDatas();
    ScatterDatas(const ScatterDatas&) = delete;
    ScatterDatas& operator=(const ScatterDatas&) = delete;

    /// The sheet's MS-Runs, a manager initialised on it and the MS-Run of its reference pane.
    void Build(Sheet* sheet);
    /// A new MS-Run analysis of manager over gels (default settings), then the cells.
    void BuildFromManager(const GroupsManager& manager, const NDynamicArray<Gel*>& gels,
                          Gel* reference);
    /// The cells of the analysis against reference, then the common ranges. Ratio values leave
    /// out the DIGE standards; a standard reference gives way to the next kept MS-Run (the
    /// previous one at the end of the list), which GetReference answers.
    void BuildFromAnalysis(std::unique_ptr<GroupDatas> analysis, Gel* reference);

    /// 0 "Values", 1 "Log Ratios", 2 "MA"; takes effect at the next build.
    void SetDisplayMode(int mode) { m_displayMode = mode; }
    /// 0: the normalised value of the match's first peak; 1: the analysis value.
    void SetValueSource(int source) { m_valueSource = source; }
    [[nodiscard]] int GetDisplayMode() const { return m_displayMode; }
    [[nodiscard]] int GetValueSource() const { return m_valueSource; }
    [[nodiscard]] int GetCellCount() const { return int(m_cells.size()); }
    [[nodiscard]] ScatterData& GetCell(int i) const { return *m_cells[std::size_t(i)]; }
    [[nodiscard]] Gel* GetReference() const { return m_reference; }
    [[nodiscard]] const GroupDatas* GetAnalysis() const { return m_analysis.get(); }

private:
    void BuildCells();
    void ComputeRanges();
    /// The normalised value of the first peak of match in gel; 0 without one.
    [[nodiscard]] float ReadPeakValue(int match, Gel* gel) const;

    std::vector<std::unique_ptr<ScatterData>> m_cells;
    std::unique_ptr<GroupDatas> m_analysis;
    Gel* m_reference = nullptr; // not owned
    int m_displayMode = kValues;
    int m_valueSource = 0;
};
