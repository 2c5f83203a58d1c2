/*
 * Checks the match counts and percentages per MS-Run, the message for MS-Runs that do not share a
 * match set, and how a report picks its match set and words its title. The fixture builds a
 * project with one match set inside another, opens a sheet on the outer one and puts four peaks in
 * each MS-Run. Tests pair peaks through the flat pair table and read the outcome from a bare
 * NMatchTable or from a shown NMatchReport. Notifications and refreshes arrive late, so a test
 * pumps between a change and the reading that depends on it. The selection dialog and the message
 * boxes are replaced by recorders that keep what they were asked to show.
 */
#include "reports/NMatchReport.h"

#include "base/NModificationNotifier.h"
#include "base/NStr.h"
#include "base/NStringArray.h"
#include "display/GelPane.h"
#include "display/SpotOverlayManager.h"
#include "match/BasePairTable.h"
#include "match/MatchSetTables.h"
#include "msrun/Gel.h"
#include "msrun/SpotsManager.h"
#include "project/MatchSet.h"
#include "project/NPopulationLeaf.h"
#include "project/SelectionPresenter.h"
#include "reports/NMatchTable.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QMessage.h"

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

// The match statistics over a loaded match set: counts per MS-Run, the choice of match set and
// the report's title.
namespace
{
/// Answers the selection dialog with a row, or cancels; keeps what it was offered.
class ChoiceAnswer : public SelectionPresenter
{
public:
    // Install hands back the presenter that was active, and the destructor puts that one back. A
    // copy would restore it a second time, so copying is ruled out.
    ChoiceAnswer() : m_previous(Install(this)) {}
    ChoiceAnswer(const ChoiceAnswer&) = delete;
    ChoiceAnswer& operator=(const ChoiceAnswer&) = delete;
    ~ChoiceAnswer() override { (void)Install(m_previous); }

    // Chosen receives the answer even on a cancel, so only the return value tells the two apart:
    // answer 2 gives chosen 2 and true, answer -1 gives chosen -1 and false.
    bool SelectOne(const NBaseString& title, const NBaseString& message, const NStringArray& texts,
                   int selected, int& chosen) override
    {
        ++runs;
        shown = std::string(title.GetText()) + " / " + message.GetText();
        // The list is emptied on each run, so it holds the texts of the latest dialog only, while
        // runs keeps counting over the object's whole life.
        offered.clear();
        for (int i = 0; i < texts.GetCount(); ++i)
            offered.emplace_back(texts[i]->GetText());
        preselected = selected;
        chosen = answer;
        return answer >= 0;
    }

