// A whole factor analysis driven through the program's commands over a match-set sheet of four
// MS-Runs, its history written out and replayed onto freshly opened windows without a dialog.
#include "base/NBigString.h"
#include "base/NOutputXML.h"
#include "base/NStr.h"
#include "base/NTagName.h"
#include "command/CommandContext.h"
#include "command/EmptyUndo.h"
#include "command/NAction.h"
#include "command/NCommandManager.h"
#include "command/NParameterList.h"
#include "command/NUndoList.h"
#include "prefs/ApplicationPreferences.h"
#include "prefs/NUserPreferences.h"
#include "prefs/PreferenceSchemas.h"
#include "prefs/PreferenceTemplates.h"
#include "prefs/StatisticSettings.h"
#include "reports/FactorialProjectionPlot.h"
#include "reports/FactorialTables.h"
#include "reports/GroupHistoGrid.h"
#include "reports/GroupHistogramsPane.h"
#include "reports/HistogramsReport.h"
#include "reports/NGroupReport.h"
#include "reports/NGroupTable.h"
#include "reports/ReportColumnSets.h"
#include "statistics/FactorialStatisticals.h"
#include "statistics/GroupDatas.h"
#include "ui/QMessage.h"
#include "ui/QWindowContainer.h"
#include "view/NSelectableObjectsContainer.h"

#include "AnalysisSheetWorld.h"
#include "HistogramWorld.h"
#include "RunXmllint.h"
#include "SheetCommandTable.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using namespace analysis_world;

/// What the replay must give again.
struct AnalysisState
{
    std::vector<std::string> columns; // visible captions of the MS-Run analysis table
    StatisticSettings settings;
    StatisticSettings histogramSettings;
    // The -1 defaults mark what was not read: State hands back this struct untouched when a window
    // is missing, and plotPoints keeps its -1 when the plot has no cell pane, which tells that
    // case from a plot of 0 points.
    int displayedValue = -1;
    int histogramValueKind = -1;
    bool sorted = false, adaptive = true;
    std::vector<std::string> analysisRows;   // "%Variance" and loadings, per axis
    int axisX = -1, axisY = -1;
    std::vector<std::string> projectionRows; // match, contributions, quality
    int plotPoints = -1;
};

/// Preferences of a home of its own, a match-set sheet of four MS-Runs and the program's command
/// table: everything a recording or a replay runs in.
struct ReplayWorld
{
    // The members are already built when this body runs, in the order of their declaration; the
    // body then ties the process to them through HOME and the preferences pointer of Sheet. Both
    // ties are process-wide, so two worlds must not be alive at once.
    ReplayWorld()
    {
        const char* previousHome = std::getenv("HOME");
        // Copied into a string, because the pointer from getenv may no longer be valid after the
        // setenv below.
        savedHome = previousHome != nullptr ? previousHome : "";
        (void)setenv("HOME", home.Path().c_str(), 1);
        preferences.templates.Reset();
        // Sheet gets a plain pointer to a member of this world, so the destructor has to take it
        // back before that member goes.
        Sheet::SetUserPreferences(&preferences);
    }
    ReplayWorld(const ReplayWorld&) = delete;
    ReplayWorld& operator=(const ReplayWorld&) = delete;
    ~ReplayWorld()
    {
        // A destructor's body runs before the members are destroyed, so Sheet has let go of the
        // preferences while they still exist.
        Sheet::SetUserPreferences(nullptr);
        (void)setenv("HOME", savedHome.c_str(), 1);
    }

    // The "Current" templates live in preferences of a home of the world's own.
    TempFolder home;
    std::string savedHome;
    ApplicationPreferences application;
    // Bound to the application preferences above, which therefore have to be declared first: they
    // are built earlier and destroyed later.
    NUserPreferences preferences{application};
    AnalysisSheet sheet{4};
    // After the sheet's own hosts, so that commands see the sheets' host.
    CommandTableWorld commands;
    histogram_world::PlaceholderBarFactory peers;
    MessageRecorder boxes; // says yes to running scripts
};

class FactorAnalysisReplay : public ::testing::Test
{
protected:
    // The column sets first: the preferences' templates are made from them.
    FactorAnalysisReplay()
    {
        InstallAnalysisTableColumnSets();
        world = std::make_unique<ReplayWorld>();
    }

