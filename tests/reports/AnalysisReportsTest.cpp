#include "reports/NClassReport.h"
#include "reports/NClassTable.h"
#include "reports/NGroupReport.h"
#include "reports/NGroupTable.h"
#include "reports/ReportColumnSets.h"
#include "reports/ReportSettings.h"

#include "base/NBigString.h"
#include "base/NModificationNotifier.h"
#include "base/NOutputXML.h"
#include "base/NStr.h"
#include "base/NStringArray.h"
#include "base/NTagName.h"
#include "command/EmptyUndo.h"
#include "command/NAction.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "command/NParameterList.h"
#include "command/NUndoList.h"
#include "display/GelPane.h"
#include "display/SpotOverlayManager.h"
#include "match/BasePairTable.h"
#include "match/MatchSetTables.h"
#include "msrun/Gel.h"
#include "msrun/GelHost.h"
#include "msrun/SpotsManager.h"
#include "msrun/SpotsSet.h"
#include "prefs/PreferenceSchemas.h"
#include "prefs/PreferenceTemplates.h"
#include "project/MatchSet.h"
#include "project/NPopulationLeaf.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/SheetsManager.h"
#include "statistics/DisplayedValueParam.h"
#include "statistics/GroupData.h"
#include "statistics/GroupDatas.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QMessage.h"
#include "ui/QToolBar.h"

// The view fakes' root pane shares its name with the pane tests' pane.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include "FakeTablePeer.h"
#include "FakeWindowPeer.h"
#include "GelWorld.h"
#include "MSRunFixtures.h"
#include "MatchSetTestTree.h"
#include "MessageRecorder.h"
#include "PaneWorld.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// The two analysis table reports over a match-set sheet: rows and columns, the displayed value
// choice, the peak-set check cells, and statistics that reach the other reports of a kind.
namespace
{
/// A tool bar that keeps its choice lists.
class ChoiceToolPeer : public QToolBar::Peer
{
public:
    void Attach(QToolBar&) override {}
    void AddTool(QToolBar::Entry&) override {}
    void AddComboBox(QToolBar::Entry& entry, int width) override { widths[&entry] = width; }
    void AddWindow(QToolBar::Entry&, QControl&) override {}
    bool IsBar(const void* bar) const override { return bar == this; }
    void UpdateTool(QToolBar::Entry&) override {}
    void RemoveTool(QToolBar::Entry&) override {}
    void RebuildTools(const std::vector<QToolBar::Entry*>&) override {}
    void SetComboItems(QToolBar::Entry& combo, const NStringArray& texts, int selection) override
    {
        std::vector<std::string>& items = choices[&combo].items;
        items.clear();
        for (int i = 0; i < texts.GetCount(); ++i)
            items.emplace_back(texts[i]->GetText());
        choices[&combo].selection = selection;
    }
    int FindComboItem(QToolBar::Entry& combo, const NBaseString& text) override
    {
        const std::vector<std::string>& items = choices[&combo].items;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == text.GetText())
                return int(i);
        return -1;
    }
    int AddComboItem(QToolBar::Entry& combo, const NBaseString& text) override
    {
        choices[&combo].items.emplace_back(text.GetText());
        return int(choices[&combo].items.size()) - 1;
    }
    void DeleteComboItem(QToolBar::Entry&, int) override {}
    int GetComboSelection(QToolBar::Entry& combo) override { return choices[&combo].selection; }
    void SetComboSelection(QToolBar::Entry& combo, int index) override
    {
        choices[&combo].selection = index;
    }
    NString GetComboItemText(QToolBar::Entry& combo, int index) override
    {
        const std::vector<std::string>& items = choices[&combo].items;
        return index >= 0 && index < int(items.size()) ? NString(items[std::size_t(index)].c_str())
                                                      : NString();
    }
    void Show(bool) override {}
    void SetWidth(int) override {}
    QPoint GetSize() override { return QPoint(300, 24); }
    void Redraw() override {}
    void DockAt(const QPoint&) override {}

    struct Choice
    {
        std::vector<std::string> items;
        int selection = -1;
    };
    std::map<QToolBar::Entry*, Choice> choices;
    std::map<QToolBar::Entry*, int> widths;
};

class ChoiceBarPeer : public FakeWindowPeer
{
public:
    using FakeWindowPeer::FakeWindowPeer;
    std::unique_ptr<QBaseWindow::ToolBar> CreateToolBar() override
    {
        auto peer = std::make_unique<ChoiceToolPeer>();
        last = peer.get();
        return std::make_unique<QToolBar>(std::move(peer));
    }
    static inline ChoiceToolPeer* last = nullptr;
};