    // A row of the offered list, counted from 0; a negative value cancels. Cancelling is the
    // default, so a test that sets no answer leaves the choice untouched.
    int answer = -1;
    int runs = 0;
    int preselected = -1;
    std::string shown;
    std::vector<std::string> offered;

private:
    // Put back by the destructor, so nested answers must be destroyed in the reverse order of
    // their making.
    SelectionPresenter* m_previous;
};

/// Match set "A" holding sub match set "S" (MS-Runs s1 and s2) and MS-Run r1, four peaks each,
/// shown in one sheet with its matches loaded.
class MatchStatistics : public ::testing::Test
{
protected:
    // The members are already built when this body runs, so the fake factories, the message
    // recorder and the dialog answer exist before a sheet is opened.
    MatchStatistics()
    {
        // The maker in force before the test is kept, because the destructor has to reinstall it
        // for whatever runs next.
        m_previousMaker = LoadedMatches::Install(nullptr);
        MatchSetTables::Install();
        GelPane::InstallFactory();
        // Calls left over from earlier work are run or dropped before the manager exists, so they
        // cannot mix with those of the sheets made below.
        RunDelayedCallbacks();
        QDelayedCallbackManager::Get().DeleteAll();
        manager = std::make_unique<SheetsManager>();
        root = files.AddRoot("A");
        sub = root->CreateChild(NStr("S"), NPopulation::kNode, NStr(""), false,
                                Tree<NPopulation>::kLast);
        // Each image gets a seed of its own: 1 for s1, 2 for s2 and 3 for r1.
        std::uint32_t seed = 1;
        for (const char* name : {"s1", "s2"})
            leaves[name] = NPopulation::AddMSRun(sub, AddImage(files, name, seed++),
                                                 Tree<NPopulation>::kLast, false);
        // Added after S and at the end, which is why the tests expect the rows in the order s1,
        // s2, r1.
        leaves["r1"] = NPopulation::AddMSRun(root, AddImage(files, "r1", seed++),
                                             Tree<NPopulation>::kLast, false);
        sheet = OpenMatchSetSheet(root);
        // A constructor cannot use the ASSERT macros, so it stops early here, and each test begins
        // by asserting that the sheet is there.
        if (sheet == nullptr)
            return;
        NDynamicArray<GelPane*> panes;
        sheet->GetAllPanes(panes);
        for (GelPane* pane : panes)
        {
            NDynamicArray<BaseSpot*> peaks;
            // The four peaks are made from the pairs (3, 3), (8, 7), (13, 11) and (18, 15), the
            // same in each MS-Run. Four peaks make one matched peak 25 percent.
            for (int i = 0; i < 4; ++i)
                (void)peaks.Add(MakeIsotope(3 + 5 * i, 3 + 4 * i));
            pane->GetGel().GetSpotsManager()->AddSpots(peaks, false);
            // The index and then the overlays are brought up to date after the peaks went in, and
            // the pump below delivers what these changes raised.
            pane->GetGel().GetSpotsManager()->Reindex();
            pane->GetSpotOverlays().SyncOverlays();
        }
        Pump();
    }
    // The sheets go first, last to first, from a list of their own. Calls and notifications still
    // pending are then delivered while the manager is alive; only after that does it go, and what
    // is still queued is dropped.
    ~MatchStatistics() override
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
    }

    // Notifications can queue delayed calls, and those calls can raise notifications again. Hence
    // the delivery on both sides of FireDue: with one pass less, a test could read a state that is
    // only half updated.
    static void Pump()
    {
        NModificationNotifier::DeliverPending();
        QDelayedCallbackManager::Get().FireDue();
        NModificationNotifier::DeliverPending();
    }

    // An unknown name and an MS-Run that is not open both end in std::out_of_range, so callers get
    // a usable reference or a failed test, never a null pointer.
    Gel& GelOf(const std::string& run) const
    {
        Gel* gel = leaves.at(run)->GetOpenGel();
        if (gel == nullptr)
            throw std::out_of_range(run);
        return *gel;
    }

    /// "s1:0 r1:2": an MS-Run, then a peak position.
    std::vector<BaseSpot*> Peaks(const std::string& list) const
    {
        std::vector<BaseSpot*> out;
        std::istringstream words(list);
        std::string word;
        while (words >> word)
        {
            // "s1:2" splits into the MS-Run s1 and position 2 of its peak list; with four peaks in
            // each MS-Run, positions run from 0 to 3.
            const std::size_t colon = word.find(':');
            out.push_back(GelOf(word.substr(0, colon))
                              .GetSpotsManager()
                              ->GetSpots()[std::stoi(word.substr(colon + 1))]);
        }
        return out;
    }

    // Looked up through the outer sheet's match set on every call, so the sheet must be open.
    BasePairTable& Flat() { return MatchSetTables::Of(sheet->GetMatchSet())->GetTable(); }

    /// Each row as "name count percent", in row order.
    static std::vector<std::string> Rows(NTable& table)
    {
        std::vector<std::string> out;
        for (int row = 0; row < table.GetRowCount(); ++row)
        {
            std::string line;
            // Only the first three columns are read: name, count and percent. A peak pair in s1
            // thus shows up as text such as "s1 1 25".
            for (int column = 0; column < 3; ++column)
            {
                NTable::ItemValue value;
                table.GetItemValue(row, column, value);
                NString text;
                value.ToString(text);
                line += (column > 0 ? " " : "") + std::string(text.GetText());
            }
            out.push_back(line);
        }
        return out;
    }

    static std::string Title(const NMatchReport& report)
    {
        NString title;
        report.GetTitle(title);
        return title.GetText();
    }

    /// A report of the sheet, shown, its first refresh done.
    NMatchReport* Open(Sheet* of)
    {
        NMatchReport* report = CreateMatchStatisticsTable(of);
        report->Show();
        Pump();
        return report;
    }

