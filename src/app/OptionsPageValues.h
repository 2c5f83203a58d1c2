#pragma once

#include "base/NString.h"
#include "base/QColor.h"

class NUserPreferences;
class OptionsRefresh;

// The values the pages of the Options dialog show, read from the preferences when a page is
// built and written back by its Apply on OK. The pages copy their controls into these values;
// the rules of what is stored and refreshed live here.

/// The mass step as the General page shows it: 6 significant digits, automatic notation.
[[nodiscard]] NString FormatMassStep(float step);

/// The General page: orientation, import precision, end-of-import message, update check.
struct GeneralPageValues
{
    bool vertical = false;
    bool massStepMode = true;
    NString massStepText;
    bool endImportMessage = true;
    bool checkUpdateAtStartup = true;
    /// The text of the hidden detector list (empty: it has no entries).
    NString detectorText;

    [[nodiscard]] static GeneralPageValues Read(const NUserPreferences& preferences);
    /// Stores the values. A changed orientation re-lays out the current sheet, every stack,
    /// every MS-Run pane and plot window. A mass-step text that does not read as a number, or
    /// reads as 0 or less, keeps the old step.
    void Apply(NUserPreferences& preferences, OptionsRefresh& refresh) const;
};

/// The Display page: six colours of colour-table entries 2 to 6 and 64, unit, dual colour and
/// selection outliner.
struct DisplayPageValues
{
    static constexpr int kColorCount = 6;

    QColor colors[kColorCount];
    /// The selected list indices; -1: none (a stored value outside the list).
    int unitIndex = 0;
    int dualColorIndex = 0;
    bool selectionOutliner = true;

    /// Colours from the colour table; the list indices of the stored unit and dual colour.
    [[nodiscard]] static DisplayPageValues Read(const NUserPreferences& preferences);
    /// The default colours of the six entries.
    void ResetColors();
    /// Writes what differs from before (the colours as they were when the page was built) and
    /// refreshes what shows it. A list without a selection keeps the stored value.
    void Apply(const DisplayPageValues& before, NUserPreferences& preferences,
               OptionsRefresh& refresh) const;
};

/// The coordinate-unit name of index 0 to 2; empty for another index.
[[nodiscard]] const char* FillCoordinateUnitChoices(int index);
/// The six dual-colour pairs, index 0 to 5; empty for another index.
[[nodiscard]] const char* GetDualColorPairName(int index);

/// The Quantification page: the default and the DIGE value types by their names, and the
/// area-in-mm² flag.
struct QuantificationPageValues
{
    NString defaultTypeName;
    NString digeTypeName;
    bool areaInMm = true;

    /// The names the lists select: the stored type's name when the list holds it (compared
    /// with regard to case), else the list's first entry.
    [[nodiscard]] static QuantificationPageValues Read(const NUserPreferences& preferences);
    /// Stores the numbers of the names when they differ from the stored numbers; any change
    /// refreshes every report window. A changed area flag has the shown MS-Runs recompute
    /// their peak measures.
    void Apply(NUserPreferences& preferences, OptionsRefresh& refresh) const;
};