class ChoiceBarFactory : public FakePeerFactory
{
public:
    std::unique_ptr<QWindowPeer> Create(QBaseWindow&, const QWindowResource&, QBaseWindow*) override
    {
        auto peer = std::make_unique<ChoiceBarPeer>(*this);
        peer->rect = initialRect;
        last = peer.get();
        return peer;
    }
    ChoiceBarPeer* last = nullptr;
};

/// Registered for the test, as the program registers it.
class TestCommand : public NCmd
{
public:
    TestCommand(const char* name, int number, bool (*execute)())
        : NCmd(NStr(name), 2, 128, 15, -1, -1, true), m_number(number), m_execute(execute)
    {
    }
    int GetId() const override { return m_number; }
    bool Execute(CommandContext&) override { return m_execute != nullptr && m_execute(); }

private:
    int m_number;
    bool (*m_execute)();
};

/// Peak sets record their edits under the click command.
class ClickHost : public GelHost
{
public:
    ClickHost() : m_previous(Install(this)) {}
    ClickHost(const ClickHost&) = delete;
    ClickHost& operator=(const ClickHost&) = delete;
    ~ClickHost() override { (void)Install(m_previous); }
    NCmd* GetClickCommand(Click) override { return &click; }

    TestCommand click{"Edit SpotsSet", 7000, nullptr};

private:
    GelHost* m_previous;
};

std::string Cell(NTable& table, int row, int column)
{
    NTable::ItemValue value;
    table.GetItemValue(row, column, value);
    NString text;
    value.ToString(text);
    return text.GetText();
}

std::string Title(const QWindow& window)
{
    NString title;
    window.GetTitle(title);
    return title.GetText();
}

/// Match set "A" of MS-Runs r1, r2 and r3 (four peaks each) in one current sheet, with three
/// matches: all three runs, r1 and r2, r1 and r3.
class AnalysisReports : public ::testing::Test
{
protected:
    AnalysisReports()
    {
        InstallAnalysisTableColumnSets();
        NUndoList::GetGlobal().Clear();
        m_previousMaker = LoadedMatches::Install(nullptr);
        MatchSetTables::Install();
        GelPane::InstallFactory();
        RunDelayedCallbacks();
        QDelayedCallbackManager::Get().DeleteAll();
        manager = std::make_unique<SheetsManager>();
        root = files.AddRoot("A");
        std::uint32_t seed = 1;
        for (const char* name : {"r1", "r2", "r3"})
            leaves[name] = NPopulation::AddMSRun(root, AddImage(files, name, seed++),
                                                 Tree<NPopulation>::kLast, false);
        sheet = OpenMatchSetSheet(root);
        if (sheet == nullptr)
            return;
        NDynamicArray<GelPane*> panes;
        sheet->GetAllPanes(panes);
        for (GelPane* pane : panes)
        {
            NDynamicArray<BaseSpot*> peaks;
            for (int i = 0; i < 4; ++i)
            {
                const float value = 10.0f * float(i + 1);
                Isotope* peak = MakeIsotope(3 + 5 * i, 3 + 4 * i);
                peak->GetValues().Set(SpotValue::kPercentVol, value);
                (void)peaks.Add(peak);
            }
            pane->GetGel().GetSpotsManager()->AddSpots(peaks, false);
            pane->GetGel().GetSpotsManager()->Reindex();
            pane->GetSpotOverlays().SyncOverlays();
        }
        // The added peaks' notifications rebuild the match table first.
        Pump();
        Flat().PairPeaks(Peaks("r1:0 r2:0 r3:0"));
        Flat().PairPeaks(Peaks("r1:1 r2:1"));
        Flat().PairPeaks(Peaks("r1:2 r3:2"));
        Pump();
    }
    ~AnalysisReports() override
    {
        NDynamicArray<Sheet*> sheets;
        manager->GetSheets(sheets);
        for (int i = sheets.GetCount() - 1; i >= 0; --i)
            delete sheets[i];
        RunDelayedCallbacks();
        NModificationNotifier::DeliverPending();
        manager.reset();
        QDelayedCallbackManager::Get().DeleteAll();
        (void)LoadedMatches::Install(m_previousMaker);
        NUndoList::GetGlobal().Clear();
    }

    static void Pump()
    {
        NModificationNotifier::DeliverPending();
        QDelayedCallbackManager::Get().FireDue();
        NModificationNotifier::DeliverPending();
    }

    Gel& GelOf(const std::string& run) const
    {
        Gel* gel = leaves.at(run)->GetOpenGel();
        if (gel == nullptr)
            throw std::out_of_range(run);
        return *gel;
    }

