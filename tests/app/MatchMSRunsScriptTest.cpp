// "Match MS-Runs" run by a script on a match-set sheet of two detected LC-MS runs with a known
// drift: the pairs, the saved match-set file and the undo.
#include "app/CommandExecutes.h"
#include "app/CommandTable.h"

#include "LcmsTwins.h"
#include "MSRunFixtures.h"
#include "MatchSetTestTree.h"
#include "MessageRecorder.h"
#include "NoticeRecorder.h"
#include "command/ClickCmd.h"
#include "command/CommandHost.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "display/GelPane.h"
#include "display/PaneGelHost.h"
#include "match/BasePairTable.h"
#include "match/MatchSetTables.h"
#include "match/MatchTolerancesDialog.h"
#include "msrun/SpotsManager.h"
#include "prefs/ApplicationPreferences.h"
#include "prefs/NUserPreferences.h"
#include "project/LoadedMatches.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/SheetsCommandHost.h"
#include "sheets/SheetsManager.h"

// The view fakes' root pane shares its name with the pane tests' pane.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace lcms_twins;

namespace
{
// Runs the matching command headlessly on two simulated LC-MS runs built from one feature list,
// then judges the resulting pairs against the known truth. The fixture installs process-wide hosts
// and factories, writes and detects both runs, and opens them in a match-set sheet, since the
// command works on the panes' own runs. The test places landmarks, runs the script with canned
// tolerances, and checks the pairs in memory, in the saved file and after undo. Notifications and
// delayed callbacks don't arrive by themselves here, so each change is followed by a pump before
// its effects are read.
constexpr int kMatchMSRuns = 7003;

/// The sheets' command host in the sheet mode of an open sheet.
class SheetModeHost : public SheetsCommandHost
{
public:
    int GetApplicationMode() override { return 2; }
};

/// Answers the tolerance dialog with fixed values and counts the questions.
class ToleranceAnswer : public MatchTolerancesPresenter
{
public:
    // Install returns the presenter that was active before, so creating this object swaps it in
    // and the destructor puts the old one back.
    ToleranceAnswer() : m_previous(Install(this)) {}
    // A copy would carry the same previous presenter and restore it a second time, possibly while
    // another answer is still installed.
    ToleranceAnswer(const ToleranceAnswer&) = delete;
    ToleranceAnswer& operator=(const ToleranceAnswer&) = delete;
    ~ToleranceAnswer() override { (void)Install(m_previous); }

    bool Ask(MatchTolerances& values, const NBaseString&, const NBaseString&) override
    {
        ++asked;
        // The offered values are copied before the next lines overwrite them, as the caller's
        // object is both input and output.
        offered = values;
        values.massTolerance = 0.1;
        // The test later looks for this 12.0 in the second run's matching parameters, which shows
        // that the answer reached the matching.
        values.timeTolerance = 12.0;
        return true;
    }

    int asked = 0;
    MatchTolerances offered;

private:
    MatchTolerancesPresenter* m_previous;
};

/// Saved pairs of the match-set file: "first\tsecond" child rows of each group of the root's
/// table with both columns filled, sorted.
const char* const kPairsScript = R"(import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
table = root.find('PairsTable')
assert len(table.find('Columns').findall('Column')) == 2
pairs = []
for group in table.find('Groups').findall('Group'):
    cells = [c.split() for c in group.text.split(';')[:2]]
    if all(cells):
        pairs.append('%s\t%s' % (cells[0][0], cells[1][0]))
for line in sorted(pairs):
    print(line)
)";

