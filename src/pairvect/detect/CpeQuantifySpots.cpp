/*
 * Runs the record list as a chain of its own and fails the outer chain when that returns 0.
 */
#include "pairvect/detect/CpeQuantifySpots.h"

#include "pairvect/detect/CpeSpot.h"

CpeQuantifySpots::CpeQuantifySpots(CpeSpot* spots, IPairvectJob* owner)
    : CprocessEvent(nullptr, owner), m_spots(spots)
{
}

CprocessEvent::Outcome CpeQuantifySpots::Execute()
{
    if (m_spots->Run() == 0)
        return Finish(0);
    Report("Spots quantified");
    return Continue();
}
