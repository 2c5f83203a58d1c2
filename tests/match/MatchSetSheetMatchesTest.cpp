#include "match/MatchGroups.h"

#include "base/NModificationNotifier.h"
#include "base/NStr.h"
#include "display/GelPane.h"
#include "display/GelPaneHost.h"
#include "display/PaneMatchTable.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "display/PaneGelHost.h"
#include "match/BasePairTable.h"
#include "match/LandmarkManager.h"
#include "match/MatchSetTables.h"
#include "command/ClickCmd.h"
#include "command/NUndoList.h"
#include "msrun/DeletePeaks.h"
#include "msrun/Gel.h"
#include "native/XBufferDrawContext.h"
#include "native/XImageWriters.h"
#include "native/XPixelBuffer.h"
#include "msrun/SpotsManager.h"
#include "msrun/SpotsSet.h"
#include "prefs/ApplicationPreferences.h"
#include "prefs/NUserPreferences.h"
#include "prefs/ValueTypes.h"
#include "project/MatchSet.h"
#include "project/NPopulationLeaf.h"
#include "project/PopulationLoader.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/SheetsCommandHost.h"
#include "sheets/SheetsManager.h"
#include "ui/QDelayedCallbackManager.h"
#include "view/DisplayPalettes.h"
#include "view/GlobalColorTable.h"
#include "view/NMouseEvent.h"

// The view fakes' root pane shares its name with the pane tests' pane.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include "GelWorld.h"
#include "MSRunFixtures.h"
#include "MatchSetTestTree.h"
#include "MessageRecorder.h"
#include "NoticeRecorder.h"
#include "PaneWorld.h"
#include "TestOutput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

// The panes of a match-set sheet read the flat table of the loaded match set: match labels,
// vectors and the selection of matched peaks.
namespace
{
/// The program's colour table while it lives; the entries before it are put back.
class ProgramColours
{
public:
    ProgramColours()
    {
        for (int i = 0; i < kEntries; ++i)
            m_saved.push_back(GlobalColorTable::Get(i));
        BuildColourTable();
    }
    ProgramColours(const ProgramColours&) = delete;
    ProgramColours& operator=(const ProgramColours&) = delete;
    ~ProgramColours()
    {
        for (int i = 0; i < kEntries; ++i)
            GlobalColorTable::Set(i, m_saved[std::size_t(i)]);
    }

private:
    static constexpr int kEntries = 80;
    std::vector<QColor> m_saved;
};

/// The panes' host with the program's match-set parts: "Delete Peak" asks about matches,
/// records the match-set undo and empties the flat table.
class MatchingGelHost : public PaneGelHost
{
public:
    NCmd* GetClickCommand(Click click) override
    {
        return click == Click::DeletePeak ? &::GetClickCommand(ClickAction::DeletePeak) : nullptr;
    }
    bool IsMatchedInSheet(Sheet& sheet, const NDynamicArray<Gel*>& gels) override
    {
        return AnyGelMatchedInSheet(sheet, gels);
    }
    void PushMatchSetUndo(Sheet& sheet, NCmd& command) override
    {
        PushMatchSetUndoOfSheet(&command, sheet);
    }
    void ClearMatchTable(Sheet& sheet) override { ClearMatchTableOfSheet(sheet); }
};

/// Match set "A" of three MS-Runs a, b and c with four peaks each, shown in one sheet with its
/// matches loaded.
class MatchSetSheetMatches : public ::testing::Test
{
protected:
    MatchSetSheetMatches() : MatchSetSheetMatches(false) {}
    /// With dige, also the DIGE set "G" of MS-Runs d and e, and the root's landmarks loaded.
    explicit MatchSetSheetMatches(bool dige)
    {
        m_previousMaker = LoadedMatches::Install(nullptr);
        MatchSetTables::Install();
        m_landmarks = dige;
        if (dige)
            LandmarkManager::InstallLoaderHolders();
        m_previousGelHost = GelHost::Install(&m_gelHost);
        GelPane::InstallFactory();
        RunDelayedCallbacks();
        QDelayedCallbackManager::Get().DeleteAll();
        manager = std::make_unique<SheetsManager>();
        root = files.AddRoot("A");
        std::uint32_t seed = 1;
        for (const char* name : {"a", "b", "c"})
            leaves[name] = NPopulation::AddMSRun(root, AddImage(files, name, seed++),
                                                 Tree<NPopulation>::kLast, false);
        if (dige)
        {
            // Detected hierarchically: the DIGE set's table lists its runs' peaks.
            root->GetRootData()->detectionType = NPopulation::kHierarchical;
            NPopulation* set = root->CreateChild(NStr("G"), NPopulation::kDige, NStr(""), false,
                                                 Tree<NPopulation>::kLast);
            for (const char* name : {"d", "e"})
                leaves[name] = NPopulation::AddMSRun(set, AddImage(files, name, seed++),
                                                     Tree<NPopulation>::kLast, false);
        }
        sheet = OpenMatchSetSheet(root);
        if (sheet == nullptr)
            return;
        sheet->GetAllPanes(panes);
        for (GelPane* pane : panes)
        {
            NDynamicArray<BaseSpot*> peaks;
            for (int i = 0; i < 4; ++i)
                (void)peaks.Add(MakeIsotope(3 + 5 * i, 3 + 4 * i));
            pane->GetGel().GetSpotsManager()->AddSpots(peaks, false);
            pane->GetGel().GetSpotsManager()->Reindex();
            pane->GetSpotOverlays().SyncOverlays();
        }
        Pump();
    }
    ~MatchSetSheetMatches() override
    {
        NDynamicArray<Sheet*> sheets;
        manager->GetSheets(sheets);
        for (int i = sheets.GetCount() - 1; i >= 0; --i)
            delete sheets[i];
        RunDelayedCallbacks();
        NModificationNotifier::DeliverPending();
        manager.reset();
        QDelayedCallbackManager::Get().DeleteAll();
        (void)GelHost::Install(m_previousGelHost);
        (void)LoadedMatches::Install(m_previousMaker);
        if (m_landmarks)
        {
            LandmarkModel::InstallHolders(nullptr, nullptr);
            LandmarkModel::InstallMover(nullptr);
        }
    }