    /// "r1:0 r2:2": an MS-Run, then a peak position.
    std::vector<BaseSpot*> Peaks(const std::string& list) const
    {
        std::vector<BaseSpot*> out;
        std::istringstream words(list);
        std::string word;
        while (words >> word)
        {
            const std::size_t colon = word.find(':');
            out.push_back(GelOf(word.substr(0, colon))
                              .GetSpotsManager()
                              ->GetSpots()[std::stoi(word.substr(colon + 1))]);
        }
        return out;
    }

    BasePairTable& Flat() { return MatchSetTables::Of(sheet->GetMatchSet())->GetTable(); }

    /// The row of the table whose match is match; -1 when none.
    static int RowOfMatch(NTable& table, int match)
    {
        for (int row = 0; row < table.GetRowCount(); ++row)
            if (Cell(table, row, 0) == std::to_string(match))
                return row;
        return -1;
    }

    /// A report of the sheet made by create, shown, its first refresh done.
    template <class Report> Report* Open(Report* (*create)(Sheet*))
    {
        Report* report = create(sheet);
        report->Show();
        Pump();
        return report;
    }

    ChoiceToolPeer::Choice& DisplayedValueChoice(ChoiceToolPeer& bar)
    {
        for (auto& [entry, choice] : bar.choices)
            if (entry->number == NGroupReport::kDisplayedValueCommand)
                return choice;
        throw std::out_of_range("no Displayed value choice");
    }

    LoadedMatches::Maker m_previousMaker = nullptr;
    TestCommandHost commands;
    ClickHost clicks;
    FakeRootPanePeerFactory m_rootPeers;
    ChoiceBarFactory windowPeers;
    FakeTableFactory m_tables;
    IdlePump pump;
    MessageRecorder boxes;
    ProjectInFolder files;
    std::unique_ptr<SheetsManager> manager;
    NPopulation* root = nullptr;
    std::map<std::string, NPopulationLeaf*> leaves;
    MatchSetSheet* sheet = nullptr;
    TestCommand displayedValue{"Set Displayed value", kSetDisplayedValueCommand, nullptr};
    TestCommand reportStatistics{"Set Report Statistics", kSetReportStatisticsCommand,
                                 &SetReportStatisticsFromScript};
};
} // namespace

