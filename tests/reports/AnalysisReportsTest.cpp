/*
 * Opens the MS-Run and class analysis reports over a small prepared sheet and compares their
 * cells, titles, lists and undo records with expected values. The fixture inherits the sheet, the
 * fake windows and the helpers from AnalysisSheet, and adds the column sets and two commands. A
 * test typically opens a report, changes a choice, a cell or a preference, calls Pump so that the
 * queued rebuild runs, and then reads the table again. Tool bar choices are made by writing the
 * selection into the fake bar and sending the command by hand. Reports are closed and pumped at
 * the end of a test, while the sheet still exists.
 */
#include "reports/NClassReport.h"
#include "reports/NClassTable.h"
#include "reports/NGroupReport.h"
#include "reports/NGroupTable.h"
#include "reports/ReportColumnSets.h"
#include "reports/ReportSettings.h"

#include "base/NBigString.h"
#include "base/NOutputXML.h"
#include "base/NStr.h"
#include "base/NTagName.h"
#include "command/EmptyUndo.h"
#include "command/NAction.h"
#include "command/NCommandManager.h"
#include "command/NParameterList.h"
#include "command/NUndoList.h"
#include "msrun/SpotsSet.h"
#include "project/NClass.h"
#include "project/NPopulation.h"
#include "sheets/MatchSetSheet.h"
#include "prefs/ApplicationPreferences.h"
#include "prefs/NUserPreferences.h"
#include "prefs/PreferenceSchemas.h"
#include "prefs/PreferenceTemplates.h"
#include "statistics/DisplayedValueParam.h"
#include "statistics/GroupDatas.h"
#include "ui/QMessage.h"

#include "AnalysisSheetWorld.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The two analysis table reports over a match-set sheet: rows and columns, the displayed value
// choice, the peak-set check cells, and statistics that reach the other reports of a kind.
namespace
{
using namespace analysis_world;

// The AnalysisSheet base is complete before this class's own members and constructor body run, so
// the sheet and its matches already stand when the column sets and commands arrive. No report may
// be opened before that point.
class AnalysisReports : public ::testing::Test, public AnalysisSheet
{
protected:
    AnalysisReports() { InstallAnalysisTableColumnSets(); }

    // It has no execute function, so running it would return false. The tests only need it as the
    // command that a recorded displayed value change points to.
    TestCommand displayedValue{"Set Displayed value", kSetDisplayedValueCommand, nullptr};
    // This one does have a function, because the statistics test replays a script and the replay
    // has to reach the reports through it.
    TestCommand reportStatistics{"Set Report Statistics", kSetReportStatisticsCommand,
                                 &SetReportStatisticsFromScript};
};
} // namespace


TEST_F(AnalysisReports, TheMSRunAnalysisTableShowsOneRowPerMatch)
{
    // The base constructor returns early when the sheet can't be opened and leaves the pointer
    // null. The helpers below dereference it, so the test must stop here.
    ASSERT_NE(sheet, nullptr);
    NGroupReport* report = Open(&CreateMSRunAnalysisTable);
    // The pointer is shared by all windows and names the newest tool bar, so it is read right
    // after the report opens and before another one does.
    ChoiceToolPeer* bar = ChoiceBarPeer::last;
    ASSERT_NE(bar, nullptr);
    NTable& table = *report->GetTable();
    ASSERT_EQ(table.GetRowCount(), 3);
    // Nine leading columns come first, then the values of r1, r2 and r3 at 9, 10 and 11, then
    // three more, which makes 15.
    EXPECT_EQ(table.GetColumns().size(), std::size_t(9 + 3 + 3));
    EXPECT_EQ(Title(*report), "MS-Run Analysis Table [Mean(100%) and M.S.D]");
    // The edges are inclusive, hence the + 1: a window from 0 to 99 is 100 wide.
    EXPECT_EQ(windowPeers.last->rect.right - windowPeers.last->rect.left + 1, NGroupReport::kWidth);
    EXPECT_EQ(windowPeers.last->rect.bottom - windowPeers.last->rect.top + 1,
              NGroupReport::kHeight);

    // Match 1 holds peaks in r1 and r2, none in r3.
    const int row = RowOfMatch(table, 1);
    // RowOfMatch gives -1 when no row shows the match, and the cell reads below need a real row.
    ASSERT_GE(row, 0);
    EXPECT_EQ(Cell(table, row, 7), "2");  // "Match Count"
    EXPECT_EQ(Cell(table, row, 11), "-"); // r3
    EXPECT_NE(Cell(table, row, 9), "-");

    // The reference points into the bar's map, so it shows later refills too, for as long as the
    // bar lives.
    ChoiceToolPeer::Choice& choice = DisplayedValueChoice(*bar);
    // The order matters: with this full list the position of an item is also the value type that
    // the value set reports, so "Ratio" at 2 is type 2.
    EXPECT_EQ(choice.items, (std::vector<std::string>{"Value", "Relative", "Ratio", "Normalized"}));
    EXPECT_EQ(choice.selection, 0);
    report->CloseWindow();
    Pump();
}