    static void Pump()
    {
        NModificationNotifier::DeliverPending();
        QDelayedCallbackManager::Get().FireDue();
        NModificationNotifier::DeliverPending();
    }

    MatchSetTables& Tables() { return *MatchSetTables::Of(sheet->GetMatchSet()); }
    BasePairTable& Flat() { return Tables().GetTable(); }

    GelPane& PaneOf(const std::string& run)
    {
        for (GelPane* pane : panes)
            if (pane->GetGel().GetLeaf() == leaves.at(run))
                return *pane;
        throw std::out_of_range(run);
    }

    /// "a0 b1": a letter names an MS-Run, the digits a peak position.
    std::vector<BaseSpot*> Peaks(const std::string& list)
    {
        std::vector<BaseSpot*> out;
        std::istringstream words(list);
        std::string word;
        while (words >> word)
            out.push_back(PaneOf(word.substr(0, 1)).GetGel().GetSpotsManager()->GetSpots()
                              [std::stoi(word.substr(1))]);
        return out;
    }

    /// The selected peaks of every pane as "a0 b0 ...".
    std::string Selected()
    {
        std::string out;
        for (const char* run : {"a", "b", "c"})
        {
            GelPane& pane = PaneOf(run);
            const NDynamicArray<BaseSpot*>& peaks = pane.GetGel().GetSpotsManager()->GetSpots();
            for (int i = 0; i < peaks.GetCount(); ++i)
            {
                BaseSpotOverlay* overlay = pane.GetSpotOverlays().GetOverlayOf(*peaks[i]);
                if (overlay != nullptr && overlay->IsSelected())
                    out += (out.empty() ? "" : " ") + std::string(run) + std::to_string(i);
            }
        }
        return out;
    }

    /// The pane drawn alone, where it stands in the sheet, cut out at its size.
    static XPixelBuffer Draw(GelPane& pane)
    {
        const QPoint size = pane.GetSize();
        const QPoint at = pane.GetOrigin();
        XPixelBuffer whole(at.x + size.x, at.y + size.y, 0);
        XBufferDrawContext context(whole, &pane);
        pane.Draw(context, QRect(0, 0, size.x - 1, size.y - 1));
        XPixelBuffer buffer(size.x, size.y, 0);
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                buffer.GetRow(y)[x] = whole.Get(at.x + x, at.y + y);
        return buffer;
    }

    void UnselectAll()
    {
        for (GelPane* pane : panes)
            pane->GetSpotOverlays().UnselectAll();
    }

    ProgramColours colours;
    bool m_landmarks = false;
    MatchingGelHost m_gelHost;
    GelHost* m_previousGelHost = nullptr;
    LoadedMatches::Maker m_previousMaker = nullptr;
    FakeRootPanePeerFactory peers;
    IdlePump pump;
    NoticeRecorder notices;
    ProjectInFolder files;
    std::unique_ptr<SheetsManager> manager;
    NPopulation* root = nullptr;
    std::map<std::string, NPopulationLeaf*> leaves;
    MatchSetSheet* sheet = nullptr;
    NDynamicArray<GelPane*> panes;
};
} // namespace

TEST_F(MatchSetSheetMatches, PanesReadTheFlatTableOfTheLoadedMatchSet)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    ASSERT_EQ(panes.GetCount(), 3);
    PaneMatchTable* table = GelPaneHost::Get().GetMatchTable(*panes[0]);
    ASSERT_EQ(table, static_cast<PaneMatchTable*>(&Tables()));
    for (GelPane* pane : panes)
        EXPECT_EQ(GelPaneHost::Get().GetMatchTable(*pane), table);
    EXPECT_EQ(&table->GetNotifier(), sheet->GetMatchSet());

    std::uint64_t stamp = table->GetModificationStamp();
    Flat().PairPeaks(Peaks("a0 b0 c0"));
    Flat().PairPeaks(Peaks("a1 b2"));
    // Emptied at once, rebuilt once at the next firing.
    EXPECT_EQ(table->GetMatchCount(), 0);
    EXPECT_GT(table->GetModificationStamp(), stamp);
    stamp = table->GetModificationStamp();
    const int updates = Flat().GetUpdateCount();
    Pump();
    EXPECT_EQ(Flat().GetUpdateCount(), updates + 1);
    EXPECT_GT(table->GetModificationStamp(), stamp);
    EXPECT_EQ(table->GetMatchCount(), 2);
    EXPECT_EQ(table->GetOwnMatchCount(), 2);

    const int first = table->GetMatchIndex(*Peaks("a0")[0]);
    const int second = table->GetMatchIndex(*Peaks("b2")[0]);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(table->GetMatchIndex(*Peaks("c0")[0]), first);
    EXPECT_EQ(table->GetMatchIndex(*Peaks("a1")[0]), second);
    EXPECT_EQ(table->GetMatchIndex(*Peaks("a2")[0]), -1);
    NDynamicArray<BaseSpot*> inGel;
    table->GetMatchesInGel(second, PaneOf("b").GetGel(), inGel);
    ASSERT_EQ(inGel.GetCount(), 1);
    EXPECT_EQ(inGel[0], Peaks("b2")[0]);
    table->GetMatchesInGel(second, PaneOf("c").GetGel(), inGel);
    EXPECT_EQ(inGel.GetCount(), 0);
    EXPECT_TRUE(notices.notices.empty()) << notices.Describe();
}

