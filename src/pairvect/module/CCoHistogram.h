#pragma once

#include "pairvect/module/Pairvect.h"

#include <vector>

/// The ratio histogram of one ordered pair of spot maps and one ratio type, with its fitted
/// model; the normalisation fills it, the job hands its curves to clients.
struct CCoHistogram
{
    SHORT primaryNumber = 0;
    SHORT secondaryNumber = 0;
    LONG type = VOL_RATIO;
    std::vector<double> model;
    std::vector<double> data;
    std::vector<double> xAxis;
    double modelSigma = 0.0;
    double modelCenter = 0.0;
    double modelAmplitude = 0.0;
    double dataSD = 0.0;
};