TEST_F(AnalysisReports, ADisplayedValueChoiceRefillsKeepingTheSelectionAndRecordsOnce)
{
    ASSERT_NE(sheet, nullptr);
    NGroupReport* report = Open(&CreateMSRunAnalysisTable);
    ChoiceToolPeer::Choice& choice = DisplayedValueChoice(*ChoiceBarPeer::last);
    NTable& table = *report->GetTable();
    report->GetTableCtrl().SelectRecords({0, 2}, false);
    const std::string valueBefore = Cell(table, 0, 9);
    // The last action may be null here. It serves only as a mark: a step recorded something
    // exactly when the last action is a different object afterwards.
    const NAction* last = NUndoList::GetGlobal().GetLast();

    struct Step
    {
        const char* name;
        int selection;
        int type;
        bool recorded;
    };
    // The steps build on one another. The second repeats type 2 from the first and so must leave
    // the undo list alone, and the third returns to type 0 so that the first cell can be compared
    // with its starting text.
    const Step steps[] = {
        {"Ratio", 2, 2, true},
        {"Ratio again", 2, 2, false},
        {"back to Value", 0, 0, true},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        // Writing the selection sends nothing by itself. The command message that follows makes
        // the report read the list.
        choice.selection = step.selection;
        QMessage message(NGroupReport::kDisplayedValueCommand);
        EXPECT_TRUE(report->DoCommand(message));
        EXPECT_EQ(report->GetGroupTable().GetData()->GetValueType(), step.type);
        const NAction* now = NUndoList::GetGlobal().GetLast();
        if (step.recorded)
        {
            ASSERT_NE(now, last);
            ASSERT_NE(now, nullptr);
            EXPECT_EQ(now->GetCommand(), &displayedValue);
        }
        else
            EXPECT_EQ(now, last);
        // The mark moves on with each step, so that the next one is compared with the state it
        // started from.
        last = now;
        std::vector<int> selected;
        report->GetTableCtrl().GetSelectedRecords(selected, true);
        // Rows 0 and 2 were selected before the first step, and refilling the table must not lose
        // or shift them.
        EXPECT_EQ(selected, (std::vector<int>{0, 2}));
    }
    // Type 0 is shown again, so the text must match the one read before any change; a leftover
    // ratio would show here.
    EXPECT_EQ(Cell(table, 0, 9), valueBefore);
    // A rebuild keeps the list's choice.
    choice.selection = 2;
    QMessage ratio(NGroupReport::kDisplayedValueCommand);
    (void)report->DoCommand(ratio);
    // The refresh is only requested here; the rebuild is checked after Pump has run what is
    // queued.
    report->RequestRefresh();
    Pump();
    EXPECT_EQ(report->GetGroupTable().GetData()->GetValueType(), 2);
    EXPECT_EQ(choice.selection, 2);
    report->CloseWindow();
    Pump();
}