TEST_F(MatchSetSheetMatches, AClickSelectsThePeakOrItsWholeMatch)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    Flat().PairPeaks(Peaks("a0 b0 c0"));
    Flat().PairPeaks(Peaks("a1 b2"));
    Pump();
    struct Case
    {
        const char* before; // selected first
        const char* peak;
        bool select;
        const char* after;
    };
    const Case cases[] = {
        {"", "a2", true, "a2"},
        {"", "b0", true, "a0 b0 c0"},
        {"", "a1", true, "a1 b2"},
        {"a0 b0 c0 a3", "c0", false, "a3"},
        {"a1 b3", "b3", false, "a1"},
    };
    for (const Case& c : cases)
    {
        UnselectAll();
        for (BaseSpot* peak : Peaks(c.before))
            peak->SetOverlaysState(panes, NVisualObject::kSetSelected);
        SelectPeakWithMatches(sheet, Peaks(c.peak)[0], c.select);
        EXPECT_EQ(Selected(), c.after) << c.peak << (c.select ? " selected" : " unselected");
    }

    // The matches of some peaks, in the given panes only.
    UnselectAll();
    NDynamicArray<GelPane*> someOf;
    (void)someOf.Add(&PaneOf("a"));
    (void)someOf.Add(&PaneOf("c"));
    SelectMatchedPeaks(sheet, Peaks("b0 b2 b3"), someOf);
    EXPECT_EQ(Selected(), "a0 a1 c0");
}

TEST_F(MatchSetSheetMatches, GroupsAreTheMatchesOfTheEnabledOrGivenPeaks)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    Flat().PairPeaks(Peaks("a0 b0 c0"));
    Flat().PairPeaks(Peaks("a1 b2"));
    Flat().PairPeaks(Peaks("b3 c3"));
    Pump();
    ASSERT_EQ(Flat().GetPairCount(), 3);
    const int m0 = Flat().FindPairOfPeak(Peaks("a0")[0]);
    const int m1 = Flat().FindPairOfPeak(Peaks("a1")[0]);
    const int m2 = Flat().FindPairOfPeak(Peaks("c3")[0]);

    GroupsManager groups;
    groups.SetFromPeaks(sheet, Peaks("c3 a2 b0 c0"));
    EXPECT_EQ(groups.GetMatchSet(), sheet->GetMatchSet());
    std::vector<int> expected{m0, m2};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(groups.GetGroups(), expected);

    for (GelPane* pane : panes)
        for (BaseSpot* peak : pane->GetGel().GetSpotsManager()->GetSpots())
            peak->SetEnabled(false);
    Peaks("b2")[0]->SetEnabled(true);
    Peaks("a3")[0]->SetEnabled(true);
    groups.SetFromEnabledPeaks(sheet);
    EXPECT_EQ(groups.GetGroups(), std::vector<int>{m1});

    // Values per column: the cell's sum for kind 1, 0 for an empty cell or a bad column.
    Peaks("a1")[0]->GetValues().Set(1, 2.0f);
    Peaks("b2")[0]->GetValues().Set(1, 3.0f);
    groups.SetValueKind({1}, NStr("v"));
    const int ca = Flat().FindColumnOfGel(&PaneOf("a").GetGel());
    const int cb = Flat().FindColumnOfGel(&PaneOf("b").GetGel());
    const int cc = Flat().FindColumnOfGel(&PaneOf("c").GetGel());
    std::vector<float> values;
    groups.GetValues(m1, {cb, ca, cc, 7}, values);
    EXPECT_EQ(values, (std::vector<float>{3.0f, 2.0f, 0.0f, 0.0f}));

    // Init takes the value of the user preferences and the matches of the enabled peaks.
    ApplicationPreferences application;
    NUserPreferences preferences(application);
    preferences.defaultValueType.Set(2, NStr(""));
    Sheet::SetUserPreferences(&preferences);
    GroupsManager initialised;
    initialised.Init(sheet);
    Sheet::SetUserPreferences(nullptr);
    EXPECT_EQ(initialised.GetValueKind().kind, 2);
    EXPECT_TRUE(initialised.GetValueName().IsEqual(GetValueTypeName(2)));
    EXPECT_EQ(initialised.GetGroups(), std::vector<int>{m1});
}

