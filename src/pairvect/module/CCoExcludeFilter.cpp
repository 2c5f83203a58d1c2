/*
 * Holds the exclude filter's settings and its picking references behind one mutex. The plain
 * accessors go through Get and Set, which lock, copy one member and unlock, so a rectangle is
 * never read half-written. Several reads in a row are not one snapshot, since another thread may
 * change a setting between them. References belong to the filter from a successful AddPickRef
 * until ClearPickRefs or the destructor.
 */
#include "pairvect/module/CCoExcludeFilter.h"

#include "pairvect/module/CCoPickRef.h"

#include <new>

// Defined here, like the destructor, because the header only forward-declares CCoPickRef and
// destroying the vector of unique_ptr needs the complete type.
CCoExcludeFilter::CCoExcludeFilter() = default;

CCoExcludeFilter::~CCoExcludeFilter()
{
    ClearPickRefs();
}

FilterRect CCoExcludeFilter::GetAreaOfInterest() const
{
    return Get(m_areaOfInterest);
}

void CCoExcludeFilter::SetAreaOfInterest(const FilterRect& value)
{
    Set(m_areaOfInterest, value);
}

bool CCoExcludeFilter::GetUseAreaOfInterest() const
{
    return Get(m_useAreaOfInterest);
}

void CCoExcludeFilter::SetUseAreaOfInterest(bool value)
{
    Set(m_useAreaOfInterest, value);
}

FilterRect CCoExcludeFilter::GetExcludeArea() const
{
    return Get(m_excludeArea);
}

void CCoExcludeFilter::SetExcludeArea(const FilterRect& value)
{
    Set(m_excludeArea, value);
}

bool CCoExcludeFilter::GetUseExcludeArea() const
{
    return Get(m_useExcludeArea);
}

void CCoExcludeFilter::SetUseExcludeArea(bool value)
{
    Set(m_useExcludeArea, value);
}

float CCoExcludeFilter::GetVolumeLimit() const
{
    return Get(m_volumeLimit);
}

void CCoExcludeFilter::SetVolumeLimit(float value)
{
    Set(m_volumeLimit, value);
}

float CCoExcludeFilter::GetAreaLimit() const
{
    return Get(m_areaLimit);
}

void CCoExcludeFilter::SetAreaLimit(float value)
{
    Set(m_areaLimit, value);
}

float CCoExcludeFilter::GetPeakHeightUpperLimit() const
{
    return Get(m_peakHeightUpperLimit);
}

void CCoExcludeFilter::SetPeakHeightUpperLimit(float value)
{
    Set(m_peakHeightUpperLimit, value);
}

float CCoExcludeFilter::GetPeakHeightLowerLimit() const
{
    return Get(m_peakHeightLowerLimit);
}

void CCoExcludeFilter::SetPeakHeightLowerLimit(float value)
{
    Set(m_peakHeightLowerLimit, value);
}

// The limit that CCoExcludeAlg::ApplyRules approaches towards the bottom row of the image.
float CCoExcludeFilter::GetSlopeLowMassLimit() const
{
    return Get(m_slopeLowMassLimit);
}

void CCoExcludeFilter::SetSlopeLowMassLimit(float value)
{
    Set(m_slopeLowMassLimit, value);
}

// The limit that ApplyRules uses at row 0, where its interpolation starts.
float CCoExcludeFilter::GetSlopeHighMassLimit() const
{
    return Get(m_slopeHighMassLimit);
}

void CCoExcludeFilter::SetSlopeHighMassLimit(float value)
{
    Set(m_slopeHighMassLimit, value);
}

bool CCoExcludeFilter::GetIncludeVolume() const
{
    return Get(m_includeVolume);
}

void CCoExcludeFilter::SetIncludeVolume(bool value)
{
    Set(m_includeVolume, value);
}

bool CCoExcludeFilter::GetIncludeArea() const
{
    return Get(m_includeArea);
}

void CCoExcludeFilter::SetIncludeArea(bool value)
{
    Set(m_includeArea, value);
}

bool CCoExcludeFilter::GetIncludePeakHeight() const
{
    return Get(m_includePeakHeight);
}

void CCoExcludeFilter::SetIncludePeakHeight(bool value)
{
    Set(m_includePeakHeight, value);
}

// ApplyRules runs the slope rule only when this flag and GetIncludeHiMass are both set.
bool CCoExcludeFilter::GetIncludeLowMass() const
{
    return Get(m_includeLowMass);
}

void CCoExcludeFilter::SetIncludeLowMass(bool value)
{
    Set(m_includeLowMass, value);
}

bool CCoExcludeFilter::GetIncludeHiMass() const
{
    return Get(m_includeHiMass);
}

void CCoExcludeFilter::SetIncludeHiMass(bool value)
{
    Set(m_includeHiMass, value);
}

bool CCoExcludeFilter::GetFilterOnlyUnconfirmed() const
{
    return Get(m_filterOnlyUnconfirmed);
}

void CCoExcludeFilter::SetFilterOnlyUnconfirmed(bool value)
{
    Set(m_filterOnlyUnconfirmed, value);
}

bool CCoExcludeFilter::AddPickRef(CCoPickRef* reference)
{
    if (!reference)
        return false;
    std::scoped_lock lock(m_lock);
    try
    {
        // Growing the vector is the step that can throw. Once it has succeeded, emplace_back needs
        // no memory, so ownership passes only when nothing can fail any more.
        m_pickRefs.reserve(m_pickRefs.size() + 1);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    m_pickRefs.emplace_back(reference);
    return true;
}

// The filter keeps ownership and the lock ends with the call, so the pointer is valid only until
// ClearPickRefs or the filter's destruction.
CCoPickRef* CCoExcludeFilter::GetPickRef(SHORT index) const
{
    std::scoped_lock lock(m_lock);
    return index < 0 || std::size_t(index) >= m_pickRefs.size() ? nullptr
                                                                : m_pickRefs[std::size_t(index)].get();
}

SHORT CCoExcludeFilter::GetPickRefCount() const
{
    std::scoped_lock lock(m_lock);
    return SHORT(m_pickRefs.size());
}

void CCoExcludeFilter::ClearPickRefs()
{
    // Declared before the lock and so destroyed after it: the references are deleted once the
    // mutex is free again.
    std::vector<std::unique_ptr<CCoPickRef>> references;
    std::scoped_lock lock(m_lock);
    references.swap(m_pickRefs);
}