TEST_F(AnalysisReports, TheMSRunAnalysisTableShowsOneRowPerMatch)
{
    ASSERT_NE(sheet, nullptr);
    NGroupReport* report = Open(&CreateMSRunAnalysisTable);
    ChoiceToolPeer* bar = ChoiceBarPeer::last;
    ASSERT_NE(bar, nullptr);
    NTable& table = *report->GetTable();
    ASSERT_EQ(table.GetRowCount(), 3);
    EXPECT_EQ(table.GetColumns().size(), std::size_t(9 + 3 + 3));
    EXPECT_EQ(Title(*report), "MS-Run Analysis Table [Mean(100%) and M.S.D]");
    EXPECT_EQ(windowPeers.last->rect.right - windowPeers.last->rect.left + 1, NGroupReport::kWidth);
    EXPECT_EQ(windowPeers.last->rect.bottom - windowPeers.last->rect.top + 1,
              NGroupReport::kHeight);

    // Intensities 10, 20, 30, 40 by peak position: match 1 holds 20 in r1 and r2, none in r3.
    const int row = RowOfMatch(table, 1);
    ASSERT_GE(row, 0);
    EXPECT_EQ(Cell(table, row, 7), "2");  // "Match Count"
    EXPECT_EQ(Cell(table, row, 11), "-"); // r3
    EXPECT_NE(Cell(table, row, 9), "-");

    ChoiceToolPeer::Choice& choice = DisplayedValueChoice(*bar);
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
    const NAction* last = NUndoList::GetGlobal().GetLast();

    struct Step
    {
        const char* name;
        int selection;
        int type;
        bool recorded;
    };
    const Step steps[] = {
        {"Ratio", 2, 2, true},
        {"Ratio again", 2, 2, false},
        {"back to Value", 0, 0, true},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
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
        last = now;
        std::vector<int> selected;
        report->GetTableCtrl().GetSelectedRecords(selected, true);
        EXPECT_EQ(selected, (std::vector<int>{0, 2}));
    }
    EXPECT_EQ(Cell(table, 0, 9), valueBefore);
    // A rebuild keeps the list's choice.
    choice.selection = 2;
    QMessage ratio(NGroupReport::kDisplayedValueCommand);
    (void)report->DoCommand(ratio);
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
    NDynamicArray<BaseSpot*> picked;
    (void)picked.Add(Peaks("r2:0")[0]);
    GelOf("r2").GetSpotsSetManager().SetSpotsSet(nullptr, NStr("Picked"), picked);
    NGroupReport* report = Open(&CreateMSRunAnalysisTable);
    NTable& table = *report->GetTable();
    const int column = table.FindColumn(NStr("Picked"));
    ASSERT_EQ(column, NGroupTable::kCallbackColumnCount);
    EXPECT_TRUE(table.GetColumns()[std::size_t(column)].editable);
    const int first = RowOfMatch(table, 0);
    const int second = RowOfMatch(table, 1);
    EXPECT_EQ(Cell(table, first, column), "1");
    EXPECT_EQ(Cell(table, second, column), "0");

    // Checking the cell puts the match's peaks of every MS-Run into the set of their MS-Run.
    EXPECT_TRUE(table.SetItemValue(second, column, NTable::ItemValue::Boolean(true)));
    for (const char* peak : {"r1:1", "r2:1"})
    {
        NDynamicArray<BaseSpot*> members;
        const std::string run = std::string(peak).substr(0, 2);
        GelOf(run).GetSpotsSetManager().GetSetPeaks(NStr("Picked"), members);
        EXPECT_NE(members.IndexOf(Peaks(peak)[0]), -1) << peak;
    }
    Pump();
    NTable& rebuilt = *report->GetTable();
    EXPECT_EQ(Cell(rebuilt, RowOfMatch(rebuilt, 1), column), "1");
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
    data->BuildFromValues(gels, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {1, 1, 1}, {2, 2, 2}},
                          StatisticSettings(), false);
    NGroupTable table;
    table.SetData(std::move(data));
    const int column = table.FindColumn(NStr("Picked"));
    ASSERT_EQ(column, NGroupTable::kCallbackColumnCount);
    for (int row = 0; row < 5; ++row)
    {
        EXPECT_EQ(Cell(table, row, column), "-") << row;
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
    for (NBaseReport* report : std::vector<NBaseReport*>{first, second, classes})
        report->SetSynchronizationSuspended(false);
    suspended->SetSynchronizationSuspended(true);
    Pump();

    // A recorded choice of the statistics of the first report, replayed: no dialog.
    StatisticSettings chosen;
    chosen.SetLocation(StatisticSettings::kMidrange, 80);
    chosen.SetDispersion(StatisticSettings::kRange, 90);
    {
        const NCommandManager::Record record(&reportStatistics);
        const std::unique_ptr<NParameterList> list =
            StatisticsPreferencesScriptParam::Instance().NewList();
        StoreWindowInParameters(*first, static_cast<NParameterList&>(*list->GetAt(0)));
        StoreStatisticsInScriptParameters(chosen, *list, 0);
        NCommandManager::Instance().RecordParameters(*list);
        (void)EmptyUndo::Create(&reportStatistics);
    }
    NAction* recorded = NUndoList::GetGlobal().GetLast();
    ASSERT_NE(recorded, nullptr);
    NOutputXML out(NTagName(NStr("Script")));
    recorded->WriteXML(out);
    NBigString script;
    ASSERT_TRUE(out.WriteToString(script));
    NCommandManager::Instance().RunScript(NStr("Replay"), script);
    Pump();

    const auto settingsOf = [](NBaseReport& report)
    {
        StatisticSettings settings;
        report.GetStatisticSettings(settings);
        return settings;
    };
    EXPECT_TRUE(settingsOf(*first) == chosen);
    EXPECT_TRUE(settingsOf(*second) == chosen);
    EXPECT_TRUE(settingsOf(*suspended) == StatisticSettings()) << "suspended";
    EXPECT_TRUE(settingsOf(*classes) == StatisticSettings()) << "another kind";
    EXPECT_EQ(Title(*second), "MS-Run Analysis Table [Midrange(80%) and Range(90%)]");
    // The rebuilt value set of the other report uses them.
    EXPECT_TRUE(second->GetGroupTable().GetData()->GetSettings() == chosen);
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
    EXPECT_EQ(report->GetTable()->GetRowCount(), 0);
    EXPECT_EQ(report->GetTable()->GetColumns().size(), std::size_t(NClassTable::kFixedColumnCount));
    EXPECT_EQ(Title(*report), "Class Analysis Table [Mean(100%) and M.S.D]");
    ChoiceToolPeer::Choice& choice = DisplayedValueChoice(*ChoiceBarPeer::last);
    EXPECT_EQ(choice.items,
              (std::vector<std::string>{"Center", "Dispersion", "Gap", "Ratio", "Normalized"}));
    report->CloseWindow();
    Pump();
}