TEST_F(AnalysisReports, PeakSetCellsShowAndEditTheMatchesInTheSet)
{
    ASSERT_NE(sheet, nullptr);
    // Only the peak of r2 goes into the set, although match 0 also has peaks in r1 and r3. The set
    // exists before the report opens, so its column is there from the first fill.
    NDynamicArray<BaseSpot*> picked;
    (void)picked.Add(Peaks("r2:0")[0]);
    GelOf("r2").GetSpotsSetManager().SetSpotsSet(nullptr, NStr("Picked"), picked);
    NGroupReport* report = Open(&CreateMSRunAnalysisTable);
    NTable& table = *report->GetTable();
    const int column = table.FindColumn(NStr("Picked"));
    // The peak-set column comes directly after the callback columns, so its index equals their
    // count.
    ASSERT_EQ(column, NGroupTable::kCallbackColumnCount);
    EXPECT_TRUE(table.GetColumns()[std::size_t(column)].editable);
    const int first = RowOfMatch(table, 0);
    const int second = RowOfMatch(table, 1);
    // One member is enough for a check mark: r2:0 is in the set, r1:0 and r3:0 are not, and the
    // cell still shows 1.
    EXPECT_EQ(Cell(table, first, column), "1");
    EXPECT_EQ(Cell(table, second, column), "0");

    // Checking the cell puts the match's peaks of every MS-Run into the set of their MS-Run.
    EXPECT_TRUE(table.SetItemValue(second, column, NTable::ItemValue::Boolean(true)));
    // Match 1 pairs r1:1 with r2:1. Until now r1 had no set named "Picked", so finding its peak
    // there also shows that the edit makes the set where it is missing.
    for (const char* peak : {"r1:1", "r2:1"})
    {
        NDynamicArray<BaseSpot*> members;
        const std::string run = std::string(peak).substr(0, 2);
        GelOf(run).GetSpotsSetManager().GetSetPeaks(NStr("Picked"), members);
        EXPECT_NE(members.IndexOf(Peaks(peak)[0]), -1) << peak;
    }
    Pump();
    // The table is fetched from the report again after the pump, and the row is looked up anew, so
    // nothing is assumed to survive the rebuild.
    NTable& rebuilt = *report->GetTable();
    EXPECT_EQ(Cell(rebuilt, RowOfMatch(rebuilt, 1), column), "1");
    // Clearing the cell is the reverse edit, and the text must fall back to 0 after another pump.
    EXPECT_TRUE(rebuilt.SetItemValue(RowOfMatch(rebuilt, 1), column,
                                     NTable::ItemValue::Boolean(false)));
    Pump();
    EXPECT_EQ(Cell(*report->GetTable(), RowOfMatch(*report->GetTable(), 1), column), "0");
    report->CloseWindow();
    Pump();
}

TEST_F(AnalysisReports, RowsThatAreNotTheSheetsMatchesHaveNoPeakSetBits)
{
    ASSERT_NE(sheet, nullptr);
    NDynamicArray<BaseSpot*> picked;
    (void)picked.Add(Peaks("r1:0")[0]);
    GelOf("r1").GetSpotsSetManager().SetSpotsSet(nullptr, NStr("Picked"), picked);
    // Five rows of values against the sheet's three matches.
    auto data = std::make_unique<GroupDatas>();
    NDynamicArray<Gel*> gels;
    sheet->GetAllGels(gels);
    // The values have one column per MS-Run and five rows, so row numbers can't be taken for match
    // numbers of the sheet.
    data->BuildFromValues(gels, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {1, 1, 1}, {2, 2, 2}},
                          StatisticSettings(), false);
    // The table stands alone without a report. It still finds the "Picked" column, because the set
    // exists in r1 of the current sheet.
    NGroupTable table;
    table.SetData(std::move(data));
    const int column = table.FindColumn(NStr("Picked"));
    ASSERT_EQ(column, NGroupTable::kCallbackColumnCount);
    for (int row = 0; row < 5; ++row)
    {
        // Rows 0 to 2 would fit the sheet's three matches by number, and they too must show a
        // dash: the row count decides for the whole table, not row by row.
        EXPECT_EQ(Cell(table, row, column), "-") << row;
        // An edit of such a row still returns true, though there is no match behind it to change.
        EXPECT_TRUE(table.SetItemValue(row, column, NTable::ItemValue::Boolean(false)));
    }
}

