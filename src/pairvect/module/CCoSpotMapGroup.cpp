/*
 * Owns the spot maps and spot sets of one group and serves them under a single mutex. Callers hand
 * in raw pointers that the group takes over only when the call returns true, and lookups give back
 * raw pointers to objects it still owns. The lock covers the lookup and not the later use: a map
 * pointer dies once another map is stored under its number.
 */
#include "pairvect/module/CCoSpotMapGroup.h"

#include "pairvect/module/CCoSpotMap.h"
#include "pairvect/module/CCoSpotSet.h"

#include <new>

CCoSpotMapGroup::CCoSpotMapGroup() = default;

CCoSpotMapGroup::~CCoSpotMapGroup()
{
    // Left to themselves the members would go in reverse order of declaration, sets before maps.
    m_spotMaps.clear();
    m_spotSets.clear();
}

std::string CCoSpotMapGroup::GetName() const
{
    std::scoped_lock lock(m_lock);
    return m_name;
}

void CCoSpotMapGroup::SetName(const std::string& name)
{
    std::scoped_lock lock(m_lock);
    m_name = name;
}

LONG CCoSpotMapGroup::GetChemType() const
{
    std::scoped_lock lock(m_lock);
    return m_chemType;
}

void CCoSpotMapGroup::SetChemType(LONG type)
{
    std::scoped_lock lock(m_lock);
    m_chemType = type;
}

SHORT CCoSpotMapGroup::GetSpotMapCount() const
{
    std::scoped_lock lock(m_lock);
    return SHORT(m_spotMaps.size());
}

CCoSpotMap* CCoSpotMapGroup::GetSpotMap(SHORT number) const
{
    std::scoped_lock lock(m_lock);
    const auto found = m_spotMaps.find(number);
    return found == m_spotMaps.end() ? nullptr : found->second.get();
}

bool CCoSpotMapGroup::SetSpotMap(SHORT number, CCoSpotMap* map)
{
    if (!map)
        return false;
    // Declared before the lock and so destroyed after the unlock: the old map is deleted with the
    // mutex free.
    std::unique_ptr<CCoSpotMap> replaced;
    std::scoped_lock lock(m_lock);
    try
    {
        std::unique_ptr<CCoSpotMap>& entry = m_spotMaps[number];
        replaced = std::move(entry);
        entry.reset(map);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

LONG CCoSpotMapGroup::GetSpotSetCount() const
{
    std::scoped_lock lock(m_lock);
    return LONG(m_spotSets.size());
}

CCoSpotSet* CCoSpotMapGroup::GetSpotSet(LONG k) const
{
    std::scoped_lock lock(m_lock);
    return k < 0 || std::size_t(k) >= m_spotSets.size() ? nullptr
                                                         : m_spotSets[std::size_t(k)].get();
}

bool CCoSpotMapGroup::AddSpotSet(CCoSpotSet* set)
{
    if (!set)
        return false;
    std::scoped_lock lock(m_lock);
    try
    {
        // With the room reserved, emplace_back has nothing to allocate, so a failure leaves set
        // with the caller.
        m_spotSets.reserve(m_spotSets.size() + 1);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    m_spotSets.emplace_back(set);
    return true;
}
