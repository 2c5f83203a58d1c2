/*
 * Decides whether a category definition passes a set of attribute masks, type rules and a
 * visibility rule. The cheap mask test comes first, then the type rules, then visibility for
 * panes. A new filter has empty masks and kAny rules, so it passes everything.
 */
#include "prefs/CategoryFilter.h"

#include "prefs/CategoryDataBase.h"

void CategoryFilter::Require(std::uint32_t mask, bool on)
{
    if (on)
    {
        // Each bit moves from one mask to the other, so the two never overlap and the last call
        // for a bit wins.
        m_requiredOn |= mask;
        m_requiredOff &= ~mask;
    }
    else
    {
        m_requiredOff |= mask;
        m_requiredOn &= ~mask;
    }
}

bool CategoryFilter::MatchesAttributes(std::uint32_t word) const
{
    return (word & m_requiredOn) == m_requiredOn && (word & m_requiredOff) == 0;
}

bool CategoryFilter::Matches(const CategoryDataBase& definition) const
{
    if (!MatchesAttributes(definition.GetEffectiveAttributes()))
        return false;
    bool allAny = true;
    for (int type = 0; type < 4; ++type)
    {
        const int rule = m_rules[std::size_t(type)];
        if (rule == kAny)
            continue;
        allAny = false;
        // One satisfied rule is enough: with kAccept for types 2 and 3, a "Number" definition
        // fails the first and passes on the second.
        if ((rule == kAccept && type == definition.GetType()) ||
            (rule == kReject && type != definition.GetType()))
            return true;
    }
    return allAny;
}

bool CategoryFilter::MatchesInPane(const CategoryDataBase& definition, bool visible) const
{
    if (!Matches(definition))
        return false;
    const int rule = m_rules[kVisibilityRule];
    // kAccept needs visible true, kReject needs it false.
    return rule == kAny || (rule == kAccept) == visible;
}
