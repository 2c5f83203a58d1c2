/*
 * Builds the sheet, the fake windows and the small helpers that report tests share, and takes them
 * down again in a fixed order. A report window gets its peer from ChoiceBarFactory, that peer
 * makes a ChoiceToolPeer as the tool bar, and the bar keeps each list as plain data that a test
 * can read and set. AnalysisSheet installs the fakes first, then fills the runs with peaks and
 * pairs them. Notifications and delayed callbacks wait until Pump is called, so a change is
 * followed by a pump before its effect is read.
 */
#pragma once

// A match-set sheet of three MS-Runs with three matches, current in a sheets manager of its own,
// whose report windows get tool bars that keep their choice lists.

#include "reports/NGroupReport.h"
#include "reports/ReportColumnSets.h"
#include "base/NBigString.h"
#include "base/NModificationNotifier.h"
#include "base/NOutputXML.h"
#include "base/NStr.h"
#include "base/NStringArray.h"
#include "base/NTagName.h"
#include "command/NAction.h"
#include "command/ClickCmd.h"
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
#include "prefs/PreferenceTemplates.h"
#include "project/MatchSet.h"
#include "project/NPopulationLeaf.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QMessage.h"
#include "ui/NTable.h"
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

namespace analysis_world
{
/// A tool bar that keeps its choice lists.
class ChoiceToolPeer : public QToolBar::Peer
{
public:
    void Attach(QToolBar&) override {}
    void AddTool(QToolBar::Entry&) override {}
    // The entry is the key under which the list is found later; only its width is kept here.
    void AddComboBox(QToolBar::Entry& entry, int width) override { widths[&entry] = width; }
    void AddWindow(QToolBar::Entry&, QControl&) override {}
    bool IsBar(const void* bar) const override { return bar == this; }
    void UpdateTool(QToolBar::Entry&) override {}
    void RemoveTool(QToolBar::Entry&) override {}
    void RebuildTools(const std::vector<QToolBar::Entry*>&) override {}
    // The old items are replaced, not added to, so a refill with fewer texts leaves none behind.
    // The first use of an entry creates its list.
    void SetComboItems(QToolBar::Entry& combo, const NStringArray& texts, int selection) override
    {
        std::vector<std::string>& items = choices[&combo].items;
        items.clear();
        for (int i = 0; i < texts.GetCount(); ++i)
            items.emplace_back(texts[i]->GetText());
        choices[&combo].selection = selection;
    }
    // The text must match exactly, and of equal items the first is found.
    int FindComboItem(QToolBar::Entry& combo, const NBaseString& text) override
    {
        const std::vector<std::string>& items = choices[&combo].items;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == text.GetText())
                return int(i);
        return -1;
    }
    // The new item goes to the end and its position is returned; the selection stays as it was.
    int AddComboItem(QToolBar::Entry& combo, const NBaseString& text) override
    {
        choices[&combo].items.emplace_back(text.GetText());
        return int(choices[&combo].items.size()) - 1;
    }
    void DeleteComboItem(QToolBar::Entry&, int) override {}
    // This is how a choice written by a test reaches the report. A list not filled yet gives -1.
    int GetComboSelection(QToolBar::Entry& combo) override { return choices[&combo].selection; }
    void SetComboSelection(QToolBar::Entry& combo, int index) override
    {
        choices[&combo].selection = index;
    }
    NString GetComboItemText(QToolBar::Entry& combo, int index) override
    {
        const std::vector<std::string>& items = choices[&combo].items;
        // Any index outside the list, such as the -1 of no selection, gives an empty string.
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
    // Lists are keyed by the address of their entry. A map doesn't move its elements when others
    // are added, so a reference to a Choice stays good while the bar lives.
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
        // The address is taken before the move, which leaves the local pointer null. The tool bar
        // owns the peer from then on.
        last = peer.get();
        return std::make_unique<QToolBar>(std::move(peer));
    }
    // One pointer for all windows, replaced whenever a tool bar is made. It doesn't own the bar
    // and may be used only while that bar lives.
    static inline ChoiceToolPeer* last = nullptr;
};

// Gives windows a peer that makes recording tool bars. The newest peer is kept so that tests can
// read its rectangle; the caller of Create owns it.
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
    // A command without a function reports false and does nothing.
    bool Execute(CommandContext&) override { return m_execute != nullptr && m_execute(); }

private:
    int m_number;
    bool (*m_execute)();
};

/// Peak sets record their edits under the program's click command.
class ClickHost : public GelHost
{
public:
    // Installing returns the host that was there before, which the destructor puts back. Nested
    // hosts must therefore go in reverse order.
    ClickHost() : m_previous(Install(this)) {}
    // A copy would put the previous host back a second time when destroyed, so copying is ruled
    // out.
    ClickHost(const ClickHost&) = delete;
    ClickHost& operator=(const ClickHost&) = delete;
    ~ClickHost() override { (void)Install(m_previous); }
    // The kind of click is ignored: the answer is the peak-set edit command for all of them.
    NCmd* GetClickCommand(Click) override { return &::GetClickCommand(ClickAction::EditSpotsSet); }

private:
    GelHost* m_previous;
};

// Reads the value as the table delivers it and turns it into text, so numbers, check marks and
// dashes can be compared alike.
inline std::string Cell(NTable& table, int row, int column)
{
    NTable::ItemValue value;
    table.GetItemValue(row, column, value);
    NString text;
    value.ToString(text);
    return text.GetText();
}

inline std::string Title(const QWindow& window)
{
    NString title;
    window.GetTitle(title);
    return title.GetText();
}