    // Filled by the constructor and given back to LoadedMatches as the destructor's last step.
    LoadedMatches::Maker m_previousMaker = nullptr;
    FakeRootPanePeerFactory m_rootPeers;
    FakePeerFactory m_windowPeers;
    FakeTableFactory m_tables;
    IdlePump pump;
    MessageRecorder boxes;
    ChoiceAnswer choice;
    ProjectInFolder files;
    std::unique_ptr<SheetsManager> manager;
    NPopulation* root = nullptr;
    NPopulation* sub = nullptr;
    std::map<std::string, NPopulationLeaf*> leaves;
    MatchSetSheet* sheet = nullptr;
};
} // namespace

TEST_F(MatchStatistics, APeakMatchedAtTwoNodesCountsOnce)
{
    ASSERT_NE(sheet, nullptr);
    // One match through both nodes (its MS-Runs of S are matched in S and again in A), one in S
    // only.
    Flat().PairPeaks(Peaks("s1:0 s2:0 r1:0"));
    // This pair never reaches r1, so it counts for S but not for the root node. The cases below
    // differ through it.
    Flat().PairPeaks(Peaks("s1:1 s2:1"));
    Pump();
    // Each call made one pair, whatever number of nodes it passes through.
    ASSERT_EQ(Flat().GetPairCount(), 2);

    // The percentage is the count over the four peaks of the MS-Run. From the common node down, s1
    // has peaks 0 and 1 matched, so 2 of 4 is 50. At the root alone only peak 0 counts, so 1 of 4
    // is 25. In S, r1 takes no part and shows 0.
    const struct
    {
        const char* name;
        NPopulation* node;
        std::vector<std::string> rows;
    } cases[] = {
        {"all, from the common node down", nullptr, {"s1 2 50", "s2 2 50", "r1 1 25"}},
        {"the sub match set", sub, {"s1 2 50", "s2 2 50", "r1 0 0"}},
        {"the root alone", root, {"s1 1 25", "s2 1 25", "r1 1 25"}},
    };
    // One table serves all cases, so each SetMatchSet must replace the previous counts rather than
    // add to them.
    NMatchTable table;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        table.SetMatchSet(NStr("Statistics"), sheet, c.node);
        EXPECT_EQ(Rows(table), c.rows);
    }
    EXPECT_TRUE(boxes.Messages().empty());

    // Without a sheet the table stays empty.
    table.SetMatchSet(NStr("Statistics"), nullptr, nullptr);
    EXPECT_EQ(table.GetRowCount(), 0);
    // The three columns stay even when there are no rows to show.
    EXPECT_EQ(table.GetColumns().size(), std::size_t(3));
}

TEST_F(MatchStatistics, MSRunsOutsideOneMatchSetShowTheMessageAndZeros)
{
    ASSERT_NE(sheet, nullptr);
    Flat().PairPeaks(Peaks("s1:0 s2:0 r1:0"));
    Pump();
    // s1 of the match set beside an MS-Run of no match set (and without peaks).
    WriteIms(files.temp / "loose.ims", 20, 20);
    Ptr<Gel> loose = OpenRun(files.temp / "loose.ims");
    auto* mixed = new RawDataSheet(manager.get(), NStr("Mixed"));
    // Adding it to the manager puts the sheet among those the fixture's destructor deletes.
    manager->AddSheet(mixed);
    (void)mixed->AddPane(GelOf("s1"), NStr("s1"), 0);
    (void)mixed->AddPane(*loose, NStr("loose"), 0);

    NMatchTable table;
    table.SetMatchSet(NStr("Match Statistics Table"), mixed, nullptr);
    // Peak 0 of s1 is matched, yet its count is 0, because nothing is counted once the MS-Runs do
    // not share a match set. The loose one has no peaks at all, so its percentage must come out as
    // 0 without a total to divide by.
    EXPECT_EQ(Rows(table), (std::vector<std::string>{"s1 0 0", "loose 0 0"}));
    ASSERT_EQ(boxes.Messages().size(), std::size_t(1));
    const MessageRecorder::Message& box = boxes.Messages()[0];
    EXPECT_EQ(box.title, "Match Statistics Table");
    EXPECT_EQ(box.text, "Cannnot be done");
    EXPECT_EQ(box.detail, "The selected MS-Runs are not in the same matchSet.");
}

