/*
 * Looks up the name of the reference MS-Run and passes it to the text functions of
 * StatisticSettings, which take it as a string instead of fetching it themselves.
 */
#include "statistics/StatisticTexts.h"

#include "msrun/Gel.h"
#include "prefs/StatisticSettings.h"

NString GetReferenceRunName(const StatisticSettings& settings)
{
    const Gel* reference = settings.GetReference();
    return reference != nullptr ? NString(reference->GetName()) : NString();
}

void GetLongLocationText(const StatisticSettings& settings, NString& text)
{
    settings.GetLocationText(text, false, GetReferenceRunName(settings));
}

void AppendStatisticsTitleSuffix(const StatisticSettings& settings, NString& title)
{
    settings.AppendTitleSuffix(title, GetReferenceRunName(settings));
}