    /// Three more matches, of all four MS-Runs, and values that differ by MS-Run, so that five
    /// chosen rows of the six keep three axes or more.
    static void AddMatches(AnalysisSheet& world)
    {
        // Two peaks are added to each MS-Run, built with 24 and 20 as first argument. The values
        // and matches below address peaks 0 to 5, so a run must bring four of its own before this
        // is called.
        for (auto& [name, leaf] : world.leaves)
        {
            Gel& gel = world.GelOf(name);
            NDynamicArray<BaseSpot*> peaks;
            for (int i = 0; i < 2; ++i)
                (void)peaks.Add(MakeIsotope(24 - 4 * i, 16));
            gel.GetSpotsManager()->AddSpots(peaks, false);
            gel.GetSpotsManager()->Reindex();
        }
        AnalysisSheet::Pump();
        // One row per MS-Run, one column per peak: values[2][1] is 8 and goes to peak "r3:1".
        const float values[4][6] = {{12, 30, 7, 44, 18, 25},
                                    {15, 22, 19, 31, 40, 9},
                                    {33, 8, 26, 14, 21, 38},
                                    {5, 27, 35, 20, 11, 16}};
        for (int run = 0; run < 4; ++run)
            for (int peak = 0; peak < 6; ++peak)
            {
                // The names count runs from one but peaks from zero, so run 0 and peak 5 give
                // "r1:5". Peaks answers with a list, of which a single name needs the first entry.
                BaseSpot* spot = world.Peaks("r" + std::to_string(run + 1) + ":" +
                                             std::to_string(peak))[0];
                const float value = values[run][peak];
                spot->GetValues().Set(SpotValue::kPercentVol, value);
                spot->GetValues().Set(2, value);
                // Slot 5 gets a tenth of what the other two slots get, for example 1.2 where they
                // hold 12.
                spot->GetValues().Set(5, value / 10.0f);
            }
        for (const char* match : {"r1:3 r2:3 r3:3 r4:3", "r1:4 r2:4 r3:4 r4:4",
                                  "r1:5 r2:5 r3:5 r4:5"})
            world.Flat().PairPeaks(world.Peaks(match));
        AnalysisSheet::Pump();
    }

    static NCmd& Command(int number)
    {
        NCmd* command = NCommandManager::Instance().FindCommand(number);
        // An unknown number ends the test with an exception that names it, instead of a null
        // reference passed on to the caller.
        if (command == nullptr)
            throw std::out_of_range(std::to_string(number));
        return *command;
    }

    template <class Window> std::vector<Window*> Windows() const
    {
        NDynamicArray<QBaseWindow*> found;
        // The search goes by the runtime class of the window type, so Window must offer
        // s_runtimeInfo. CloseAll and the check for an empty sheet ask for NBaseReport to get at
        // the reports of all kinds.
        world->sheet.sheet->GetWindows().FindWindows(Window::s_runtimeInfo, found);
        std::vector<Window*> out;
        for (QBaseWindow* window : found)
            out.push_back(dynamic_cast<Window*>(window));
        return out;
    }
    // Null stands for no window as well as for several, so a command that opened its window twice
    // fails just like one that opened none.
    template <class Window> Window* Only() const
    {
        const std::vector<Window*> found = Windows<Window>();
        return found.size() == 1 ? found[0] : nullptr;
    }

    /// The command run inside its recording, as the menu runs it.
    bool Run(int number)
    {
        // The record lasts until the function returns and so spans the whole execution; the
        // context, declared after it, is gone before the record ends.
        const NCommandManager::Record record(&Command(number));
        CommandContext context;
        return CommandExecutes::Run(Command(number), context);
    }