TEST_F(AnalysisReports, AcceptedStatisticsReachTheReportsOfTheSameKindOnly)
{
    ASSERT_NE(sheet, nullptr);
    NGroupReport* first = Open(&CreateMSRunAnalysisTable);
    NGroupReport* second = Open(&CreateMSRunAnalysisTable);
    NGroupReport* suspended = Open(&CreateMSRunAnalysisTable);
    NClassReport* classes = Open(&CreateClassAnalysisTable);
    // The flag is set explicitly on all four reports, so the outcome doesn't depend on how a new
    // report starts out.
    for (NBaseReport* report : std::vector<NBaseReport*>{first, second, classes})
        report->SetSynchronizationSuspended(false);
    suspended->SetSynchronizationSuspended(true);
    Pump();

    // A recorded choice of the statistics of the first report, replayed: no dialog.
    StatisticSettings chosen;
    // Both kinds and both percentages are given values that differ from the "Mean(100%) and M.S.D"
    // a new report shows, so a report that wasn't reached can be told apart.
    chosen.SetLocation(StatisticSettings::kMidrange, 80);
    chosen.SetDispersion(StatisticSettings::kRange, 90);
    {
        // The record is open only within these braces. The parameters are filled and handed over
        // while it is, and the empty undo made last gives the undo list an action that carries
        // them.
        const NCommandManager::Record record(&reportStatistics);
        const std::unique_ptr<NParameterList> list =
            StatisticsPreferencesScriptParam::Instance().NewList();
        // Item 0 of the list takes both the window and the statistics. The window stored is that
        // of the first report, so any change in the second must come from synchronization.
        StoreWindowInParameters(*first, static_cast<NParameterList&>(*list->GetAt(0)));
        StoreStatisticsInScriptParameters(chosen, *list, 0);
        NCommandManager::Instance().RecordParameters(*list);
        (void)EmptyUndo::Create(&reportStatistics);
    }
    NAction* recorded = NUndoList::GetGlobal().GetLast();
    ASSERT_NE(recorded, nullptr);
    // The action is written as a script and run from that text, so the parameters have to survive
    // the round trip through XML.
    NOutputXML out(NTagName(NStr("Script")));
    recorded->WriteXML(out);
    NBigString script;
    ASSERT_TRUE(out.WriteToString(script));
    NCommandManager::Instance().RunScript(NStr("Replay"), script);
    Pump();

    // The settings are copied out of the report on each call, so the checks below compare values
    // as they stand after the replay.
    const auto settingsOf = [](NBaseReport& report)
    {
        StatisticSettings settings;
        report.GetStatisticSettings(settings);
        return settings;
    };
    EXPECT_TRUE(settingsOf(*first) == chosen);
    EXPECT_TRUE(settingsOf(*second) == chosen);
    // The suspended report is of the same kind and still keeps the default settings.
    EXPECT_TRUE(settingsOf(*suspended) == StatisticSettings()) << "suspended";
    EXPECT_TRUE(settingsOf(*classes) == StatisticSettings()) << "another kind";
    // The title is built from the settings, so it must follow them in a report that was reached
    // only by synchronization.
    EXPECT_EQ(Title(*second), "MS-Run Analysis Table [Midrange(80%) and Range(90%)]");
    // The rebuilt value set of the other report uses them.
    EXPECT_TRUE(second->GetGroupTable().GetData()->GetSettings() == chosen);
    // Other kinds of message are let through; the text and detail are printed to show what went
    // wrong in the replay.
    for (const MessageRecorder::Message& message : boxes.Messages())
        EXPECT_NE(message.kind, NMessageKind::Error) << message.text << " " << message.detail;
    for (NBaseReport* report : std::vector<NBaseReport*>{first, second, suspended, classes})
        report->CloseWindow();
    Pump();
}

TEST_F(AnalysisReports, TheClassTableOfASheetWithoutClassesKeepsItsColumnsAndNoRows)
{
    ASSERT_NE(sheet, nullptr);
    NClassReport* report = Open(&CreateClassAnalysisTable);
    // With no classes there is nothing to compare, so the three matches of the sheet give no rows,
    // and no class column is added to the fixed ones.
    EXPECT_EQ(report->GetTable()->GetRowCount(), 0);
    EXPECT_EQ(report->GetTable()->GetColumns().size(), std::size_t(NClassTable::kFixedColumnCount));
    EXPECT_EQ(Title(*report), "Class Analysis Table [Mean(100%) and M.S.D]");
    ChoiceToolPeer::Choice& choice = DisplayedValueChoice(*ChoiceBarPeer::last);
    EXPECT_EQ(choice.items,
              (std::vector<std::string>{"Center", "Dispersion", "Gap", "Ratio", "Normalized"}));
    report->CloseWindow();
    Pump();
}

