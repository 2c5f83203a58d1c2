/*
 * Turns the location and dispersion settings into wording for titles. The text functions start
 * from the name functions and add a percentage or reference name where it applies;
 * AppendTitleSuffix joins both texts in brackets.
 */
#include "prefs/StatisticSettings.h"

#include <string>

namespace
{
void AppendPercentage(NString& text, int percentage)
{
    text.Append(NStr("("), NStr(std::to_string(percentage).c_str()), NStr("%)"));
}
} // namespace

void StatisticSettings::GetLocationName(NString& text, bool shortForm) const
{
    switch (location)
    {
    case kMean:
        text = "Mean";
        break;
    case kMidrange:
        text = "Midrange";
        break;
    case kReference:
        text = shortForm ? "Reference" : "value from reference MS-Run";
        break;
    default:
        break;
    }
}

void StatisticSettings::GetLocationText(NString& text, bool shortForm,
                                        const NBaseString& referenceName) const
{
    // Zero percent takes precedence over the kind, so even a reference location reads "Median"
    // here.
    if (locationPercentage == 0)
    {
        text = "Median";
        return;
    }
    GetLocationName(text, shortForm);
    if (location == kMean || location == kMidrange)
        AppendPercentage(text, locationPercentage);
    else if (location == kReference && !shortForm && !referenceName.IsEmpty())
        text.Append(NStr(" '"), referenceName, NStr("'"));
}

void StatisticSettings::GetDispersionName(NString& text) const
{
    switch (dispersion)
    {
    case kMsd:
        text = "M.S.D";
        break;
    case kMad:
        text = "M.A.D";
        break;
    case kRange:
        text = "Range";
        break;
    default:
        break;
    }
}

void StatisticSettings::GetDispersionText(NString& text) const
{
    GetDispersionName(text);
    // Only dispersion hides a percentage of 100: M.S.D at 100 stays "M.S.D", while a mean at 100
    // reads "Mean(100%)".
    if (dispersionPercentage != 100)
        AppendPercentage(text, dispersionPercentage);
}

void StatisticSettings::AppendTitleSuffix(NString& title, const NBaseString& referenceName) const
{
    // Both start empty, so an unknown kind contributes no name of its own.
    NString locationText;
    NString dispersionText;
    GetLocationText(locationText, false, referenceName);
    GetDispersionText(dispersionText);
    // With the default settings the title gains " [Mean(100%) and M.S.D]".
    title.Append(NStr(" ["), locationText, NStr(" and "));
    title.Append(dispersionText, NStr("]"));
}
