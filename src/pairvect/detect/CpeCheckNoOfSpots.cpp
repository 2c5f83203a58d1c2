/*
 * Closes a feedback loop over the seed count: while the count lies outside a band around the
 * estimate, it shifts the threshold step's threshold and sends control back to that step. The loop
 * ends when the count fits, stalls or has used up its rounds.
 */
#include "pairvect/detect/CpeCheckNoOfSpots.h"

#include "pairvect/detect/CSegImg.h"
#include "pairvect/detect/CpeThreshold.h"

#include <algorithm>
#include <cmath>

CpeCheckNoOfSpots::CpeCheckNoOfSpots(CSegImg* segments, unsigned short estimate,
                                     CpeThreshold* thresholdStep, IPairvectJob* owner)
    : CprocessEvent(nullptr, owner), m_estimate(estimate), m_segments(segments),
      m_thresholdStep(thresholdStep)
{
    m_history.fill(-1);
}

bool CpeCheckNoOfSpots::IsStalled(int count)
{
    std::move(m_history.begin() + 1, m_history.end(), m_history.begin());
    // After the shift the first four entries are the previous four counts. A count of 80 on four
    // calls running stalls at the fourth; the initial -1 matches no count.
    const auto same = std::count(m_history.begin(), m_history.begin() + 4, count);
    m_history[4] = count;
    return same >= 3;
}

CprocessEvent::Outcome CpeCheckNoOfSpots::Execute()
{
    if (m_estimate != 0 && m_rounds < kMaxRounds)
    {
        const int count = static_cast<unsigned short>(m_segments->GetSegmentCount());
        // The products compared exactly, not rounded: the sign of factor x estimate - count
        // survives the single rounding of a fused multiply-add.
        const bool tooFew = std::fma(m_lowerFactor, double(m_estimate), -double(count)) > 0;
        const bool tooMany = std::fma(m_upperFactor, double(m_estimate), -double(count)) < 0;
        // Evaluated last, so only counts outside the band enter the history.
        if ((tooFew || tooMany) && !IsStalled(count))
        {
            if (tooFew)
                m_thresholdStep->RaiseThreshold();
            else
                m_thresholdStep->LowerThreshold();
            ++m_rounds;
            return RunFrom(m_thresholdStep);
        }
    }
    Report("Determined appropriate number of spot seeds.");
    return Continue();
}
