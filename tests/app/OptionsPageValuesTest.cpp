/*
 * Follows option values from the preferences into a page and back. Read fills a page's values, the
 * test edits them as a user would, and Apply writes them to the preferences and reports to
 * RecordingRefresh, whose calls are compared in order. The display page's Apply also takes the
 * values as first read, so that it can tell what changed. The category list instead works on its
 * own entries until StoreInto. The colour table and the current detector are shared by the whole
 * process, so the tests must put them back.
 */
#include "app/OptionsPageValues.h"
#include "RecordingRefresh.h"
#include "app/DescriptionCategoryList.h"
#include "base/NStr.h"
#include "base/NStringArray.h"
#include "prefs/ApplicationPreferences.h"
#include "prefs/NUserPreferences.h"
#include "prefs/UserParameterInformation.h"
#include "view/GlobalColorTable.h"

#include <gtest/gtest.h>

namespace
{
class OptionsPages : public ::testing::Test
{
protected:
    OptionsPages()
    {
        // The reset comes before the saving, so the destructor restores the table as it stood
        // after the reset.
        preferences.ResetToDefaults();
        for (int i = 0; i < 6; ++i)
            saved[i] = GlobalColorTable::Get(NUserPreferences::kDisplayColorEntries[i]);
    }
    ~OptionsPages() override
    {
        for (int i = 0; i < 6; ++i)
            GlobalColorTable::Set(NUserPreferences::kDisplayColorEntries[i], saved[i]);
    }

    ApplicationPreferences application;
    // Must stay below application: members are built in declaration order, and this one takes
    // application in its constructor.
    NUserPreferences preferences{application};
    RecordingRefresh refresh;
    // Runs parallel to kDisplayColorEntries, as the page's colors do: index 0 is table entry 2,
    // index 1 is entry 3 and index 5 is entry 64.
    QColor saved[6];
};

std::string Text(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

} // namespace

TEST(OptionsMassStep, ShownWithSixSignificantDigitsWithoutTrailingZeros)
{
    // A float holds 0.05 as about 0.0500000007; six significant digits cut that tail off, and 2.0
    // loses its point as well.
    const struct
    {
        float step;
        const char* shown;
    } cases[] = {{0.05f, "0.05"}, {0.001f, "0.001"}, {12.5f, "12.5"}, {0.1f, "0.1"}, {2.0f, "2"}};
    for (const auto& c : cases)
        EXPECT_EQ(Text(FormatMassStep(c.step)), c.shown) << c.step;
}

TEST_F(OptionsPages, GeneralMassStepTextReadsTheLongestNumberAndRefusesNonPositiveSteps)
{
    // A leading number counts even with text after it, so "0.2abc" stores 0.2. Text without a
    // number, zero and negative steps leave the 0.05 set before each row.
    const struct
    {
        const char* text;
        float stored;
    } cases[] = {{"0.1", 0.1f},   {"  0.25", 0.25f}, {"0.1 word", 0.1f}, {"0.2abc", 0.2f},
                 {"1e-2", 0.01f}, {"abc", 0.05f},    {"", 0.05f},        {"0", 0.05f},
                 {"-0.5", 0.05f}, {"0.0", 0.05f}};
    for (const auto& c : cases)
    {
        // Set again for each row; otherwise the 0.01 stored by "1e-2" would still be there when
        // "abc" is refused.
        preferences.lcms.importMassStep = 0.05f;
        GeneralPageValues values = GeneralPageValues::Read(preferences);
        values.massStepText = c.text;
        values.Apply(preferences, refresh);
        EXPECT_FLOAT_EQ(preferences.lcms.importMassStep, c.stored) << '"' << c.text << '"';
    }
    EXPECT_TRUE(refresh.calls.empty()) << "the mass step refreshes nothing";
}

TEST_F(OptionsPages, GeneralApplyStoresTheFlagsAndRelaysOutOnlyOnAnOrientationChange)
{
    const NLCMSPreferences before = preferences.lcms;
    // Applying a page that was read and not edited must change nothing and refresh nothing.
    GeneralPageValues::Read(preferences).Apply(preferences, refresh);
    EXPECT_TRUE(preferences.lcms == before) << "OK without changes keeps the LC-MS group";
    EXPECT_TRUE(refresh.calls.empty());
    EXPECT_EQ(GetCurrentDetector(), 1);

    GeneralPageValues values = GeneralPageValues::Read(preferences);
    values.vertical = true;
    values.massStepMode = false;
    values.endImportMessage = false;
    values.checkUpdateAtStartup = false;
    // The text's number is not the detector's index: "version 1" selects detector 0.
    values.detectorText = "version 1";
    values.Apply(preferences, refresh);
    EXPECT_TRUE(preferences.lcms.axisInverted);
    EXPECT_EQ(preferences.lcms.precisionMode, 0);
    EXPECT_FALSE(preferences.lcms.endImportMessage);
    EXPECT_FALSE(preferences.checkUpdateAtStartup);
    EXPECT_EQ(GetCurrentDetector(), 0);
    // The sequence is part of the check: the current sheet comes first, then the stacks, then the
    // panes and plots with their new orientation.
    EXPECT_EQ(refresh.calls,
              (Calls{"current sheet", "stacks", "panes vertical", "plots vertical"}));
    // The fixture restores only colours, so the detector is put back here. The checks above are
    // all EXPECT, so a failed one still reaches this line.
    SetCurrentDetector(1);
}

TEST_F(OptionsPages, DisplayPeakColoursAreRewrittenTogetherWithTheFlagByteCleared)
{
    GlobalColorTable::Set(5, QColor(1, 2, 3, 1)); // a flag byte the rewrite clears
    const DisplayPageValues before = DisplayPageValues::Read(preferences);
    DisplayPageValues values = before;
    // Changing one peak colour makes Apply rewrite the others too. Entry 5 is not edited, yet it
    // keeps 1, 2, 3 and loses its flag byte 1.
    values.colors[1] = QColor(10, 20, 30, 0); // "Disabled" only
    values.Apply(before, preferences, refresh);
    EXPECT_EQ(GlobalColorTable::Get(3), QColor(10, 20, 30, 0));
    EXPECT_EQ(GlobalColorTable::Get(5), QColor(1, 2, 3, 0));
    EXPECT_EQ(GlobalColorTable::Get(2), before.colors[0]);
    EXPECT_EQ(GlobalColorTable::Get(64), before.colors[5]) << "the plot background stays";
    // The image area is expected twice, once on each side of the plot grids.
    EXPECT_EQ(refresh.calls, (Calls{"image area", "plot grids", "image area"}));
}

TEST_F(OptionsPages, DisplayPlotBackgroundAloneTouchesOnlyEntry64AndThePlotReports)
{
    const DisplayPageValues before = DisplayPageValues::Read(preferences);
    DisplayPageValues values = before;
    values.colors[5] = QColor(7, 8, 9, 0);
    values.Apply(before, preferences, refresh);
    EXPECT_EQ(GlobalColorTable::Get(64), QColor(7, 8, 9, 0));
    // Stops before index 5, the plot background, so only the five other colours are compared with
    // what was read.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(GlobalColorTable::Get(NUserPreferences::kDisplayColorEntries[i]),
                  before.colors[i]);
    EXPECT_EQ(refresh.calls, (Calls{"plot background 7,8,9", "image area"}));
}

