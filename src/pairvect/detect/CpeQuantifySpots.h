#pragma once
// Quantifies every spot of one image.

#include "pairvect/detect/CprocessEvent.h"

class CpeSpot;

/// Runs an image's record list (not owned) and reports "Spots quantified".
class CpeQuantifySpots : public CprocessEvent
{
public:
    CpeQuantifySpots(CpeSpot* spots, IPairvectJob* owner);

protected:
    Outcome Execute() override;

private:
    CpeSpot* m_spots;
};
