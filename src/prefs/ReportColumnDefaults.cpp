/*
 * Holds one program-wide pointer that Install swaps, handing back the previous one so that a
 * caller can put it back later.
 */
#include "prefs/ReportColumnDefaults.h"

namespace
{
// User-interface thread only.
ReportColumnDefaults* s_defaults = nullptr;
} // namespace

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

void ReportColumnDefaults::SyncDataColumns(int, NColumnArray&) {}