TEST_F(OptionsPages, DisplayResetAllChangesThePageOnlyUntilApply)
{
    // Differs from the default red, so a reset that wrote straight through to the table would show
    // up below.
    GlobalColorTable::Set(2, QColor(1, 1, 1, 0));
    DisplayPageValues values = DisplayPageValues::Read(preferences);
    values.ResetColors();
    EXPECT_EQ(values.colors[0], QColor(255, 0, 0, 0));
    EXPECT_EQ(values.colors[1], QColor(255, 230, 0, 0));
    // The default plot background is compared with entry 0 of the table, not with a fixed colour.
    EXPECT_EQ(values.colors[5], GlobalColorTable::Get(0));
    EXPECT_EQ(GlobalColorTable::Get(2), QColor(1, 1, 1, 0)) << "Cancel keeps the colour table";
}

TEST_F(OptionsPages, DisplayUnitAndDualColourAreStoredWithTheirRefresh)
{
    // The unit's list index equals its stored value, but the dual colour is stored one higher:
    // index 5 becomes 6. Index -1 means that nothing is selected, and Apply then leaves the stored
    // value alone.
    const struct
    {
        int unitIndex;
        int dualIndex;
        bool gridLines;
        int unit;
        int dual;
        Calls calls;
    } cases[] = {
        {0, 5, false, 0, 6, {"dual colour"}}, // "Yellow + Blue"
        {1, 0, true, 1, 1, {"image area"}},   // "Pixels" with grid lines
        {1, 0, false, 1, 1, {}},              // "Pixels" without grid lines
        {-1, -1, true, 7, 9, {}},             // stored values outside the lists stay
    };
    for (const auto& c : cases)
    {
        // 7 and 9 lie outside the lists and make Read give -1. The other rows start from unit 0
        // and dual colour 1, so the first row changes only the dual colour and the next two only
        // the unit.
        preferences.displayedUnit = c.unitIndex < 0 ? 7 : 0;
        preferences.dualColor = c.dualIndex < 0 ? 9 : 1;
        refresh.calls.clear();
        refresh.gridLines = c.gridLines;
        const DisplayPageValues before = DisplayPageValues::Read(preferences);
        if (c.unitIndex < 0)
        {
            EXPECT_EQ(before.unitIndex, -1);
            EXPECT_EQ(before.dualColorIndex, -1);
        }
        DisplayPageValues values = before;
        values.unitIndex = c.unitIndex;
        values.dualColorIndex = c.dualIndex;
        values.Apply(before, preferences, refresh);
        EXPECT_EQ(preferences.displayedUnit, c.unit) << c.unitIndex;
        EXPECT_EQ(preferences.dualColor, c.dual) << c.dualIndex;
        EXPECT_EQ(refresh.calls, c.calls) << c.unitIndex << ' ' << c.dualIndex;
    }
    EXPECT_STREQ(FillCoordinateUnitChoices(2), "m/z and SpectrumID");
    EXPECT_STREQ(GetDualColorPairName(5), "Yellow + Blue");
}

