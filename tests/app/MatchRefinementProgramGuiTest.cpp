#include "AreaShots.h"
#include "GuiLoop.h"
#include "ImageTools.h"
#include "LcmsTwins.h"
#include "MatchSetTestTree.h"
#include "ShellWindow.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include "app/Application.h"
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "display/GelPane.h"
#include "display/GelPaneMS.h"
#include "display/PairsDisplay.h"
#include "display/RefreshMSImageManager.h"
#include "match/BasePairTable.h"
#include "match/LandmarkManager.h"
#include "match/MatchSetTables.h"
#include "match/MatchTolerancesDialog.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/SpotsManager.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "sheets/GelGridCell.h"
#include "sheets/GelStackPane.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/Sheet.h"
#include "ui/DelayedCallback.h"
#include "view/GlobalColorTable.h"

#include <gtest/gtest.h>
#include <wx/window.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace lcms_twins;

// "Match MS-Runs" with its peptide refinement, run by a script in the program's shell on a match
// set of two detected twin LC-MS runs: what the saved files hold, read by python3; undo and a
// second save giving the files back as before; redone, the vectors and match identifiers on the
// screen.
namespace
{
constexpr int kShowHideVectors = 5901;
constexpr int kShowMatchId = 40094;
constexpr int kSelectAllPeaks = 5203;
constexpr int kShowPeakShapeCrossed = 40190;

/// Answers the tolerance dialog as a user would for the twins.
class ToleranceAnswer : public MatchTolerancesPresenter
{
public:
    ToleranceAnswer() : m_previous(Install(this)) {}
    ToleranceAnswer(const ToleranceAnswer&) = delete;
    ToleranceAnswer& operator=(const ToleranceAnswer&) = delete;
    ~ToleranceAnswer() override { (void)Install(m_previous); }

    bool Ask(MatchTolerances& values, const NBaseString&, const NBaseString&) override
    {
        ++asked;
        values.massTolerance = 0.1;
        values.timeTolerance = 12.0;
        return true;
    }

    int asked = 0;

private:
    MatchTolerancesPresenter* m_previous;
};

/// "peaks FILE": one line per peak row of the MS-Run data file's peak slot (11): "peak kind id
/// first-status second-status fields...", the two status bytes being the row's trailing pair
/// (0 0 when absent). "pairs FILE": one line per row of the match-set file's "PairsTable".
const char* const kFilesScript = R"(import sys
import xml.etree.ElementTree as ET
mode, path = sys.argv[1], sys.argv[2]
root = ET.parse(path).getroot()
if mode == 'pairs':
    table = root.find('PairsTable')
    groups = table.find('Groups') if table is not None else None
    for group in (groups.findall('Group') if groups is not None else []):
        print('row', ' '.join((group.text or '').split()))
    sys.exit(0)
tags = [t for t in root.find('Tags').findall('Tag') if t.get('Type') == '11']
assert len(tags) == 1, 'no peak slot'
for line in (tags[0].text or '').splitlines():
    fields = line.split()
    if not fields:
        continue
    values = [int(f) for f in fields]
    kind = values[0]
    if kind in (3, 4):
        main = 5 + 4 * values[4]
    elif kind == 2:
        main = 4 + values[3]
    else:
        print('other', line)
        continue
    status = (values[main:main + 2] + [0, 0])[:2]
    assert len(values) in (main, main + 2), line
    print('peak', kind, values[1], status[0], status[1], ' '.join(fields[:main]))
)";