class MatchMSRunsScript : public ::testing::Test
{
protected:
    // Setup sits in the constructor, where gtest's ASSERT macros cannot be used. Failures here are
    // therefore only recorded, or leave null pointers that the test body asserts on first.
    MatchMSRunsScript()
    {
        m_previousHost = CommandHost::Install(&m_host);
        // The command manager is a singleton, so commands left by an earlier test are dropped
        // before registration starts.
        NCommandManager::Instance().DeleteAllCommands();
        RegisterGlobalClickCommands();
        BuildCommandTable();
        CommandExecutes::InstallShellExecutes();
        m_preferences = std::make_unique<NUserPreferences>(m_application);
        Sheet::SetUserPreferences(m_preferences.get());
        m_previousMaker = LoadedMatches::Install(nullptr);
        MatchSetTables::Install();
        m_previousGelHost = GelHost::Install(&m_gelHost);
        GelPane::InstallFactory();
        QDelayedCallbackManager::Get().DeleteAll();
        manager = std::make_unique<SheetsManager>();

        features = MakeFeatures(7411);
        truth = TruePeaks(features);
        root = files.AddRoot("twins");
        for (int side = 0; side < 2; ++side)
        {
            const std::string name = side == 0 ? "first" : "second";
            // Both sides render the same features, and only the second passes true for the flag;
            // the last argument differs too, 100 for the first run and 101 for the second.
            Ptr<Gel> written = OpenRun(files.RawImages() + "/" + name + ".ims",
                                       Render(features, side == 1, 100 + side));
            Detect(*written);
            // The run must be on disk before its leaf is added: the leaf gets only the identifier,
            // and the sheet reads the run from its file.
            EXPECT_TRUE(written->Save(Gel::kDefaultParts));
            leaves[side] =
                NPopulation::AddMSRun(root, written->GetId(), Tree<NPopulation>::kLast, false);
        }
        sheet = OpenMatchSetSheet(root);
        if (sheet == nullptr)
            return;
        // The sheet's panes open the saved MS-Runs again.
        NDynamicArray<GelPane*> panes;
        // Panes are assigned to sides by their leaf, not by position, so runs[0] is the first run
        // whatever order the sheet lists its panes in.
        sheet->GetAllPanes(panes);
        for (GelPane* pane : panes)
            for (int side = 0; side < 2; ++side)
                if (pane->GetGel().GetLeaf() == leaves[side])
                    runs[side] = &pane->GetGel();
    }
    // Teardown order matters: sheets go first, then the pump delivers what their deletion posted
    // while the manager still exists, and only then do the manager and the installed hosts go.
    ~MatchMSRunsScript() override
    {
        NDynamicArray<Sheet*> sheets;
        manager->GetSheets(sheets);
        for (int i = sheets.GetCount() - 1; i >= 0; --i)
            delete sheets[i];
        Pump();
        manager.reset();
        QDelayedCallbackManager::Get().DeleteAll();
        (void)GelHost::Install(m_previousGelHost);
        (void)LoadedMatches::Install(m_previousMaker);
        // The sheets hold a raw pointer to the preferences, which are destroyed with the members
        // after this body, so it is cleared here.
        Sheet::SetUserPreferences(nullptr);
        NCommandManager::Instance().DeleteAllCommands();
        (void)CommandHost::Install(m_previousHost);
    }

    static void Pump()
    {
        NModificationNotifier::DeliverPending();
        QDelayedCallbackManager::Get().FireDue();
        // Fired callbacks may post new notifications, hence the second delivery.
        NModificationNotifier::DeliverPending();
    }

    MatchSetTables& Tables() { return *MatchSetTables::Of(sheet->GetMatchSet()); }
    BasePairTable& Flat() { return Tables().GetTable(); }

    std::vector<std::pair<BaseSpot*, BaseSpot*>> Pairs()
    {
        std::vector<std::pair<BaseSpot*, BaseSpot*>> out;
        for (int m = 0; m < Flat().GetPairCount(); ++m)
        {
            std::vector<BaseSpot*> peaks;
            Flat().GetPairPeaks(m, peaks);
            // Rows without exactly two peaks are skipped, so the result can be shorter than
            // GetPairCount.
            if (peaks.size() == 2)
                out.emplace_back(peaks[0], peaks[1]);
        }
        return out;
    }

    /// The root table's rows with both columns filled, as the script prints them.
    std::string RootPairsText()
    {
        std::vector<std::string> lines;
        for (const auto& row : PopulationPairTable::Of(root)->GetRows())
            if (!row.cells[0].empty() && !row.cells[1].empty())
                lines.push_back(std::to_string(row.cells[0][0]) + "\t" +
                                std::to_string(row.cells[1][0]));
        // Sorted as text, like Python's sorted() on the printed lines, so "10\t3" comes before
        // "9\t1". A numeric sort would make equal tables compare as different.
        std::sort(lines.begin(), lines.end());
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    }

