/*
 * Keeps the waiting conversions as plain pointers, in the order they were added and each address
 * at most once.
 */
#include "importwin/ImportConversions.h"

#include <algorithm>

ImportConversions& ImportConversions::Get()
{
    static ImportConversions list;
    return list;
}

void ImportConversions::Add(Conversion& conversion)
{
    if (std::find(m_conversions.begin(), m_conversions.end(), &conversion) == m_conversions.end())
        m_conversions.push_back(&conversion);
}

ImportConversions::Conversion* ImportConversions::Find(int serial) const
{
    // With equal serial numbers the conversion added first is found.
    const auto found =
        std::find_if(m_conversions.begin(), m_conversions.end(),
                     [serial](const Conversion* each) { return each->GetSerial() == serial; });
    return found == m_conversions.end() ? nullptr : *found;
}

void ImportConversions::Remove(Conversion& conversion)
{
    const auto found = std::find(m_conversions.begin(), m_conversions.end(), &conversion);
    if (found == m_conversions.end())
        return;
    // Erased before End runs, so that End finds the list without it and may change the list
    // itself.
    m_conversions.erase(found);
    conversion.End();
}