/// The script's lines for file in mode.
std::vector<std::string> ReadByScript(const TempFolder& folder, const std::string& mode,
                                      const std::string& file)
{
    const std::string listed = folder / "listed.txt";
    TempFolder::WriteBytes(folder / "files.py", kFilesScript);
    EXPECT_EQ(Spawn({"/usr/bin/python3", folder / "files.py", mode, file}, listed), 0) << file;
    std::ifstream in(listed);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

/// The identifiers of the peak lines whose first status byte (the created mark) is 1.
std::set<int> CreatedInLines(const std::vector<std::string>& lines)
{
    std::set<int> ids;
    for (const std::string& line : lines)
    {
        std::istringstream fields(line);
        std::string word;
        int kind = 0;
        int id = 0;
        int first = 0;
        if (fields >> word >> kind >> id >> first && word == "peak" && first == 1)
            ids.insert(id);
    }
    return ids;
}

std::set<int> CreatedInMemory(Gel& gel)
{
    std::set<int> ids;
    for (const BaseSpot* peak : gel.GetSpotsManager()->GetSpots())
        if (peak->GetFirstStatus() != 0)
            ids.insert(peak->GetId());
    return ids;
}

int CountColour(const std::map<std::pair<int, int>, std::uint32_t>& pixels, std::uint32_t colour)
{
    int count = 0;
    for (const auto& [at, value] : pixels)
        count += value == colour ? 1 : 0;
    return count;
}
} // namespace