TEST_F(MatchStatistics, ASheetOfOneMatchSetOpensWithItChosen)
{
    ASSERT_NE(sheet, nullptr);
    // A sheet on S covers a single match set, so the report has no choice to offer.
    MatchSetSheet* subSheet = OpenMatchSetSheet(sub);
    ASSERT_NE(subSheet, nullptr);
    ASSERT_EQ(::GetCurrentSheet(), subSheet);
    Flat().PairPeaks(Peaks("s1:2 s2:3"));
    Pump();

    NMatchReport* report = Open(subSheet);
    // The set itself is chosen, not the null that stands for all match sets.
    EXPECT_EQ(report->GetMatchSet(), sub);
    EXPECT_EQ(Title(*report), "Match Statistics Table [S]");
    // The report's name stays bare; only the title carries the match set in brackets.
    EXPECT_EQ(report->GetReportName().GetText(), std::string("Match Statistics Table"));

    // "Choose MatchSet..." only tells that there is nothing to choose.
    QMessage command(NMatchReport::kChooseMatchSetCommand);
    // The command counts as handled although it changes nothing: no dialog runs, no refresh is
    // queued and the match set stays.
    EXPECT_TRUE(report->DoCommand(command));
    EXPECT_EQ(choice.runs, 0);
    ASSERT_EQ(boxes.Messages().size(), std::size_t(1));
    EXPECT_EQ(boxes.Messages()[0].kind, NMessageKind::Information);
    EXPECT_EQ(boxes.Messages()[0].title, "Match Statistics Table");
    EXPECT_EQ(boxes.Messages()[0].text, "No MatchSet to choose");
    EXPECT_EQ(boxes.Messages()[0].detail, "There is only one matchSet.");
    EXPECT_FALSE(report->IsRefreshQueued());
    EXPECT_EQ(report->GetMatchSet(), sub);
}

TEST_F(MatchStatistics, TwoMatchSetsAreOfferedAfterAllMatchSets)
{
    ASSERT_NE(sheet, nullptr);
    NMatchReport* report = Open(sheet);
    // Null means all match sets, and the title words it that way.
    EXPECT_EQ(report->GetMatchSet(), nullptr);
    EXPECT_EQ(Title(*report), "Match Statistics Table [All MatchSets]");

    // The answer is a row of the offered list: 0 is "All MatchSets", 1 is A and 2 is S.
    choice.answer = 2;
    EXPECT_TRUE(report->ChooseMatchSet(sheet));
    EXPECT_EQ(choice.shown, "Match Statistics Table / Please choose one matchSet");
    EXPECT_EQ(choice.offered, (std::vector<std::string>{"All MatchSets", "A", "S"}));
    EXPECT_EQ(choice.preselected, 0);
    // The match set changes at once, while the rows and the title are checked only after the
    // queued refresh has run.
    EXPECT_EQ(report->GetMatchSet(), sub);
    EXPECT_TRUE(report->IsRefreshQueued());
    Pump();
    EXPECT_EQ(Title(*report), "Match Statistics Table [S]");

    // The same choice again refreshes nothing; a cancel changes nothing.
    EXPECT_TRUE(report->ChooseMatchSet(sheet));
    // The dialog opens on the current choice, now row 2, where it was row 0 before.
    EXPECT_EQ(choice.preselected, 2);
    EXPECT_FALSE(report->IsRefreshQueued());
    choice.answer = -1;
    EXPECT_FALSE(report->ChooseMatchSet(sheet));
    EXPECT_EQ(report->GetMatchSet(), sub);
    EXPECT_FALSE(report->IsRefreshQueued());

    choice.answer = 0;
    EXPECT_TRUE(report->ChooseMatchSet(sheet));
    EXPECT_EQ(report->GetMatchSet(), nullptr);
    Pump();
    EXPECT_EQ(Title(*report), "Match Statistics Table [All MatchSets]");
    // The four runs had the answers 2, 2, -1 and 0; the repeated choice and the cancel still
    // showed the dialog.
    EXPECT_EQ(choice.runs, 4);
    EXPECT_TRUE(boxes.Messages().empty());
}
