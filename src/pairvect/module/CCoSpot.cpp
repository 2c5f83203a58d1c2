/*
 * Stores the measured values of a spot behind one mutex. Each getter or setter locks for a single
 * field, so a sequence of calls is not atomic as a whole; GetRecord is the way to read the four
 * record values together.
 */
#include "pairvect/module/CCoSpot.h"

// Identifier and background are not part of the record and stay 0 until set. No lock is needed, as
// no other thread can know the object yet.
CCoSpot::CCoSpot(const Spot* record)
{
    if (!record)
        return;
    m_volume = record->nVolume;
    m_peakHeight = record->nPeakHeight;
    m_normVolume = record->fNormVolume;
    m_slope = record->fSlope;
}

LONG CCoSpot::GetVolume() const
{
    std::scoped_lock lock(m_lock);
    return m_volume;
}

void CCoSpot::SetVolume(LONG volume)
{
    std::scoped_lock lock(m_lock);
    m_volume = volume;
}

LONG CCoSpot::GetPeakHeight() const
{
    std::scoped_lock lock(m_lock);
    return m_peakHeight;
}

void CCoSpot::SetPeakHeight(LONG peakHeight)
{
    std::scoped_lock lock(m_lock);
    m_peakHeight = peakHeight < 0 ? 0 : peakHeight;
}

float CCoSpot::GetNormVolume() const
{
    std::scoped_lock lock(m_lock);
    return m_normVolume;
}

float CCoSpot::GetSlope() const
{
    std::scoped_lock lock(m_lock);
    return m_slope;
}

void CCoSpot::SetSlope(float slope)
{
    std::scoped_lock lock(m_lock);
    m_slope = slope;
}

LONG CCoSpot::GetIdentifier() const
{
    std::scoped_lock lock(m_lock);
    return m_identifier;
}

void CCoSpot::SetIdentifier(LONG identifier)
{
    std::scoped_lock lock(m_lock);
    m_identifier = identifier;
}

LONG CCoSpot::GetBackground() const
{
    std::scoped_lock lock(m_lock);
    return m_background;
}

void CCoSpot::SetBackground(LONG background)
{
    std::scoped_lock lock(m_lock);
    m_background = background;
}

void CCoSpot::SetNormVolume(float volume)
{
    std::scoped_lock lock(m_lock);
    m_normVolume = volume;
}

Spot CCoSpot::GetRecord() const
{
    std::scoped_lock lock(m_lock);
    // One lock covers all four reads, so no setter can run between them. The values go in by
    // position and must follow the order Spot takes them in.
    return Spot{m_volume, m_peakHeight, m_normVolume, m_slope};
}
