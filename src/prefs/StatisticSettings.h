#pragma once

#include "base/NString.h"

/// The settings of class statistics as the statistics templates keep them: location (0 mean,
/// 1 midrange, 2 reference) and dispersion (0 M.S.D, 1 M.A.D, 2 range) with their percentages,
/// the ratio percentage and the two class names. The statistics subsystem owns its use and adds
/// the reference MS-Run, which no template stores.
struct StatisticSettings
{
    bool operator==(const StatisticSettings& other) const
    {
        return location == other.location && locationPercentage == other.locationPercentage &&
               dispersion == other.dispersion &&
               dispersionPercentage == other.dispersionPercentage &&
               ratioPercentage == other.ratioPercentage && class1.IsEqual(other.class1) &&
               class2.IsEqual(other.class2);
    }

    int location = 0;
    int locationPercentage = 100;
    int dispersion = 0;
    int dispersionPercentage = 100;
    int ratioPercentage = 100;
    NString class1;
    NString class2;
};
