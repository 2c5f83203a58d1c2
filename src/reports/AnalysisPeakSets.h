#pragma once

#include "ui/NColumn.h"

#include <vector>

class NBaseString;
class Sheet;

/// The peak-set check columns of the analysis tables: for each such column, which rows' matches
/// hold a peak of the peak set it names. The bits exist only when the sheet's matches are the
/// rows the table shows (the same count); otherwise the cells have no value.
class AnalysisPeakSets
{
public:
    AnalysisPeakSets() = default;
    AnalysisPeakSets(const AnalysisPeakSets&) = delete;
    AnalysisPeakSets& operator=(const AnalysisPeakSets&) = delete;
    /// Drops a pending undo-batch step of an edit.
    ~AnalysisPeakSets();

    /// One bit set per column of property 95 in columns (each made editable), in column order,
    /// over rows whose matches are rowMatches. None without a sheet or when the sheet's rows are
    /// not as many as rowMatches.
    void Build(Sheet* sheet, NColumnArray& columns, const std::vector<int>& rowMatches);
    void Clear() { m_bits.clear(); }

    /// The row's bit of the setIndex-th peak-set column; false when no such bit exists.
    [[nodiscard]] bool Get(int setIndex, int row, bool& member) const;
    /// Changes the bit when it exists.
    void Set(int setIndex, int row, bool member);

    /// Adds the peaks that match holds in the sheet's MS-Runs to the peak set name of their
    /// MS-Run (add), or removes them, with undo; the next change is a separate undo step
    /// (a new batch opens at the next idle time).
    static void SetMatchInPeakSet(Sheet& sheet, int match, const NBaseString& name, bool add);

private:
    std::vector<std::vector<bool>> m_bits;
};