TEST(MatchCellValues, EachKindFoldsTheCellsPeaks)
{
    struct Case
    {
        int kind;
        std::vector<std::map<int, float>> peaks; // measures by index
        float value;
    };
    const Case cases[] = {
        {1, {{{1, 2.0f}}, {{1, 3.0f}}}, 5.0f},
        {4, {{{4, 2.0f}}, {{4, 3.0f}}}, 3.0f},
        {4, {{{4, -2.0f}}, {{4, -3.0f}}}, 0.0f},
        {5, {{{2, 10.0f}, {5, 4.0f}}}, 4.0f},
        // Harmonic mean weighted by measure 2: (10 + 30) / (10 / 2 + 30 / 6).
        {5, {{{2, 10.0f}, {5, 2.0f}}, {{2, 30.0f}, {5, 6.0f}}}, 4.0f},
        // Mean weighted by measure 2: (1 * 2 + 3 * 6) / 4.
        {6, {{{2, 1.0f}, {6, 2.0f}}, {{2, 3.0f}, {6, 6.0f}}}, 5.0f},
        {6, {}, 0.0f},
        {5, {}, 0.0f},
        {2, {}, 0.0f},
    };
    for (const Case& c : cases)
    {
        std::vector<std::unique_ptr<BaseSpot>> owned;
        std::vector<BaseSpot*> cell;
        for (const auto& measures : c.peaks)
        {
            owned.push_back(std::unique_ptr<BaseSpot>(MakeIsotope(0, 0)));
            for (int i = 0; i < 10; ++i)
                owned.back()->GetValues().Set(i, 0.0f);
            for (const auto& [index, value] : measures)
                owned.back()->GetValues().Set(index, value);
            cell.push_back(owned.back().get());
        }
        EXPECT_FLOAT_EQ(ComputeCellValue(cell, c.kind), c.value) << "kind " << c.kind;
    }
}

TEST_F(MatchSetSheetMatches, VectorsAndSelectedPartnersShowInThePanes)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    Flat().PairPeaks(Peaks("a0 b0 c0"));
    Flat().PairPeaks(Peaks("a1 b2"));
    Pump();
    std::vector<GelPaneMS*> shown;
    for (GelPane* pane : panes)
        shown.push_back(static_cast<GelPaneMS*>(pane));
    pump.WaitForWorker(shown);
    pump.Pump();
    GelPane& a = PaneOf("a");
    GelPane& b = PaneOf("b");
    GelPane& c = PaneOf("c");
    ASSERT_EQ(sheet->GetReference(), &a);
    ASSERT_GT(b.GetSize().x, 8);
    ASSERT_GT(b.GetSize().y, 8);

    // b's matched peaks point at their partners in the reference a.
    sheet->SetShowVectors(false);
    const XPixelBuffer plain = Draw(b);
    sheet->SetShowVectors(true);
    const XPixelBuffer vectors = Draw(b);
    EXPECT_NE(plain.GetPixels(), vectors.GetPixels());

    // A click on an unmatched peak of a leaves c as it was; on a matched one it selects c0.
    UnselectAll();
    const XPixelBuffer before = Draw(c);
    SelectPeakWithMatches(sheet, Peaks("a2")[0], true);
    EXPECT_EQ(Draw(c).GetPixels(), before.GetPixels());
    SelectPeakWithMatches(sheet, Peaks("a0")[0], true);
    EXPECT_EQ(Selected(), "a0 a2 b0 c0");
    const XPixelBuffer after = Draw(c);
    EXPECT_NE(after.GetPixels(), before.GetPixels());

    // The three panes side by side.
    const XPixelBuffer shots[] = {Draw(a), Draw(b), after};
    int width = 0;
    int height = 0;
    for (const XPixelBuffer& shot : shots)
    {
        width += shot.GetWidth() + 4;
        height = std::max(height, shot.GetHeight());
    }
    XPixelBuffer sheetShot(width, height, 0x808080);
    int x0 = 0;
    for (const XPixelBuffer& shot : shots)
    {
        for (int y = 0; y < shot.GetHeight(); ++y)
            for (int x = 0; x < shot.GetWidth(); ++x)
                sheetShot.GetRow(y)[x0 + x] = shot.Get(x, y);
        x0 += shot.GetWidth() + 4;
    }
    const std::string path = (OutputFolder() / "match-set-sheet-matches.png").string();
    EXPECT_TRUE(WritePNG(ViewOf(sheetShot), path.c_str()));
}

