#pragma once
// The seed step: local maxima high enough.

#include "pairvect/detect/CprocessEvent.h"

#include <vector>

class CBaseImg;
class CSegImg;

/// Marks 1 in destination where source has a 9 x 9 local maximum (no neighbour strictly greater)
/// above the cut, 0 elsewhere; pixels within 4 of an edge are never written. The threshold is the
/// middle of a bisection interval in percent below the source's maximum: a higher threshold gives
/// more seeds. With allMaxima every local maximum is a seed.
class CpeThreshold : public CprocessEvent
{
public:
    CpeThreshold(CBaseImg* source, CSegImg* destination, int allMaxima);

    virtual double GetThreshold() const { return m_threshold; }
    /// More seeds at the next run.
    virtual void RaiseThreshold()
    {
        m_lowerBound = m_threshold;
        m_moved = true;
    }
    /// Fewer seeds at the next run.
    virtual void LowerThreshold()
    {
        m_upperBound = m_threshold;
        m_moved = true;
    }

protected:
    Outcome Execute() override;

private:
    CBaseImg* m_source;
    CSegImg* m_destination;
    double m_threshold = 0.0;
    double m_lowerBound = 0.0;
    double m_upperBound = 100.0;
    int m_allMaxima;
    // A run after the threshold moved (the source unchanged) only redoes the marks: the local
    // maxima of the last full run (store offsets in raster order, with their values) and the
    // pixels marked since.
    std::vector<int> m_maxima;
    std::vector<double> m_maximumValues;
    std::vector<int> m_marked;
    bool m_maximaKept = false;
    bool m_moved = false;
};
