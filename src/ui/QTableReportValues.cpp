#include "ui/QTableReportValues.h"

#include <cmath>

double QTableReportValues::WidenLower(double bound)
{
    // By the magnitude: a negative bound moves outward too.
    const double widened = bound - std::fabs(bound) * kTolerance;
    return std::isfinite(widened) ? widened : bound;
}

double QTableReportValues::WidenUpper(double bound)
{
    const double widened = bound + std::fabs(bound) * kTolerance;
    return std::isfinite(widened) ? widened : bound;
}