    SheetModeHost m_host;
    CommandHost* m_previousHost = nullptr;
    ApplicationPreferences m_application;
    std::unique_ptr<NUserPreferences> m_preferences;
    PaneGelHost m_gelHost;
    GelHost* m_previousGelHost = nullptr;
    LoadedMatches::Maker m_previousMaker = nullptr;
    FakeRootPanePeerFactory peers;
    NoticeRecorder notices;
    // Declared before the manager and so destroyed after it, keeping the project folder and match
    // set alive until the sheets are gone.
    ProjectInFolder files;
    std::unique_ptr<SheetsManager> manager;
    std::vector<Feature> features;
    std::vector<TruePeak> truth;
    // Borrowed from the sheet's panes; they are valid only while the sheet is open.
    Gel* runs[2] = {};
    NPopulation* root = nullptr;
    NPopulationLeaf* leaves[2] = {};
    MatchSetSheet* sheet = nullptr;
};
} // namespace

TEST_F(MatchMSRunsScript, PairsTheTwinsSavesThePairsAndUndoTakesThemBack)
{
    // These checks catch a failed setup before any pointer from it is used.
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    ASSERT_NE(runs[0], nullptr);
    ASSERT_NE(runs[1], nullptr);
    LandmarkManager* landmarks = LandmarkManager::Get(root);
    landmarks->RebuildGelList();
    ASSERT_EQ(landmarks->GetGelCount(), 2);
    PlaceLandmarks(*landmarks, truth, {runs[0], runs[1]});
    Pump();

    // The command runs on the selected MS-Runs.
    sheet->SelectAllPanes(true);
    MessageRecorder boxes; // "Run Script" answered with its first button
    // Must be installed before the script runs, because the command asks for tolerances during
    // RunScript.
    ToleranceAnswer tolerances;
    // Without confirmations the script is not interactive: no closing message then.
    NCommandManager::Instance().SetWithConfirmation(false);
    NCommandManager::Instance().RunScript(NStr("Match"),
                                          NStr("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                               "<Script><Match_MS-Runs/></Script>"));
    // The flag lives in the singleton manager and would otherwise carry over into later tests.
    NCommandManager::Instance().SetWithConfirmation(true);
    EXPECT_EQ(tolerances.asked, 1);
    // Only the script's own question.
    for (const MessageRecorder::Message& box : boxes.Messages())
        EXPECT_EQ(box.title, "Run Script") << box.text;
    Pump();

    const auto pairs = Pairs();
    const Quality quality = JudgePairs(truth, {runs[0], runs[1]}, pairs);
    // Integer arithmetic rounds the limit down: 500 true peaks need at least 400 present in both
    // runs.
    EXPECT_GE(quality.inBoth, int(truth.size()) * 8 / 10);
    // Multiplying across avoids a truncating division: with 200 in both runs, 190 twins just pass,
    // as 19000 >= 19000.
    EXPECT_GE(quality.twins * 100, quality.inBoth * 95)
        << quality.twins << " of " << quality.inBoth;
    // At most 2 percent may be wrong: 300 paired peaks allow 6.
    EXPECT_LE(quality.wrong * 100, quality.paired * 2) << quality.wrong << " of " << quality.paired;
    const MSMatchingParameters* kept = runs[1]->GetMatchingParameters();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->tolerances.timeTolerance, 12.0);

    // Saved: a script reads the same pairs back.
    ASSERT_TRUE(root->WriteFile());
    const std::string file = files.MatchSetFolder() + "/twins/twins.mda";
    TempFolder::WriteBytes(files.temp / "pairs.py", kPairsScript);
    const std::string listed = files.temp / "pairs.tsv";
    // A failed assert in the Python script gives a nonzero exit code, so a table without exactly
    // two columns fails here.
    ASSERT_EQ(Spawn({"/usr/bin/python3", files.temp / "pairs.py", file}, listed), 0);
    std::ifstream in(listed);
    std::stringstream read;
    read << in.rdbuf();
    const std::string saved = read.str();
    EXPECT_EQ(saved, RootPairsText());
    // Each printed pair ends in one newline, so this count ties the saved root table to the
    // sheet's flat table read earlier, before the undo.
    EXPECT_EQ(int(std::count(saved.begin(), saved.end(), '\n')), int(pairs.size()));

    // Undo takes the matches back.
    Tables().GetUndoList().UndoRedoBatch(true, 0xFF);
    Pump();
    // Uses the raw row count, not Pairs(), so rows without two peaks must be gone as well.
    EXPECT_EQ(Flat().GetPairCount(), 0);
    LandmarkManager::Release(landmarks);
}