TEST_F(AnalysisReports, TheClassTableOfAnAnalysisSetSheetComparesItsClasses)
{
    ASSERT_NE(sheet, nullptr);
    // Low holds r1 alone and High holds r2 and r3. The uneven sizes make an averaged centre differ
    // from a single run's value when a peak is missing.
    NClass& top = root->GetRootData()->GetClassRoot();
    NClass* low = top.CreateChild(NStr("Low"), NStr(""), Tree<NClass>::kLast, false);
    (void)low->AddGel(leaves["r1"], Tree<NClass>::kLast);
    NClass* high = top.CreateChild(NStr("High"), NStr(""), Tree<NClass>::kLast, false);
    (void)high->AddGel(leaves["r2"], Tree<NClass>::kLast);
    (void)high->AddGel(leaves["r3"], Tree<NClass>::kLast);
    NDynamicArray<NClass*> shown;
    (void)shown.Add(low);
    (void)shown.Add(high);
    AnalysisSetSheet* analysis = OpenAnalysisSetSheet(NStr("Classes"), shown);
    ASSERT_NE(analysis, nullptr);
    ASSERT_EQ(::GetCurrentSheet(), analysis);
    Pump();

    // Open would pass the match-set sheet held by the fixture, so the report is created, shown and
    // pumped by hand for the analysis sheet.
    NClassReport* report = CreateClassAnalysisTable(analysis);
    report->Show();
    Pump();
    NClassTable& table = report->GetClassTable();
    ASSERT_EQ(table.GetRowCount(), 3);
    const NColumnArray& columns = table.GetColumns();
    // Two classes are shown, so two columns are added to the fixed ones.
    ASSERT_EQ(columns.size(), std::size_t(NClassTable::kFixedColumnCount + 2));
    // The two pairwise tests name the classes they compare, in the order in which the classes were
    // given to the sheet; Anova names none.
    EXPECT_EQ(std::string(columns[5].GetFullCaption().GetText()), "Wilcoxon (Low,High) ");
    EXPECT_EQ(std::string(columns[6].GetFullCaption().GetText()), "Kolmogorov (Low,High) ");
    EXPECT_EQ(std::string(columns[4].GetFullCaption().GetText()), "Anova");
    EXPECT_EQ(std::string(columns[7].caption.GetText()), "Low");
    EXPECT_EQ(std::string(columns[8].caption.GetText()), "High");
    const QColor colour = low->GetColour(analysis);
    // The four option bytes of a class column carry the class colour as seen on this sheet.
    EXPECT_EQ(columns[7].options,
              (std::array<std::uint8_t, 4>{colour.red, colour.green, colour.blue, colour.flags}));
    // The class centres (Low: r1; High: r2 and r3) per match: the match of all three runs holds
    // 40 in each, the one of r1 and r2 20 in both, the one of r1 and r3 30 in both.
    std::multiset<std::string> centres;
    for (int row = 0; row < table.GetRowCount(); ++row)
        centres.insert(Cell(table, row, 7) + " " + Cell(table, row, 8) + " " + Cell(table, row, 2));
    // A missing peak counts as zero in the mean. For r1 and r2, High is (20 + 0) / 2 = 10; for r1
    // and r3 it is (0 + 30) / 2 = 15. A multiset is compared, so the order of the rows doesn't
    // matter.
    EXPECT_EQ(centres, (std::multiset<std::string>{"40 40 2", "20 10 2", "30 15 2"}));
    report->CloseWindow();
    Pump();
}

