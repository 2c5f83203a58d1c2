#pragma once

#include "pairvect/module/Pairvect.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CCoSpotMap;
class CCoSpotSet;

/// Everything one job knows about its gels: spot maps by number 1..n and spot sets by position;
/// spot k of every map belongs to spot set k. Every field access takes the group's lock.
class CCoSpotMapGroup
{
public:
    CCoSpotMapGroup();
    /// Deletes the spot maps first, then the spot sets.
    ~CCoSpotMapGroup();
    CCoSpotMapGroup(const CCoSpotMapGroup&) = delete;
    CCoSpotMapGroup& operator=(const CCoSpotMapGroup&) = delete;

    std::string GetName() const;
    void SetName(const std::string& name);
    LONG GetChemType() const;
    void SetChemType(LONG type);

    SHORT GetSpotMapCount() const;
    /// The map under number, or none.
    CCoSpotMap* GetSpotMap(SHORT number) const;
    /// Stores map (taken) under number, deleting the map held there; false for none or when out
    /// of memory (the map stays with the caller).
    bool SetSpotMap(SHORT number, CCoSpotMap* map);

    LONG GetSpotSetCount() const;
    /// Spot set k, or none outside 0 .. count - 1.
    CCoSpotSet* GetSpotSet(LONG k) const;
    /// Appends set (taken); false for none or when out of memory (the set stays with the caller).
    bool AddSpotSet(CCoSpotSet* set);
    /// Measures spot set k from its contour; false when there is none or it cannot be measured.
    bool MeasureSpotSet(LONG k);

private:
    mutable std::mutex m_lock;
    std::string m_name;
    LONG m_chemType = 0;
    std::map<SHORT, std::unique_ptr<CCoSpotMap>> m_spotMaps;
    std::vector<std::unique_ptr<CCoSpotSet>> m_spotSets;
};