/// Match set "A" of MS-Runs r1, r2 and r3 (four peaks each) in one current sheet, with three
/// matches: all three runs, r1 and r2, r1 and r3. More MS-Runs (r4, ...) join unmatched.
class AnalysisSheet
{
public:
    // Leftovers of earlier tests, such as undo records and delayed callbacks, are cleared before
    // anything is built. Runs are named from r1 upwards. With a count of 4, r4 gets peaks but no
    // match, since the pairing below names only the first three.
    explicit AnalysisSheet(int runCount = 3)
    {
        NUndoList::GetGlobal().Clear();
        // The maker in place is kept for the destructor to put back.
        m_previousMaker = LoadedMatches::Install(nullptr);
        MatchSetTables::Install();
        GelPane::InstallFactory();
        RunDelayedCallbacks();
        QDelayedCallbackManager::Get().DeleteAll();
        manager = std::make_unique<SheetsManager>();
        root = files.AddRoot("A");
        for (int run = 1; run <= runCount; ++run)
        {
            const std::string name = "r" + std::to_string(run);
            leaves[name] = NPopulation::AddMSRun(root, AddImage(files, name, std::uint32_t(run)),
                                                 Tree<NPopulation>::kLast, false);
        }
        sheet = OpenMatchSetSheet(root);
        // The pointer stays null and no peaks are added, so a test has to check it before using
        // the helpers.
        if (sheet == nullptr)
            return;
        NDynamicArray<GelPane*> panes;
        sheet->GetAllPanes(panes);
        for (GelPane* pane : panes)
        {
            NDynamicArray<BaseSpot*> peaks;
            for (int i = 0; i < 4; ++i)
            {
                // Values run from 10 to 40: for i = 2 the peak is made at 13 and 11 with value 30,
                // and its measure 5 is 3.
                const float value = 10.0f * float(i + 1);
                Isotope* peak = MakeIsotope(3 + 5 * i, 3 + 4 * i);
                peak->GetValues().Set(SpotValue::kPercentVol, value);
                // The measures of the ratio value kind (5, weighted by 2).
                peak->GetValues().Set(2, value);
                peak->GetValues().Set(5, value / 10.0f);
                (void)peaks.Add(peak);
            }
            pane->GetGel().GetSpotsManager()->AddSpots(peaks, false);
            // Peaks addresses peaks by their position in the manager's list, which need not follow
            // the order of this loop. The class table test expects 40 at position 0, 20 at 1 and
            // 30 at 2.
            pane->GetGel().GetSpotsManager()->Reindex();
            pane->GetSpotOverlays().SyncOverlays();
        }
        // The added peaks' notifications rebuild the match table first.
        Pump();
        // The order of these calls gives the matches their numbers 0, 1 and 2, which the tests
        // look up. The peaks at position 3 stay unmatched.
        Flat().PairPeaks(Peaks("r1:0 r2:0 r3:0"));
        Flat().PairPeaks(Peaks("r1:1 r2:1"));
        Flat().PairPeaks(Peaks("r1:2 r3:2"));
        Pump();
    }
    AnalysisSheet(const AnalysisSheet&) = delete;
    AnalysisSheet& operator=(const AnalysisSheet&) = delete;
    ~AnalysisSheet()
    {
        NDynamicArray<Sheet*> sheets;
        manager->GetSheets(sheets);
        // The sheets are deleted by hand from a separate list, last first, while the manager and
        // the fakes still exist. What their end sets off is then run and delivered before the
        // manager goes, and callbacks still left are dropped.
        for (int i = sheets.GetCount() - 1; i >= 0; --i)
            delete sheets[i];
        RunDelayedCallbacks();
        NModificationNotifier::DeliverPending();
        manager.reset();
        QDelayedCallbackManager::Get().DeleteAll();
        (void)LoadedMatches::Install(m_previousMaker);
        NUndoList::GetGlobal().Clear();
    }

    // Callbacks can raise new notifications, hence the second delivery. A callback queued by that
    // last delivery waits for the next call.
    static void Pump()
    {
        NModificationNotifier::DeliverPending();
        QDelayedCallbackManager::Get().FireDue();
        NModificationNotifier::DeliverPending();
    }

    // An unknown name and a run without an open gel both throw out_of_range, so a mistake in a
    // test shows up at once instead of as a null reference.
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
        // Words are split at the colon: "r2:2" gives run r2 and position 2. The position must lie
        // within the run's peaks, which are numbered from 0.
        while (words >> word)
        {
            const std::size_t colon = word.find(':');
            out.push_back(GelOf(word.substr(0, colon))
                              .GetSpotsManager()
                              ->GetSpots()[std::stoi(word.substr(colon + 1))]);
        }
        return out;
    }

    // The table is looked up anew on each call, so no pointer is kept across a rebuild. The sheet
    // must not be null.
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
        // The report type follows from the function passed in. The sheet is the one held here; a
        // report of another sheet has to be opened by hand.
        Report* report = create(sheet);
        report->Show();
        Pump();
        return report;
    }

    ChoiceToolPeer::Choice& DisplayedValueChoice(ChoiceToolPeer& bar)
    {
        // The list is found by the command number of its entry. It throws when the bar has none,
        // so a returned reference is a real list.
        for (auto& [entry, choice] : bar.choices)
            if (entry->number == NGroupReport::kDisplayedValueCommand)
                return choice;
        throw std::out_of_range("no Displayed value choice");
    }

    // The hosts and factories are members, so they are in place before the constructor body opens
    // the sheet, and they outlive the sheets that the destructor deletes.
    TestCommandHost commands;
    LoadedMatches::Maker m_previousMaker = nullptr;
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
    // Not owned through this pointer: the destructor deletes it with the other sheets that the
    // manager lists.
    MatchSetSheet* sheet = nullptr;
};
} // namespace analysis_world