TEST_F(MatchSetSheetMatches, APaneClickOnAMatchedPeakSelectsItsPartnersInTheOtherPanes)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    Flat().PairPeaks(Peaks("a0 b0 c0"));
    Flat().PairPeaks(Peaks("a1 b2"));
    Pump();
    std::vector<GelPaneMS*> shown;
    for (GelPane* pane : panes)
        shown.push_back(static_cast<GelPaneMS*>(pane));
    pump.WaitForWorker(shown);
    pump.Pump();
    GelPane& a = PaneOf("a");
    GelPane& b = PaneOf("b");
    GelPane& c = PaneOf("c");
    const auto click = [&](GelPane& pane, const char* peak, int keys)
    { pane.ToggleClickedPeakSelection(Peaks(peak)[0]->GetPosition(), keys); };

    // The pane's own click: a plain click on a matched peak takes its partners along.
    UnselectAll();
    const XPixelBuffer before = Draw(c);
    click(b, "b0", 0);
    EXPECT_EQ(Selected(), "a0 b0 c0");
    const XPixelBuffer after = Draw(c);
    EXPECT_NE(after.GetPixels(), before.GetPixels());
    const XPixelBuffer shots[] = {Draw(a), Draw(b), after};
    int width = 0;
    int height = 0;
    for (const XPixelBuffer& shot : shots)
    {
        width += shot.GetWidth() + 4;
        height = std::max(height, shot.GetHeight());
    }
    XPixelBuffer sheetShot(width, height, 0x808080);
    int x0 = 0;
    for (const XPixelBuffer& shot : shots)
    {
        for (int y = 0; y < shot.GetHeight(); ++y)
            for (int x = 0; x < shot.GetWidth(); ++x)
                sheetShot.GetRow(y)[x0 + x] = shot.Get(x, y);
        x0 += shot.GetWidth() + 4;
    }
    const std::string path = (OutputFolder() / "match-set-sheet-click.png").string();
    EXPECT_TRUE(WritePNG(ViewOf(sheetShot), path.c_str()));

    // A new plain click replaces the selection; an unmatched peak comes alone.
    click(a, "a2", 0);
    EXPECT_EQ(Selected(), "a2");
    click(c, "c0", NMouseEvent::kControl);
    EXPECT_EQ(Selected(), "a0 a2 b0 c0");
    // Ctrl on a selected matched peak unselects the whole match.
    click(a, "a0", NMouseEvent::kControl);
    EXPECT_EQ(Selected(), "a2");
    click(a, "a1", NMouseEvent::kShift);
    EXPECT_EQ(Selected(), "a1 a2 b2");
}

TEST_F(MatchSetSheetMatches, LoadingOpensTheMatchSetsRunsAndHoldsThemWhileLoaded)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    Flat().PairPeaks(Peaks("a0 b0 c0"));
    Flat().PairPeaks(Peaks("a1 b2"));
    Pump();
    const std::string before = std::to_string(Flat().GetPairCount());
    for (const char* run : {"a", "b", "c"})
        ASSERT_TRUE(NPopulationLeaf::SaveMSRun(*leaves[run])) << run;
    ASSERT_TRUE(root->WriteFile());
    delete sheet;
    sheet = nullptr;
    RunDelayedCallbacks();
    NModificationNotifier::DeliverPending();
    for (const char* run : {"a", "b", "c"})
        ASSERT_EQ(leaves[run]->GetOpenGel(), nullptr) << run;
    ASSERT_EQ(root->GetRootData()->GetMatchSet(), nullptr);

    // No MS-Run is open: loading the matches opens each one, whose peaks are the leaves' rows.
    {
        MessageRecorder messages;
        PopulationLoader loader;
        ASSERT_TRUE(
            loader.Load(root, PopulationLoader::kMatches | PopulationLoader::kReleaseMatches));
        MatchSetTables* tables = MatchSetTables::Of(root->GetRootData()->GetMatchSet());
        ASSERT_NE(tables, nullptr);
        EXPECT_TRUE(tables->IsLoaded());
        EXPECT_EQ(tables->GetGels().size(), 3u);
        for (const char* run : {"a", "b", "c"})
            EXPECT_NE(leaves[run]->GetOpenGel(), nullptr) << run;
        EXPECT_EQ(std::to_string(tables->GetTable().GetPairCount()), before);
        Gel* a = leaves["a"]->GetOpenGel();
        Gel* c = leaves["c"]->GetOpenGel();
        const int match = tables->GetTable().FindPairOfPeak(a->GetSpotsManager()->GetSpots()[0]);
        ASSERT_GE(match, 0);
        EXPECT_EQ(tables->GetTable().FindPairOfPeak(c->GetSpotsManager()->GetSpots()[0]), match);
        EXPECT_TRUE(messages.Messages().empty());

        // A leaf added later is opened and held; its run gets a column at the rebuild.
        NPopulationLeaf* d = NPopulation::AddMSRun(root, AddImage(files, "d", 9),
                                                   Tree<NPopulation>::kLast, false);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(tables->SyncGels());
        EXPECT_EQ(tables->GetGels().size(), 4u);
        ASSERT_NE(d->GetOpenGel(), nullptr);
        tables->UpdatePairTable(root);
        ASSERT_TRUE(tables->GetTable().UpdateAllMatches(false));
        EXPECT_GE(tables->GetTable().FindColumnOfGel(d->GetOpenGel()), 0);
        EXPECT_EQ(std::to_string(tables->GetTable().GetPairCount()), before);

        // A leaf removed lets its run go.
        (void)root->RemoveChild(d, true, true);
        ASSERT_TRUE(tables->SyncGels());
        EXPECT_EQ(tables->GetGels().size(), 3u);
        loader.Unload(root);
    }
    for (const char* run : {"a", "b", "c"})
        EXPECT_EQ(leaves[run]->GetOpenGel(), nullptr) << run;

    // An MS-Run that cannot be opened: nothing of the load stays.
    std::filesystem::remove(leaves["c"]->GetDataID().GetPath().GetText());
    std::filesystem::remove(leaves["c"]->GetImageID().GetPath().GetText());
    PopulationLoader loader;
    EXPECT_FALSE(
        loader.Load(root, PopulationLoader::kMatches | PopulationLoader::kReleaseMatches));
    EXPECT_EQ(root->GetRootData()->GetMatchSet(), nullptr);
    EXPECT_EQ(root->GetRootData()->matchUsers, 0);
    EXPECT_EQ(leaves["a"]->GetOpenGel(), nullptr);
}

