/*
 * Holds two process-wide hooks, a property lookup and a provider of default columns; each install
 * hands back the previous hook, so a caller can put it back.
 */
#include "prefs/NColumn.h"

namespace
{
// User-interface thread only.
PropertyLookup s_lookup = nullptr;
ReportColumnDefaults* s_defaults = nullptr;
} // namespace

int FindPropertyByName(const NBaseString& name)
{
    // Id 0 counts as found; a negative answer falls back to the label.
    const int found = s_lookup != nullptr ? s_lookup(name) : -1;
    return found >= 0 ? found : NColumn::kLabelProperty;
}

PropertyLookup InstallPropertyLookup(PropertyLookup lookup)
{
    PropertyLookup previous = s_lookup;
    s_lookup = lookup;
    return previous;
}

ReportColumnDefaults* ReportColumnDefaults::Get()
{
    return s_defaults;
}

ReportColumnDefaults* ReportColumnDefaults::Install(ReportColumnDefaults* defaults)
{
    ReportColumnDefaults* previous = s_defaults;
    s_defaults = defaults;
    return previous;
}
