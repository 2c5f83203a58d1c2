/*
 * Carries the Options pages' values between the preferences and plain structs, and decides on the
 * way back what is stored and which views are refreshed. Read turns stored numbers into list
 * indices or names that a page can select. Apply compares old and new where a refresh depends on
 * it, and writes the new value before calling OptionsRefresh, because the refreshing side may read
 * it back from the preferences. The display colours are kept in the global colour table, so their
 * old values come from a snapshot that the caller passes in.
 */
#include "app/OptionsPageValues.h"

#include "app/OptionsRefresh.h"
#include "base/NNumberStr.h"
#include "base/NStr.h"
#include "base/NStringArray.h"
#include "prefs/NUserPreferences.h"
#include "prefs/ParseNumber.h"
#include "prefs/UserParameterInformation.h"
#include "prefs/ValueTypes.h"
#include "view/GlobalColorTable.h"

namespace
{
constexpr int kMassStepDigits = 6;
constexpr int kAutomaticNotation = 3;
constexpr int kUnitCount = 3;
constexpr int kDualColorCount = 6;
/// Colours the first five entries of the Display page share one change test.
constexpr int kPeakColorCount = 5;

/// The index of the entry whose text equals name with regard to case; 0 when none does.
NString SelectByName(const NStringArray& names, const NBaseString& name)
{
    for (int i = 0; i < names.GetCount(); ++i)
        if (names[i]->IsEqual(name))
            return *names[i];
    // A stored name missing from the list falls back to the first entry, so applying the values
    // untouched then stores that entry's type. An empty list gives an empty string.
    return names.GetCount() > 0 ? *names[0] : NString();
}

/// Stores the number of name in choice when it differs; true when stored.
bool StoreTypeByName(ValueTypeChoice& choice, const NBaseString& name)
{
    // The numbers are compared, not the names, so a name that maps to the stored number changes
    // nothing and causes no report refresh.
    const int type = GetValueTypeFromName(name);
    if (type == choice.GetType())
        return false;
    choice.Set(type, NStr(""));
    return true;
}
} // namespace

NString FormatMassStep(float step)
{
    // Six digits hide the noise of widening a float: 0.1f becomes 0.10000000149 as a double and is
    // still shown as 0.1.
    return NString(NNumberStr(double(step), kMassStepDigits, kAutomaticNotation));
}

GeneralPageValues GeneralPageValues::Read(const NUserPreferences& preferences)
{
    GeneralPageValues values;
    values.vertical = preferences.lcms.axisInverted;
    // A stored mode other than 1 reads as off, and Apply then writes it back as 0.
    values.massStepMode = preferences.lcms.precisionMode == 1;
    values.massStepText = FormatMassStep(preferences.lcms.importMassStep);
    values.endImportMessage = preferences.lcms.endImportMessage;
    values.checkUpdateAtStartup = preferences.checkUpdateAtStartup;
    return values;
}

void GeneralPageValues::Apply(NUserPreferences& preferences, OptionsRefresh& refresh) const
{
    NLCMSPreferences& lcms = preferences.lcms;
    // Has to be compared before the assignment below, after which the two values are equal.
    const bool orientationChanged = vertical != lcms.axisInverted;
    lcms.axisInverted = vertical;
    if (orientationChanged)
    {
        // The preference is stored by now, as it must be: SheetsOptionsRefresh ignores the
        // argument of SetPlotWindowsOrientation, and the plots read the preference instead.
        refresh.RelayoutCurrentSheet();
        refresh.RelayoutAllStacks();
        refresh.SetPaneOrientation(vertical);
        refresh.SetPlotWindowsOrientation(vertical);
    }
    lcms.endImportMessage = endImportMessage;
    preferences.checkUpdateAtStartup = checkUpdateAtStartup;
    lcms.precisionMode = massStepMode ? 1 : 0;
    // A step of 0 or less would fail every import and is refused when the file is read back.
    double step = kNoNumber;
    (void)ParseNumber(
        std::string_view(massStepText.GetText(), std::size_t(massStepText.GetLength())), step);
    // The sign is tested on the float because that is what gets stored: 1e-50 is positive as a
    // double but becomes 0 as a float, and so keeps the old step.
    if (step != kNoNumber && float(step) > 0.0f)
        lcms.importMassStep = float(step);
    // Set on each Apply, changed or not: a text matching "Version 1" selects 0, any other text
    // selects 1.
    SetCurrentDetector(detectorText.Matches(NStr("Version 1"), false) ? 0 : 1);
}

const char* FillCoordinateUnitChoices(int index)
{
    static const char* const kNames[kUnitCount] = {"m/z and Time", "Pixels", "m/z and SpectrumID"};
    return index >= 0 && index < kUnitCount ? kNames[index] : "";
}

