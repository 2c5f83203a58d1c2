/*
 * Stores one ratio's values as given, without checking the numbers or looking into the two spot
 * pointers.
 */
#include "pairvect/module/CCoSpotRatio.h"

CCoSpotRatio::CCoSpotRatio(CCoSpot* primary, CCoSpot* secondary, LONG type, SHORT primaryNumber,
                           SHORT secondaryNumber, float ratio, float quality)
    : m_primary(primary),
      m_secondary(secondary),
      m_primaryNumber(primaryNumber),
      m_secondaryNumber(secondaryNumber),
      m_ratio(ratio),
      m_quality(quality),
      m_type(type)
{
}