TEST_F(MatchSetSheetMatches, DeletingMatchedPeaksAsksAboutTheMatchesAndRebuildsWithoutThem)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    Flat().PairPeaks(Peaks("a0 b0 c0"));
    Flat().PairPeaks(Peaks("a1 b2"));
    Pump();
    ASSERT_EQ(Flat().GetPairCount(), 2);
    BaseSpot* a0 = Peaks("a0")[0];
    BaseSpot* a1 = Peaks("a1")[0];
    BaseSpot* c0 = Peaks("c0")[0];
    BaseSpot* b1 = Peaks("b1")[0];
    const int undos = Tables().GetUndoList().GetUndoStack().GetCount();
    // The program's host: each MS-Run keeps its own undo list, the sheet collects them.
    struct ProgramHost : SheetsCommandHost
    {
        int GetApplicationMode() override { return 2; }
    } commandHost;
    CommandHost* const previousHost = CommandHost::Install(&commandHost);

    MessageRecorder messages;
    NDynamicArray<BaseSpot*> doomed;
    for (BaseSpot* peak : Peaks("b0 b2"))
        (void)doomed.Add(peak);
    ASSERT_TRUE(DeletePeaks(sheet, doomed, false, true));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "Delete Peak");
    EXPECT_NE(messages.Messages()[0].detail.find("lose the associated matches"),
              std::string::npos)
        << messages.Messages()[0].detail;
    // The match-set record is on the match set's list; the flat table is empty at once.
    EXPECT_EQ(Tables().GetUndoList().GetUndoStack().GetCount(), undos + 1);
    EXPECT_EQ(Flat().GetPairCount(), 0);
    EXPECT_EQ(Flat().FindPairOfPeak(a0), -1);

    const int updates = Flat().GetUpdateCount();
    Pump();
    EXPECT_EQ(Flat().GetUpdateCount(), updates + 1);
    // a0 and c0 stay matched; a1 kept no partner and its match is gone.
    ASSERT_EQ(Flat().GetPairCount(), 1);
    std::vector<BaseSpot*> match;
    Flat().GetPairPeaks(0, match);
    std::sort(match.begin(), match.end());
    std::vector<BaseSpot*> expected{a0, c0};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(match, expected);
    EXPECT_EQ(Flat().FindPairOfPeak(a1), -1);
    EXPECT_EQ(Flat().FindPairOfPeak(b1), -1);
    EXPECT_EQ(PaneOf("b").GetGel().GetSpotsManager()->GetCount(), 2);

    // One undo of the sheet brings back the peaks and, after the rebuild, their matches.
    EXPECT_NE(UndoRedo(sheet, true, 31), NUndoList::kNoBatch);
    Pump();
    ASSERT_EQ(PaneOf("b").GetGel().GetSpotsManager()->GetCount(), 4);
    ASSERT_EQ(Flat().GetPairCount(), 2);
    EXPECT_EQ(Tables().GetUndoList().GetUndoStack().GetCount(), undos);
    for (const char* pair : {"a0 b0", "a0 c0", "a1 b2"})
    {
        const std::vector<BaseSpot*> two = Peaks(pair);
        EXPECT_GE(Flat().FindPairOfPeak(two[0]), 0) << pair;
        EXPECT_EQ(Flat().FindPairOfPeak(two[0]), Flat().FindPairOfPeak(two[1])) << pair;
    }
    (void)CommandHost::Install(previousHost);
}

// A crop's copied peaks stay in the matches of the peaks they copy: the new run gets a column
// in the match set's table, the flat table is rebuilt with them, and the saved match set keeps
// them.
TEST_F(MatchSetSheetMatches, ACroppedRunsPeaksJoinTheMatchesOfTheirSources)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    Flat().PairPeaks(Peaks("a3 b0 c0"));
    Flat().PairPeaks(Peaks("a2 b2"));
    Pump();
    GelPane& a = PaneOf("a");
    // Peaks a3 at (3, 3) and a2 at (8, 7) lie inside the box, a1 and a0 outside.
    a.SetSelectionBox(QRect(0, 0, 10, 9), QPoint(0, 0));
    NDynamicArray<GelPane*> cropped;
    (void)cropped.Add(&a);
    sheet->CropMSRuns(cropped);
    Pump();
    NDynamicArray<GelPane*> all;
    sheet->GetAllPanes(all);
    ASSERT_EQ(all.GetCount(), 4) << notices.Describe();
    const NDynamicArray<BaseSpot*>& copies = all[3]->GetGel().GetSpotsManager()->GetSpots();
    ASSERT_EQ(copies.GetCount(), 2);
    const auto copyOf = [&](const char* source) -> BaseSpot&
    {
        const int id = Peaks(source)[0]->GetId();
        for (BaseSpot* peak : copies)
            if (peak->GetId() == id)
                return *peak;
        throw std::out_of_range(source);
    };
    PaneMatchTable& table = Tables();
    const int first = table.GetMatchIndex(*Peaks("c0")[0]);
    const int second = table.GetMatchIndex(*Peaks("b2")[0]);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(table.GetMatchIndex(copyOf("a3")), first);
    EXPECT_EQ(table.GetMatchIndex(copyOf("a2")), second);
    EXPECT_EQ(table.GetMatchIndex(*Peaks("a3")[0]), first);
    EXPECT_EQ(table.GetMatchIndex(*Peaks("a2")[0]), second);
    NDynamicArray<BaseSpot*> inCopy;
    table.GetMatchesInGel(first, all[3]->GetGel(), inCopy);
    ASSERT_EQ(inCopy.GetCount(), 1);
    EXPECT_EQ(inCopy[0], &copyOf("a3"));
    const std::string saved = TempFolder::ReadBytes(files.MatchSetFolder() + "/A/A.mda");
    EXPECT_NE(saved.find("column_cnt=\"4\""), std::string::npos) << saved;
    EXPECT_TRUE(notices.notices.empty()) << notices.Describe();
}

