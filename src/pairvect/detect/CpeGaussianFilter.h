#pragma once
// The smoothing filter step.

#include "pairvect/detect/CpeFilter.h"

/// With the owner's algorithm number 50 a normalised Gaussian of standard deviation 3, each
/// weight rounded to 14 decimals; otherwise (and without an owner) a box average of 1/81.
class CpeGaussianFilter : public CpeFilter
{
public:
    CpeGaussianFilter(CBaseImg* source, CBaseImg* destination, IPairvectJob* owner);
};