const char* GetDualColorPairName(int index)
{
    // The order is part of the stored format, as the preference holds the index plus one: "Green +
    // Magenta" at index 2 is stored as 3.
    static const char* const kNames[kDualColorCount] = {"Red + Cyan",      "Cyan + Red",
                                                        "Green + Magenta", "Magenta + Green",
                                                        "Blue + Yellow",   "Yellow + Blue"};
    return index >= 0 && index < kDualColorCount ? kNames[index] : "";
}

DisplayPageValues DisplayPageValues::Read(const NUserPreferences& preferences)
{
    DisplayPageValues values;
    for (int i = 0; i < kColorCount; ++i)
        values.colors[i] = GlobalColorTable::Get(NUserPreferences::kDisplayColorEntries[i]);
    const int unit = preferences.displayedUnit;
    // Units 0 to 2 are list indices as they stand; a stored 3 gives -1, which Apply leaves alone.
    values.unitIndex = unit >= 0 && unit < kUnitCount ? unit : -1;
    // The stored pair counts from 1: 1 gives index 0 and 6 gives index 5, while 0 or 7 falls
    // outside the list and gives -1.
    const int pair = preferences.dualColor - 1;
    values.dualColorIndex = pair >= 0 && pair < kDualColorCount ? pair : -1;
    values.selectionOutliner = preferences.selectionOutliner;
    return values;
}

void DisplayPageValues::ResetColors()
{
    for (int i = 0; i < kColorCount; ++i)
        colors[i] =
            NUserPreferences::GetDefaultDisplayColor(NUserPreferences::kDisplayColorEntries[i]);
}

void DisplayPageValues::Apply(const DisplayPageValues& before, NUserPreferences& preferences,
                              OptionsRefresh& refresh) const
{
    bool repaintViews = false;
    bool peakColorsChanged = false;
    // One flag covers the five entries, so a change to a single colour writes all five back.
    for (int i = 0; i < kPeakColorCount; ++i)
        peakColorsChanged = peakColorsChanged || !(colors[i] == before.colors[i]);
    if (peakColorsChanged)
    {
        for (int i = 0; i < kPeakColorCount; ++i)
            GlobalColorTable::Set(NUserPreferences::kDisplayColorEntries[i],
                                  QColor(colors[i].red, colors[i].green, colors[i].blue, 0));
        repaintViews = true;
        refresh.InvalidateImageArea();
    }
    const QColor& plot = colors[kPeakColorCount];
    const bool backgroundChanged = !(plot == before.colors[kPeakColorCount]);
    if (backgroundChanged)
        GlobalColorTable::Set(NUserPreferences::kDisplayColorEntries[kPeakColorCount],
                              QColor(plot.red, plot.green, plot.blue, 0));
    // A list without a selection keeps the stored value: -1 or 0 would make the next start
    // refuse the whole preferences group.
    if (unitIndex >= 0 && unitIndex < kUnitCount && unitIndex != preferences.displayedUnit)
    {
        preferences.displayedUnit = unitIndex;
        if (refresh.GridLinesShown())
            refresh.InvalidateImageArea();
    }
    if (dualColorIndex >= 0 && dualColorIndex < kDualColorCount &&
        dualColorIndex + 1 != preferences.dualColor)
    {
        // Stored first because ReapplyDualColor is not passed the new pair.
        preferences.dualColor = dualColorIndex + 1;
        refresh.ReapplyDualColor();
    }
    if (selectionOutliner != preferences.selectionOutliner)
    {
        preferences.selectionOutliner = selectionOutliner;
        repaintViews = true;
    }
    if (backgroundChanged || repaintViews)
    {
        // The colour table already holds the new background here, so Get returns the colour just
        // chosen.
        refresh.RefreshPlotReports(
            backgroundChanged, GlobalColorTable::Get(NUserPreferences::kDisplayColorEntries[5]));
        refresh.InvalidateImageArea();
    }
}

QuantificationPageValues QuantificationPageValues::Read(const NUserPreferences& preferences)
{
    QuantificationPageValues values;
    NStringArray shortList;
    FillValueTypeNames(shortList, false, false);
    values.defaultTypeName = SelectByName(shortList, preferences.defaultValueType.GetName());
    NStringArray fullList;
    FillValueTypeNames(fullList, false, true);
    values.digeTypeName = SelectByName(fullList, preferences.digeValueType.GetName());
    values.areaInMm = preferences.areaInMm;
    return values;
}

void QuantificationPageValues::Apply(NUserPreferences& preferences, OptionsRefresh& refresh) const
{
    bool changed = false;
    if (areaInMm != preferences.areaInMm)
    {
        preferences.areaInMm = areaInMm;
        refresh.RecomputePeakMeasures();
        changed = true;
    }
    // The store stands left of the || on purpose: with changed first, short-circuiting would skip
    // the store as soon as an earlier value had changed.
    changed = StoreTypeByName(preferences.defaultValueType, defaultTypeName) || changed;
    changed = StoreTypeByName(preferences.digeValueType, digeTypeName) || changed;
    if (changed)
        refresh.RefreshAllReports();
}