namespace
{
/// The match set of MatchSetSheetMatches with the DIGE set "G" of d and e beside a, b and c,
/// and its landmarks loaded.
class MatchSetCrops : public MatchSetSheetMatches
{
protected:
    MatchSetCrops() : MatchSetSheetMatches(true) {}

    LandmarkManager& Landmarks() const
    {
        return *static_cast<LandmarkManager*>(root->GetRootData()->landmarkManager);
    }
    int Column(const NPopulationLeaf& leaf) const
    {
        return Landmarks().FindGelByFileID(leaf.GetDataID());
    }
    /// Appends a landmark of placed anchors (leaf, x, y, peak).
    void AddLandmark(const std::vector<std::tuple<NPopulationLeaf*, int, int, int>>& anchors)
    {
        LandmarkManager& manager = Landmarks();
        manager.SyncWithMatchSet();
        auto row = std::make_unique<LandmarkManager::Row>(manager, manager.GetGelCount());
        for (const auto& [leaf, x, y, peak] : anchors)
        {
            LandmarkManager::LandmarkAnchor& anchor = row->anchors[std::size_t(Column(*leaf))];
            anchor.x = x;
            anchor.y = y;
            anchor.spotId = peak;
            anchor.state = LandmarkManager::Placed;
        }
        manager.AppendRow(std::move(row));
    }
    /// "x,y,peak" of leaf's anchor in row, or "-" when it is not placed.
    std::string AnchorOf(int row, const NPopulationLeaf& leaf) const
    {
        const int column = Column(leaf);
        if (column < 0)
            return "no column";
        const LandmarkManager::LandmarkAnchor& anchor =
            Landmarks().GetRow(row)->anchors[std::size_t(column)];
        if (anchor.state != LandmarkManager::Placed)
            return "-";
        return std::to_string(anchor.x) + "," + std::to_string(anchor.y) + "," +
               std::to_string(anchor.spotId);
    }

    /// The peak of gel with the identifier of source's peak named like "a3".
    BaseSpot* CopyOf(Gel& gel, const char* source)
    {
        return gel.GetSpotsManager()->FindSpot(Peaks(source)[0]->GetId());
    }

    /// "name:count" of each peak set of gel, in order.
    static std::string SetsOf(Gel& gel)
    {
        const SpotsSetManager& sets = gel.GetSpotsSetManager();
        std::string out;
        for (int i = 0; i < sets.GetCount(); ++i)
        {
            NDynamicArray<BaseSpot*> peaks;
            sets.GetAt(i).GetPeaks(peaks);
            out += (out.empty() ? "" : " ") + Str(sets.GetAt(i).GetName()) + ":" +
                   std::to_string(peaks.GetCount());
        }
        return out;
    }

    void Crop(const char* run, const QRect& box)
    {
        GelPane& pane = PaneOf(run);
        pane.SetSelectionBox(box, QPoint(box.left, box.top));
        NDynamicArray<GelPane*> cropped;
        (void)cropped.Add(&pane);
        sheet->CropMSRuns(cropped);
        Pump();
    }
};

NDynamicArray<BaseSpot*> PeakList(const std::vector<BaseSpot*>& peaks)
{
    NDynamicArray<BaseSpot*> out;
    for (BaseSpot* peak : peaks)
        (void)out.Add(peak);
    return out;
}
} // namespace