    /// The global history, oldest first, as one script.
    static std::string History()
    {
        std::string body;
        // Each action is written as an XML document of its own with a Script root. The root is cut
        // away and the contents are joined, since one document can have just one root.
        for (const NAction* action : NUndoList::GetGlobal().GetUndoStack())
        {
            NOutputXML out(NTagName(NStr("Script")));
            action->WriteXML(out);
            NBigString script;
            EXPECT_TRUE(out.WriteToString(script));
            const std::string text(script.GetText());
            const std::size_t open = text.find("<Script>");
            const std::size_t close = text.rfind("</Script>");
            // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
            EXPECT_NE(open, std::string::npos) << text;
            // "<Script>" is 8 characters long. For "<Script><a/></Script>" open is 0 and close is
            // 12, so 4 characters from position 8 are taken: "<a/>".
            body += text.substr(open + 8, close - open - 8);
        }
        return "<?xml version=\"1.0\"?><Script>" + body + "</Script>";
    }

    // Turns a table into one string per row, each cell followed by a blank, so that two tables can
    // be compared with a plain == and a failure shows the rows that differ.
    static std::vector<std::string> Rows(NTable& table)
    {
        std::vector<std::string> rows;
        for (int row = 0; row < table.GetRowCount(); ++row)
        {
            std::string text;
            for (int column = 0; column < int(table.GetColumns().size()); ++column)
                text += Cell(table, row, column) + " ";
            rows.push_back(text);
        }
        return rows;
    }

    // Reads the state from the open windows, not from the commands that led there, so the
    // recording and the replay are measured alike. It needs exactly one window of each of the four
    // kinds.
    AnalysisState State()
    {
        AnalysisState state;
        NGroupReport* group = Only<NGroupReport>();
        auto* histograms = Only<GroupHistogramsReport>();
        auto* analysis = Only<FactorialAnalysisReport>();
        auto* splitter = Only<FactorialProjectionSplitterWindow>();
        EXPECT_TRUE(group != nullptr && histograms != nullptr && analysis != nullptr &&
                    splitter != nullptr);
        // The expectation above does not stop the function, so this return keeps the null pointers
        // from being used. The caller then sees an empty column list.
        if (group == nullptr || histograms == nullptr || analysis == nullptr ||
            splitter == nullptr)
            return state;
        for (const NColumn& column : group->GetAllColumns())
            if (column.visible)
                state.columns.emplace_back(column.GetFullCaption().GetText());
        group->GetStatisticSettings(state.settings);
        state.displayedValue = group->GetGroupTable().GetData()->GetValueType();
        const GroupHistoGrid& grid = histograms->GetHistogramsPane().GetHistoGrid();
        histograms->GetStatisticSettings(state.histogramSettings);
        state.histogramValueKind = grid.GetValueKind();
        state.sorted = grid.IsSorted();
        state.adaptive = grid.IsAdaptive();
        state.analysisRows = Rows(*analysis->GetTable());
        FactorialProjectionReport* table = splitter->GetTable();
        state.axisX = table->GetProjectionTable().GetAxisX();
        state.axisY = table->GetProjectionTable().GetAxisY();
        state.projectionRows = Rows(*table->GetTable());
        FactorialProjectionPlotReport* plot = splitter->GetPlot();
        // The splitter's table and plot must show the same axes, whatever these are; the test
        // compares the table's axes alone with the recorded ones.
        EXPECT_EQ(plot->GetAxisX(), state.axisX);
        EXPECT_EQ(plot->GetAxisY(), state.axisY);
        if (plot->GetCellPane() != nullptr)
            state.plotPoints = plot->GetCellPane()->GetPoints().GetCount();
        return state;
    }

    void CloseAll()
    {
        // Windows returns a vector of its own, so closing windows does not disturb the loop. The
        // reports are looked up after the splitters are closed, from what is still open then.
        for (FactorialProjectionSplitterWindow* splitter :
             Windows<FactorialProjectionSplitterWindow>())
            splitter->CloseWindow();
        for (NBaseReport* report : Windows<NBaseReport>())
            report->CloseWindow();
        AnalysisSheet::Pump();
    }

    // Held by pointer so that the test can end the world of the recording and build another for
    // the replay.
    std::unique_ptr<ReplayWorld> world;
};
} // namespace

