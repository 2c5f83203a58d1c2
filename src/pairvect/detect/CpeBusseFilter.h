#pragma once
// The Laplace-type filter step.

#include "pairvect/detect/CpeFilter.h"

/// A positive centre inside a negative surround, its weights summing to zero: high on
/// blob-shaped maxima, zero on flat areas.
class CpeBusseFilter : public CpeFilter
{
public:
    CpeBusseFilter(CBaseImg* source, CBaseImg* destination, IPairvectJob* owner);
};