// With the ratio value kind the MS-Run analysis list offers "Value" and "Ratio"; a type the short
// list lacks shows its first entry and stays with the value set until the next rebuild reads
// the list. The "Current" template of the preferences
// gives the columns: the MS-Run values shown, their pictures hidden.
TEST_F(AnalysisReports, RatioValuesShortenTheListsAndTheCurrentTemplateGivesTheColumns)
{
    ASSERT_NE(sheet, nullptr);
    TempFolder home;
    const char* previousHome = std::getenv("HOME");
    // The text is copied before HOME changes, because setenv may invalidate the pointer that
    // getenv returned.
    const std::string savedHome = previousHome != nullptr ? previousHome : "";
    (void)setenv("HOME", home.Path().c_str(), 1);
    {
        ApplicationPreferences application;
        NUserPreferences preferences(application);
        preferences.templates.Reset();
        // The sheets hold a pointer to a local object, so it is set to null again before this
        // block ends.
        Sheet::SetUserPreferences(&preferences);
        NGroupReport* report = Open(&CreateMSRunAnalysisTable);
        ChoiceToolPeer::Choice& choice = DisplayedValueChoice(*ChoiceBarPeer::last);
        EXPECT_EQ(choice.items.size(), std::size_t(4));
        NColumnArray shown;
        report->GetColumns(shown);
        std::vector<int> properties;
        for (const NColumn& column : shown)
            properties.push_back(column.propertyId);
        // Property 59 stands three times, once for each MS-Run.
        EXPECT_EQ(properties, (std::vector<int>{50, 51, 52, 53, 59, 59, 59}));

        // A header change stores the columns as "Current", folded into the pseudo-columns.
        report->StoreColumnsTemplate(nullptr);
        // Report type 4 is the one whose "Current" template this report writes.
        const NColumnArray* current =
            preferences.templates.GetReportPreferences(4)->Get(NStr("Current"));
        ASSERT_NE(current, nullptr);
        std::vector<std::string> values;
        for (const NColumn& column : *current)
            if (column.propertyId == NGroupTable::kValueProperty)
                values.emplace_back(column.caption.GetText());
        // The three value columns of r1, r2 and r3 are stored as one, so the template doesn't
        // depend on which runs a sheet has.
        EXPECT_EQ(values, (std::vector<std::string>{NGroupTable::kAllGels}));

        // "Normalized" chosen, then the value kind becomes the ratio.
        choice.selection = 3;
        QMessage normalized(NGroupReport::kDisplayedValueCommand);
        (void)report->DoCommand(normalized);
        // Kind 5 matches the measure that AnalysisSheet sets on its peaks, so the ratio has values
        // to work with.
        preferences.defaultValueType.Set(5, NStr(""));
        report->RequestRefresh();
        Pump();
        EXPECT_EQ(choice.items, (std::vector<std::string>{"Value", "Ratio"}));
        EXPECT_EQ(choice.selection, 0);
        // After this rebuild the list and the value set disagree, 0 against 3. The second refresh
        // below brings the type to 0.
        EXPECT_EQ(report->GetGroupTable().GetData()->GetValueType(), 3);
        EXPECT_TRUE(report->GetGroupTable().GetData()->IsRatio());
        report->RequestRefresh();
        Pump();
        EXPECT_EQ(report->GetGroupTable().GetData()->GetValueType(), 0);
        report->CloseWindow();
        Pump();
        Sheet::SetUserPreferences(nullptr);
    }
    (void)setenv("HOME", savedHome.c_str(), 1);
}

// Applying a template brings its peak-set columns up to date with the current sheet.
TEST_F(AnalysisReports, AppliedTemplatesTakeThePeakSetsOfTheSheet)
{
    ASSERT_NE(sheet, nullptr);
    NDynamicArray<BaseSpot*> picked;
    (void)picked.Add(Peaks("r3:1")[0]);
    // The set is made in r3 alone, and one MS-Run that has it is enough for the column to appear.
    GelOf("r3").GetSpotsSetManager().SetSpotsSet(nullptr, NStr("Picked"), picked);
    PreferenceTemplates templates;
    // The same must hold for several report types, and the trace names the one that failed.
    for (const int type : {0, 4, 5})
    {
        SCOPED_TRACE(type);
        NColumnArray columns;
        ASSERT_TRUE(templates.ApplyReportColumnsTemplate(type, NStr("Default"), columns));
        // The column is looked up by property, not by caption, since the caption is what the
        // template has to take from the sheet.
        const NColumn* set = GetColumnOfProperty(columns, kSpotsSetProperty);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(std::string(set->caption.GetText()), "Picked");
        EXPECT_TRUE(set->visible);
    }
}