// Runs in three parts: commands build up an analysis and State notes the result; the history
// becomes one script; a new world with the same peaks and matches runs that script and State is
// compared. What AddMatches does is not part of the script, so it has to be repeated for the
// replay.
TEST_F(FactorAnalysisReplay, AWholeAnalysisReplaysOntoFreshWindowsWithoutADialog)
{
    ASSERT_NE(world->sheet.sheet, nullptr);
    AddMatches(world->sheet);

    // Cleared after the matches are made, so that the script starts with the first command below.
    NUndoList::GetGlobal().Clear();
    // The MS-Run analysis table, its columns, statistics and displayed value "Ratio".
    ASSERT_TRUE(Run(5954));
    AnalysisSheet::Pump();
    NGroupReport* group = Only<NGroupReport>();
    ASSERT_NE(group, nullptr);
    // Kept now, because this static pointer may name another bar once further windows are open.
    ChoiceToolPeer* groupBar = ChoiceBarPeer::last;
    ASSERT_EQ(group->GetTable()->GetRowCount(), 6);
    {
        // The steps of the column dialog without the dialog: the choice goes to the "Current"
        // template and to the recorded parameters, then to the window, all while the record is
        // alive.
        const NCommandManager::Record record(&Command(39110));
        NColumnArray columns = group->GetAllColumns();
        for (NColumn& column : columns)
            if (std::string(column.GetFullCaption().GetText()) == "Dispersion")
                column.visible = false;
        // Template and script get the folded columns; they are expanded again before the window
        // takes them.
        group->FoldColumns(columns);
        world->preferences.templates.StoreReportColumnsTemplate(
            NGroupTable::kReportType, NStr(NTableReport::kCurrentTemplate), columns);
        const std::unique_ptr<NParameterList> list = ReportScriptParam::Instance().NewList();
        StoreWindowInParameters(*group, static_cast<NParameterList&>(*list->GetAt(0)));
        StoreColumnsInScriptParameters(columns, *list);
        NCommandManager::Instance().RecordParameters(*list);
        group->ExpandColumns(columns);
        group->SetColumns(columns);
        (void)EmptyUndo::Create(&Command(39110));
    }
    StatisticSettings chosen;
    chosen.SetLocation(StatisticSettings::kMidrange, 80);
    chosen.SetDispersion(StatisticSettings::kRange, 90);
    {
        // The histograms are opened after this block, yet they are expected to have the chosen
        // statistics too.
        const NCommandManager::Record record(&Command(39128));
        const std::unique_ptr<NParameterList> list =
            StatisticsPreferencesScriptParam::Instance().NewList();
        StoreWindowInParameters(*group, static_cast<NParameterList&>(*list->GetAt(0)));
        StoreStatisticsInScriptParameters(chosen, *list, 0);
        NCommandManager::Instance().RecordParameters(*list);
        // As the dialog's OK does.
        world->preferences.templates.StoreStatisticsTemplate(
            0, NStr(NTableReport::kCurrentTemplate), chosen);
        group->SetStatisticSettings(chosen);
        group->RequestRefresh();
        (void)EmptyUndo::Create(&Command(39128));
    }
    AnalysisSheet::Pump();
    world->sheet.DisplayedValueChoice(*groupBar).selection = 2; // "Ratio"
    QMessage ratio(NGroupReport::kDisplayedValueCommand);
    ASSERT_TRUE(group->DoCommand(ratio));

    // The histograms and their display mode.
    ASSERT_TRUE(Run(5955));
    AnalysisSheet::Pump();
    auto* histograms = Only<GroupHistogramsReport>();
    ASSERT_NE(histograms, nullptr);
    histograms->SetDisplayMode(1, true, false);

    // The factor analysis of five chosen rows, then the projection of axes 3 and 1.
    group->GetTableCtrl().SelectRecords({0, 1, 2, 3, 5}, false);
    QMessage analyse(NGroupReport::kFactorAnalysisCommand);
    ASSERT_TRUE(group->DoCommand(analyse)); // "Selected rows", the first button
    AnalysisSheet::Pump();
    auto* analysis = Only<FactorialAnalysisReport>();
    ASSERT_NE(analysis, nullptr);
    // Five of the six rows were selected, without row 4, so a count of 5 shows that the selection
    // was used and not the whole table.
    ASSERT_EQ(analysis->GetAnalysisTable().GetStatistics()->GetItemCount(), 5);
    ASSERT_GE(analysis->GetAnalysisTable().GetStatistics()->GetAxisCount(), 3);
    analysis->GetTableCtrl().SelectRecords({2}, false);
    // Row 2 is selected first and row 0 added to it, as the order matters: the projection is
    // expected to have axis 2 as X and axis 0 as Y, counted from zero.
    analysis->GetTableCtrl().SelectRecords({2, 0}, false);
    QMessage project(FactorialAnalysisReport::kProjectionCommand);
    ASSERT_TRUE(analysis->DoCommand(project));
    AnalysisSheet::Pump();
    const AnalysisState recorded = State();
    // Stops here if State returned early, since two empty states would compare as equal later.
    ASSERT_FALSE(recorded.columns.empty());
    EXPECT_EQ(std::count(recorded.columns.begin(), recorded.columns.end(), "Dispersion"), 0);
    ASSERT_EQ(recorded.axisX, 2);
    ASSERT_EQ(recorded.axisY, 0);
    // The projection lists all six matches, though five were analysed.
    ASSERT_EQ(recorded.projectionRows.size(), 6u);
    EXPECT_EQ(recorded.displayedValue, 2);
    EXPECT_TRUE(recorded.settings == chosen);
    EXPECT_TRUE(recorded.histogramSettings == chosen);

    // Taken before the windows are closed, so that nothing the closing does can get into the
    // script.
    const std::string script = History();
    TempFolder folder;
    TempFolder::WriteBytes(folder / "history.xml", script);
    ASSERT_EQ(RunXmllint(folder / "history.xml"), 0) << script;

    // A fresh world of the same MS-Runs and matches: the replay opens every window again,
    // asking nothing.
    CloseAll();
    // The old world must be gone before the next is built. Assigning alone would build the new one
    // first, and the old destructor would then clear the preferences pointer and set HOME back
    // under it.
    world.reset();
    world = std::make_unique<ReplayWorld>();
    ASSERT_NE(world->sheet.sheet, nullptr);
    AddMatches(world->sheet);
    ASSERT_EQ(Windows<NBaseReport>().size(), 0u);
    // The first world's actions are dropped; the script already holds them as text.
    NUndoList::GetGlobal().Clear();
    // The recorder belongs to the new world, so boxes from the recording are not counted here.
    const std::size_t boxesBefore = world->boxes.Messages().size();
    NCommandManager::Instance().RunScript(NStr("Replay"), NString(script.c_str()));
    AnalysisSheet::Pump();

    const AnalysisState replayed = State();
    EXPECT_EQ(replayed.columns, recorded.columns);
    EXPECT_TRUE(replayed.settings == recorded.settings);
    EXPECT_TRUE(replayed.histogramSettings == recorded.histogramSettings);
    EXPECT_EQ(replayed.displayedValue, recorded.displayedValue);
    EXPECT_EQ(replayed.histogramValueKind, recorded.histogramValueKind);
    EXPECT_EQ(replayed.sorted, recorded.sorted);
    EXPECT_EQ(replayed.adaptive, recorded.adaptive);
    // The same five matches analysed: the same axes, loadings and projections.
    ASSERT_NE(Only<FactorialAnalysisReport>(), nullptr);
    EXPECT_EQ(Only<FactorialAnalysisReport>()->GetAnalysisTable().GetStatistics()->GetItemCount(),
              5);
    EXPECT_EQ(replayed.analysisRows, recorded.analysisRows);
    EXPECT_EQ(replayed.axisX, recorded.axisX);
    EXPECT_EQ(replayed.axisY, recorded.axisY);
    EXPECT_EQ(replayed.projectionRows, recorded.projectionRows);
    EXPECT_EQ(replayed.plotPoints, recorded.plotPoints);
    // The one box is the confirmation of running the script.
    const auto& asked = world->boxes.Messages();
    // Starts one past the confirmation: with 0 boxes before and 1 after, the loop does not run,
    // and a second box is reported with its text.
    for (std::size_t i = boxesBefore + 1; i < asked.size(); ++i)
        ADD_FAILURE() << script << "\nasked: " << asked[i].title << ": " << asked[i].text;
    // The windows are closed while the world they live in still exists.
    CloseAll();
}
