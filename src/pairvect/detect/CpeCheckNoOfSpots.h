#pragma once
// Brings the number of seeds within 10 % of the estimated number of spots.

#include "pairvect/detect/CprocessEvent.h"

#include <array>

class CpeThreshold;
class CSegImg;

/// While the label count lies outside 0.9 .. 1.1 times the estimate, moves the threshold step's
/// bisection and runs the chain again from it. A count that repeats out of range (0 included) for
/// four checks in a row is a stall and is accepted, and so is the count after kMaxRounds reruns.
/// With estimate 0 every count is accepted. Reports "Determined appropriate number of spot
/// seeds." once, when it accepts.
class CpeCheckNoOfSpots : public CprocessEvent
{
public:
    static constexpr int kMaxRounds = 64;

    CpeCheckNoOfSpots(CSegImg* segments, unsigned short estimate, CpeThreshold* thresholdStep,
                      IPairvectJob* owner);

    /// Records count; true when the three counts before it among the last four equal it.
    bool IsStalled(int count);
    int GetRounds() const { return m_rounds; }

protected:
    Outcome Execute() override;

private:
    std::array<int, 5> m_history; // the last out-of-range counts, oldest first; -1: none yet
    unsigned short m_estimate;
    CSegImg* m_segments;
    CpeThreshold* m_thresholdStep;
    double m_upperFactor = 1.1;
    double m_lowerFactor = 0.9;
    int m_rounds = 0;
};