// The peaks a3 (3, 3) and a2 (8, 7) lie inside the box (1, 1)-(10, 9), a1 (13, 11) and a0
// (18, 15) outside: the crop's run takes what belongs to its two peaks.
TEST_F(MatchSetCrops, ACroppedRunTakesItsSourcesLandmarksEnabledPeaksAndPeakSets)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    Gel& a = PaneOf("a").GetGel();
    Peaks("a2")[0]->SetEnabled(false);
    SpotsSetManager& sets = a.GetSpotsSetManager();
    sets.SetSpotsSet(nullptr, NStr("Near"), PeakList(Peaks("a3 a2")));
    sets.SetSpotsSet(nullptr, NStr("Far"), PeakList(Peaks("a1 a0")));
    sets.SetSpotsSet(nullptr, NStr("Both"), PeakList(Peaks("a3 a1")));
    const int a3 = Peaks("a3")[0]->GetId();
    AddLandmark({{leaves["a"], 3, 3, a3}, {leaves["b"], 5, 5, -1}});
    AddLandmark({{leaves["a"], 18, 15, -1}, {leaves["b"], 6, 6, -1}});

    Crop("a", QRect(1, 1, 10, 9));

    NPopulation* last = root->GetChild(root->GetChildCount() - 1);
    ASSERT_TRUE(last->IsLeaf());
    auto& made = *static_cast<NPopulationLeaf*>(last);
    Gel* copy = made.GetOpenGel();
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetSpotsManager()->GetSpots().GetCount(), 2);
    ASSERT_NE(CopyOf(*copy, "a3"), nullptr);
    ASSERT_NE(CopyOf(*copy, "a2"), nullptr);
    EXPECT_TRUE(CopyOf(*copy, "a3")->IsEnabled());
    EXPECT_FALSE(CopyOf(*copy, "a2")->IsEnabled());
    // A set with no peak in the box is not made; the sets are carried from the last.
    // The save wrote each run's enabled peaks into the reserved set after the carried ones.
    EXPECT_EQ(SetsOf(*copy), "Both:1 Near:2 Current Active Peaks:1");
    EXPECT_EQ(SetsOf(a), "Near:2 Far:2 Both:2 Current Active Peaks:3") << "the source keeps its sets";
    // The anchor inside the box follows it to the new origin; the one outside is dropped.
    EXPECT_EQ(AnchorOf(0, made), "2,2," + std::to_string(a3));
    EXPECT_EQ(AnchorOf(1, made), "-");
    EXPECT_EQ(AnchorOf(0, *leaves["a"]), "3,3," + std::to_string(a3));
    EXPECT_EQ(AnchorOf(1, *leaves["a"]), "18,15,-1");
    EXPECT_TRUE(notices.notices.empty()) << notices.Describe();
}

// Matches {a3, d3, e3} and {b2, d2}: cropping the DIGE set makes "G_1" beside it, whose
// copies hold the peaks of their sources inside the box and join their matches.
TEST_F(MatchSetCrops, ADigeSetsCroppedCopiesKeepTheirPeaksAndJoinTheirSourcesMatches)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    Flat().PairPeaks(Peaks("a3 d3 e3"));
    Flat().PairPeaks(Peaks("b2 d2"));
    Pump();
    ASSERT_GE(Tables().GetMatchIndex(*Peaks("a3")[0]), 0);
    ASSERT_GE(Tables().GetMatchIndex(*Peaks("b2")[0]), 0);
    Peaks("d2")[0]->SetEnabled(false);
    NPopulation* dige = leaves["d"]->GetParent();
    dige->SetHasMatches(true);
    const int d3 = Peaks("d3")[0]->GetId();
    AddLandmark({{leaves["a"], 4, 4, -1}, {leaves["d"], 3, 3, d3}});

    Crop("d", QRect(1, 1, 10, 9));

    NPopulation* made = root->GetChild(root->GetChildCount() - 1);
    ASSERT_NE(made, dige);
    EXPECT_TRUE(made->IsDige());
    EXPECT_EQ(Str(made->GetName()), "G_1");
    EXPECT_TRUE(made->HasMatches()) << "the source set's flag";
    ASSERT_EQ(made->GetChildCount(), 2);
    Gel* d = static_cast<NPopulationLeaf*>(made->GetChild(0))->GetOpenGel();
    Gel* e = static_cast<NPopulationLeaf*>(made->GetChild(1))->GetOpenGel();
    ASSERT_NE(d, nullptr);
    ASSERT_NE(e, nullptr);
    for (Gel* copy : {d, e})
    {
        // Cut with the image: two peaks moved to the box's origin.
        ASSERT_EQ(copy->GetSpotsManager()->GetSpots().GetCount(), 2);
    }
    ASSERT_NE(CopyOf(*d, "d3"), nullptr);
    EXPECT_EQ(CopyOf(*d, "d3")->GetPosition(), QPoint(2, 2));
    EXPECT_FALSE(CopyOf(*d, "d2")->IsEnabled());
    EXPECT_EQ(PaneOf("d").GetGel().GetSpotsManager()->GetSpots().GetCount(), 4)
        << "the sources keep their peaks";

    PaneMatchTable& table = Tables();
    const int first = table.GetMatchIndex(*Peaks("a3")[0]);
    const int second = table.GetMatchIndex(*Peaks("b2")[0]);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(table.GetMatchIndex(*CopyOf(*d, "d3")), first);
    EXPECT_EQ(table.GetMatchIndex(*CopyOf(*e, "e3")), first);
    EXPECT_EQ(table.GetMatchIndex(*CopyOf(*d, "d2")), second);
    EXPECT_EQ(table.GetMatchIndex(*CopyOf(*e, "e2")), -1) << "e2 was in no match";
    EXPECT_EQ(table.GetMatchIndex(*Peaks("d3")[0]), first) << "the sources stay matched";
    // The landmark of d follows into its copy's frame.
    EXPECT_EQ(AnchorOf(0, *static_cast<NPopulationLeaf*>(made->GetChild(0))),
              "2,2," + std::to_string(d3));
    const std::string saved = TempFolder::ReadBytes(files.MatchSetFolder() + "/A/A.mda");
    EXPECT_NE(saved.find("G_1"), std::string::npos) << saved;
    EXPECT_TRUE(notices.notices.empty()) << notices.Describe();
}
