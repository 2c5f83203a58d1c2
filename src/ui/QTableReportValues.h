#pragma once

#include "base/NString.h"

#include <vector>

/// What the selection by value asks of a table report; the table reports implement it.
class QTableReportValues
{
public:
    /// A column of the report: its name and value kind (1 and 2 are numeric).
    struct Column
    {
        NString name;
        int valueKind = 0;
    };

    virtual ~QTableReportValues() = default;

    /// The report's current columns.
    virtual void GetColumns(std::vector<Column>& out) const = 0;
    /// The smallest and largest value of the column over the report's rows; without any value
    /// the lowest and the largest double, for an unknown column the largest and the lowest.
    virtual void GetColumnRange(const NBaseString& column, double& minimum,
                                double& maximum) const = 0;
    /// Selects the rows whose value v in the column satisfies v >= WidenLower(lower) (when the
    /// lower bound is used) and v <= WidenUpper(upper) (when the upper is used); with both used
    /// and the lower above the upper, v at or above the lower or at or below the upper; every
    /// row when neither is used. Then the report is refreshed.
    virtual void SelectByValue(const NBaseString& column, double lower, double upper,
                               bool useLower, bool useUpper) = 0;

    /// The tolerance of value bounds: a bound moves outward by its magnitude times this, so
    /// that a value printed with six digits still lies within.
    static constexpr double kTolerance = 5e-6;
    /// The bound moved down by |bound| x kTolerance (unchanged when that is not finite).
    [[nodiscard]] static double WidenLower(double bound);
    /// The bound moved up by |bound| x kTolerance (unchanged when that is not finite).
    [[nodiscard]] static double WidenUpper(double bound);
};
