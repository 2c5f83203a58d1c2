#pragma once

#include "pairvect/module/Pairvect.h"

#include <memory>
#include <mutex>
#include <vector>

class CCoPickRef;

/// A rectangle of gel pixels, bounds included where a rule says so.
struct FilterRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

/// The rules of the exclude filter, its two rectangles and its picking references; the job
/// keeps one for its whole life. Every member access takes the filter's lock.
class CCoExcludeFilter
{
public:
    CCoExcludeFilter();
    ~CCoExcludeFilter();
    CCoExcludeFilter(const CCoExcludeFilter&) = delete;
    CCoExcludeFilter& operator=(const CCoExcludeFilter&) = delete;

    FilterRect GetAreaOfInterest() const;
    void SetAreaOfInterest(const FilterRect& area);
    bool GetUseAreaOfInterest() const;
    void SetUseAreaOfInterest(bool use);
    FilterRect GetExcludeArea() const;
    void SetExcludeArea(const FilterRect& area);
    bool GetUseExcludeArea() const;
    void SetUseExcludeArea(bool use);

    float GetVolumeLimit() const;
    void SetVolumeLimit(float limit);
    float GetAreaLimit() const;
    void SetAreaLimit(float limit);
    float GetPeakHeightUpperLimit() const;
    void SetPeakHeightUpperLimit(float limit);
    float GetPeakHeightLowerLimit() const;
    void SetPeakHeightLowerLimit(float limit);
    float GetSlopeLowMassLimit() const;
    void SetSlopeLowMassLimit(float limit);
    float GetSlopeHighMassLimit() const;
    void SetSlopeHighMassLimit(float limit);

    bool GetIncludeVolume() const;
    void SetIncludeVolume(bool on);
    bool GetIncludeArea() const;
    void SetIncludeArea(bool on);
    bool GetIncludePeakHeight() const;
    void SetIncludePeakHeight(bool on);
    bool GetIncludeLowMass() const;
    void SetIncludeLowMass(bool on);
    bool GetIncludeHiMass() const;
    void SetIncludeHiMass(bool on);
    bool GetFilterOnlyUnconfirmed() const;
    void SetFilterOnlyUnconfirmed(bool on);

    /// Appends reference (taken); false when out of memory (the reference stays with the caller).
    bool AddPickRef(CCoPickRef* reference);
    /// The reference at index, or none.
    CCoPickRef* GetPickRef(SHORT index) const;
    SHORT GetPickRefCount() const;
    /// Deletes every reference.
    void ClearPickRefs();

private:
    template <typename T>
    T Get(const T& member) const
    {
        std::scoped_lock lock(m_lock);
        return member;
    }
    template <typename T>
    void Set(T& member, const T& value)
    {
        std::scoped_lock lock(m_lock);
        member = value;
    }

    mutable std::mutex m_lock;
    FilterRect m_areaOfInterest;
    float m_volumeLimit = 0.0f;
    float m_areaLimit = 0.0f;
    float m_peakHeightUpperLimit = 0.0f;
    float m_peakHeightLowerLimit = 0.0f;
    float m_slopeLowMassLimit = 0.0f;
    float m_slopeHighMassLimit = 0.0f;
    bool m_useAreaOfInterest = false;
    bool m_includeVolume = false;
    bool m_includeArea = false;
    bool m_includePeakHeight = false;
    bool m_includeLowMass = false;
    bool m_includeHiMass = false;
    bool m_filterOnlyUnconfirmed = true;
    FilterRect m_excludeArea;
    bool m_useExcludeArea = false;
    std::vector<std::unique_ptr<CCoPickRef>> m_pickRefs;
};