TEST(MatchRefinementProgramGuiTest, RefinedMatchesAreSavedUndoneToTheFilesAsBeforeAndShown)
{
    TempFolder home;
    ProjectInFolder files; // outlives the sheets of its match set
    FirstButton answers;
    ShellWindow window(home.Path());
    Application& application = window.App();
    RunLoopFor(300ms);

    // Two detected twin runs in a match set of their own, saved.
    const std::vector<Feature> features = MakeFeatures(7411);
    const std::vector<TruePeak> truth = TruePeaks(features);
    NPopulation* root = files.AddRoot("twins");
    std::array<NPopulationLeaf*, 2> leaves = {};
    for (int side = 0; side < 2; ++side)
    {
        const std::string name = side == 0 ? "first" : "second";
        Ptr<Gel> written = OpenRun(files.RawImages() + "/" + name + ".ims",
                                   Render(features, side == 1, 100 + side));
        Detect(*written);
        ASSERT_TRUE(written->Save(Gel::kDefaultParts));
        leaves[std::size_t(side)] =
            NPopulation::AddMSRun(root, written->GetId(), Tree<NPopulation>::kLast, false);
        ASSERT_NE(leaves[std::size_t(side)], nullptr);
    }
    ASSERT_TRUE(root->Save());
    MatchSetSheet* sheet = OpenMatchSetSheet(root);
    ASSERT_NE(sheet, nullptr) << ::testing::PrintToString(answers.boxes);
    NDynamicArray<GelPane*> panes;
    sheet->GetAllPanes(panes);
    ASSERT_EQ(panes.GetCount(), 2);
    std::array<Gel*, 2> runs = {};
    for (GelPane* pane : panes)
        for (std::size_t side = 0; side < 2; ++side)
            if (pane->GetGel().GetLeaf() == leaves[side])
                runs[side] = &pane->GetGel();
    ASSERT_NE(runs[0], nullptr);
    ASSERT_NE(runs[1], nullptr);
    ASSERT_TRUE(RunLoopUntil([&] { return application.GetApplicationMode() == 2; }, 60s));
    const auto settled = [&]
    {
        RefreshMSImageManager::Get().InstallFinishedFrames();
        for (GelPane* pane : panes)
            if (!pane->IsVisible() || pane->GetState() != GelPaneMS::kIdle ||
                pane->HasPendingFrame() || pane->GetDisplayImage() == nullptr)
                return false;
        return true;
    };
    ASSERT_TRUE(RunLoopUntil(settled, 60s)) << "the panes got their frames";

    LandmarkManager* landmarks = LandmarkManager::Get(root);
    ASSERT_NE(landmarks, nullptr);
    landmarks->RebuildGelList();
    ASSERT_EQ(landmarks->GetGelCount(), 2);
    PlaceLandmarks(*landmarks, truth, runs);
    RunLoopFor(100ms);

    // The files as they are before matching.
    const TempFolder scripts;
    std::vector<std::string> dataFiles;
    for (NPopulationLeaf* leaf : leaves)
        dataFiles.emplace_back(leaf->GetDataID().GetPath().GetText());
    const std::string matchSetFile = files.MatchSetFolder() + "/twins/twins.mda";
    // The match set saves its MS-Runs' data files with its own.
    ASSERT_TRUE(root->Save()) << ::testing::PrintToString(answers.boxes);
    std::vector<std::vector<std::string>> peaksBefore;
    for (const std::string& file : dataFiles)
    {
        peaksBefore.push_back(ReadByScript(scripts, "peaks", file));
        ASSERT_FALSE(peaksBefore.back().empty()) << file;
        EXPECT_TRUE(CreatedInLines(peaksBefore.back()).empty()) << file;
    }
    const std::vector<std::string> rowsBefore = ReadByScript(scripts, "pairs", matchSetFile);

    // "Match MS-Runs" by script on both runs, without confirmations.
    sheet->SelectAllPanes(true);
    ToleranceAnswer tolerances;
    NCommandManager::Instance().SetWithConfirmation(false);
    NCommandManager::Instance().RunScript(NStr("Match"),
                                          NStr("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                               "<Script><Match_MS-Runs/></Script>"));
    NCommandManager::Instance().SetWithConfirmation(true);
    EXPECT_EQ(tolerances.asked, 1);
    BasePairTable& flat = MatchSetTables::Of(sheet->GetMatchSet())->GetTable();
    (void)RunLoopUntil([&] { return flat.GetPairCount() > 100; });
    const int pairCount = flat.GetPairCount();
    ASSERT_GT(pairCount, 100);

    // Saved: the created mark in the new peaks' lines, the pairs in the match-set file.
    std::size_t createdCount = 0;
    ASSERT_TRUE(root->Save()) << ::testing::PrintToString(answers.boxes);
    for (std::size_t i = 0; i < runs.size(); ++i)
    {
        SCOPED_TRACE(dataFiles[i]);
        const std::vector<std::string> lines = ReadByScript(scripts, "peaks", dataFiles[i]);
        const std::set<int> created = CreatedInLines(lines);
        EXPECT_EQ(created, CreatedInMemory(*runs[i]));
        createdCount += created.size();
    }
    EXPECT_GT(createdCount, 0u) << "refinement created peaks";
    const std::vector<std::string> rowsMatched = ReadByScript(scripts, "pairs", matchSetFile);
    EXPECT_GT(rowsMatched.size(), rowsBefore.size());

    // One undo takes the script back; saved again, both files read as before matching.
    ASSERT_NE(UndoRedo(sheet, true, 0xFF), NUndoList::kNoBatch);
    (void)RunLoopUntil([&] { return flat.GetPairCount() == 0; });
    EXPECT_EQ(flat.GetPairCount(), 0);
    ASSERT_TRUE(root->Save()) << ::testing::PrintToString(answers.boxes);
    for (std::size_t i = 0; i < runs.size(); ++i)
    {
        SCOPED_TRACE(dataFiles[i]);
        EXPECT_TRUE(CreatedInMemory(*runs[i]).empty());
        EXPECT_EQ(ReadByScript(scripts, "peaks", dataFiles[i]), peaksBefore[i]);
    }
    EXPECT_EQ(ReadByScript(scripts, "pairs", matchSetFile), rowsBefore);

    // Redone, the matches come back to be shown.
    ASSERT_NE(UndoRedo(sheet, false, 0xFF), NUndoList::kNoBatch);
    (void)RunLoopUntil([&] { return flat.GetPairCount() == pairCount; });
    EXPECT_EQ(flat.GetPairCount(), pairCount);
    EXPECT_EQ(CreatedInMemory(*runs[0]).size() + CreatedInMemory(*runs[1]).size(),
              createdCount);

    // On the screen: the vectors from the matched peaks to their partners, then the match
    // identifiers of the selected peaks. A vector ends where the partner shows in the reference
    // pane: the stack shows one pane at a time, the other run's, in the reference's place.
    GelPane* other = nullptr;
    for (GelPane* pane : panes)
        if (pane->GetDisplayReference() != nullptr && pane->GetDisplayReference() != pane)
            other = pane;
    ASSERT_NE(other, nullptr);
    GelStackPane* stack = other->GetGridCell()->GetStackPane();
    stack->SetLayout(1, 1);
    NDynamicArray<GelPane*> front;
    (void)front.Add(other);
    ShowPanesInStacks(front);
    ASSERT_TRUE(RunLoopUntil(
        [&]
        {
            RefreshMSImageManager::Get().InstallFinishedFrames();
            return other->IsVisible() && other->GetState() == GelPaneMS::kIdle &&
                   !other->HasPendingFrame();
        },
        60s));
    RunLoopFor(300ms);
    const wxWindow& area = window.frame->GetImageArea();
    const QColor vector = GlobalColorTable::Get(PairsDisplay::kVectorColor);
    const std::uint32_t vectorColour =
        std::uint32_t(vector.red) << 16 | std::uint32_t(vector.green) << 8 | vector.blue;
    // The peaks as crosses, so that their filled shapes do not cover the vectors along their
    // elution. A match-set sheet opens with its vectors shown: off first, then on again.
    NCommandManager::Instance().UpdateContext();
    ASSERT_TRUE(application.HandleMenuCommand(kShowPeakShapeCrossed));
    ASSERT_TRUE(sheet->ShowsVectors());
    ASSERT_TRUE(application.HandleMenuCommand(kShowHideVectors));
    EXPECT_FALSE(sheet->ShowsVectors());
    const auto plain = ShotOf(area, "refined-matches.png");
    ASSERT_FALSE(plain.empty());
    ASSERT_TRUE(application.HandleMenuCommand(kShowHideVectors));
    EXPECT_TRUE(sheet->ShowsVectors());
    const auto shown = ShotOf(area, "refined-matches-vectors.png");
    EXPECT_GT(CountColour(shown, vectorColour), CountColour(plain, vectorColour) + 50);
    // The pixels that the vectors turned to their colour lie in the pane that shows them, the
    // matched run's (its peaks' own crosses of that colour stay as they were; the frame around
    // the pane may change by a few pixels).
    const QRect local = other->GetLocalBounds();
    const QRect inArea(other->GetOrigin().x + local.left - 2, other->GetOrigin().y + local.top - 2,
                       other->GetOrigin().x + local.right + 2,
                       other->GetOrigin().y + local.bottom + 2);
    int drawn = 0;
    int outside = 0;
    for (const auto& [at, colour] : shown)
        if (colour == vectorColour)
            if (const auto before = plain.find(at);
                before != plain.end() && before->second != vectorColour)
            {
                ++drawn;
                outside += inArea.Contains(QPoint(at.first, at.second)) ? 0 : 1;
            }
    EXPECT_GT(drawn, int(other->GetPairsDisplay().GetVectors().size()))
        << "at least a pixel a vector";
    EXPECT_LE(outside, drawn / 100) << drawn << " drawn";

    ASSERT_TRUE(application.HandleMenuCommand(kSelectAllPeaks));
    const auto selected = ShotOf(area, "refined-matches-selected.png");
    ASSERT_TRUE(application.HandleMenuCommand(kShowMatchId));
    const auto labelled = ShotOf(area, "refined-matches-ids.png");
    int changed = 0;
    for (const auto& [at, colour] : labelled)
    {
        const auto before = selected.find(at);
        changed += before != selected.end() && before->second != colour ? 1 : 0;
    }
    EXPECT_GT(changed, 100) << "the match identifiers are drawn";

    LandmarkManager::Release(landmarks);
    ASSERT_TRUE(window.shell->Close());
}