TEST_F(OptionsPages, DisplaySelectionOutlinerRepaintsTheViews)
{
    const DisplayPageValues before = DisplayPageValues::Read(preferences);
    DisplayPageValues values = before;
    // Flipped from what was read, so that it is a change whatever the default is.
    values.selectionOutliner = !before.selectionOutliner;
    values.Apply(before, preferences, refresh);
    EXPECT_EQ(preferences.selectionOutliner, values.selectionOutliner);
    EXPECT_EQ(refresh.calls, (Calls{"plot grids", "image area"}));
}

TEST_F(OptionsPages, QuantificationSelectsByNameAndStoresOnlyChangedNumbers)
{
    // A null choice means OK without touching the list. In the first row type 1 has no entry, so
    // the page shows "Intensity", and Apply then stores 0 and refreshes the reports although
    // nothing was chosen.
    const struct
    {
        int stored;
        const char* shown;
        const char* chosen;
        int storedAfter;
        bool refreshed;
    } cases[] = {
        {1, "Intensity", nullptr, 0, true}, // "Area" is not in the short list
        {0, "Intensity", "Vol", 2, true},
        {2, "Vol", "Vol", 2, false},
        {0, "Intensity", nullptr, 0, false},
    };
    for (const auto& c : cases)
    {
        preferences.defaultValueType.Set(c.stored, NStr(""));
        refresh.calls.clear();
        QuantificationPageValues values = QuantificationPageValues::Read(preferences);
        EXPECT_EQ(Text(values.defaultTypeName), c.shown) << c.stored;
        EXPECT_EQ(Text(values.digeTypeName), "%Vol") << "the hidden DIGE list shows its type";
        if (c.chosen != nullptr)
            values.defaultTypeName = c.chosen;
        values.Apply(preferences, refresh);
        EXPECT_EQ(preferences.defaultValueType.GetType(), c.storedAfter);
        EXPECT_EQ(preferences.digeValueType.GetType(), 3);
        EXPECT_EQ(refresh.calls, c.refreshed ? Calls{"reports"} : Calls{}) << c.stored;
    }
    QuantificationPageValues values = QuantificationPageValues::Read(preferences);
    // The last row left type 0 stored, which the page shows as "Intensity", so only the area unit
    // differs here and both refreshes come from it.
    values.areaInMm = !preferences.areaInMm;
    refresh.calls.clear();
    values.Apply(preferences, refresh);
    EXPECT_EQ(refresh.calls, (Calls{"measures", "reports"}));
}

TEST_F(OptionsPages, DescriptionListGuardsPersistentCategoriesAndStoresClones)
{
    // A reference into the preferences, so each change to stored is a change to them. Emptying it
    // first fixes the indexes: 0 is "Comment", 1 is "Instrument".
    GelDescriptionCategoryManager& stored = preferences.gelCategories;
    stored.DeleteAll();
    for (const char* name : {"Comment", "Instrument"})
    {
        (void)stored.Add(std::make_unique<GelCategoryData>(NStr(name)));
        // Add took over the entry, so it is looked up by name to set its flag.
        stored.Find(NStr(name))->SetPersistent(true);
    }
    DescriptionCategoryList list;
    list.Load(stored);
    EXPECT_EQ(list.GetSelection(), -1);
    EXPECT_FALSE(list.CanDelete());
    EXPECT_TRUE(list.Contains(NStr("comment"))) << "names are compared ignoring case";
    list.Select(1);
    EXPECT_FALSE(list.CanDelete()) << "Instrument is persistent";
    // A new entry goes to the end, becomes the selection and is not persistent, so it may be
    // deleted at once.
    ASSERT_TRUE(list.Add(NStr("Operator")));
    EXPECT_EQ(list.GetSelection(), 2);
    EXPECT_TRUE(list.CanDelete());
    // Refused as a duplicate, since only the case differs; the count stays at 3.
    EXPECT_FALSE(list.Add(NStr("OPERATOR")));
    EXPECT_EQ(list.GetCategories().GetCount(), 3);
    list.DeleteSelected();
    EXPECT_EQ(list.GetSelection(), -1);
    EXPECT_FALSE(list.CanDelete());
    EXPECT_EQ(stored.GetCount(), 2) << "the preferences change only at OK";

    // Kept only to compare addresses. StoreInto replaces the entries, so this pointer must not be
    // followed afterwards.
    const CategoryDataBase* before = &stored[0];
    list.StoreInto(stored);
    ASSERT_EQ(stored.GetCount(), 2);
    EXPECT_NE(&stored[0], before) << "OK replaces the list by fresh copies";
    EXPECT_EQ(Text(stored[0].GetName()), "Comment");
    // The persistent flag has to survive the copying, or the entry could be deleted the next time
    // the list is loaded.
    EXPECT_TRUE(stored[1].IsPersistent());
}
