#pragma once

#include "pairvect/module/Pairvect.h"

class CCoSpot;

/// The ratio of one spot set between two of its spot maps; nothing changes it after
/// construction, so it has no lock.
class CCoSpotRatio
{
public:
    /// The spots are not owned (they belong to their spot maps) and may be none.
    CCoSpotRatio(CCoSpot* primary, CCoSpot* secondary, LONG type, SHORT primaryNumber,
                 SHORT secondaryNumber, float ratio, float quality);

    float GetRatio() const { return m_ratio; }
    float GetQuality() const { return m_quality; }
    LONG GetType() const { return m_type; }
    SHORT GetPrimaryNumber() const { return m_primaryNumber; }
    SHORT GetSecondaryNumber() const { return m_secondaryNumber; }
    CCoSpot* GetPrimarySpot() const { return m_primary; }
    CCoSpot* GetSecondarySpot() const { return m_secondary; }
    bool Matches(SHORT primaryNumber, SHORT secondaryNumber, LONG type) const
    {
        return primaryNumber == m_primaryNumber && secondaryNumber == m_secondaryNumber
               && type == m_type;
    }

private:
    CCoSpot* m_primary;   // not owned
    CCoSpot* m_secondary; // not owned
    SHORT m_primaryNumber;
    SHORT m_secondaryNumber;
    float m_ratio;
    float m_quality;
    LONG m_type; // a RATIO_TYPE value
};
