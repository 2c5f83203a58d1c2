/*
 * Checks what saving a match set writes to disk, how its stored matches are loaded and released,
 * and when a match set may be changed. The fixtures build a project in a temporary folder, either
 * with open MS-Runs or with pair tables and landmarks edited into the match-set file. Tests change
 * objects in memory or the file behind them, call the save, load or write, and compare files,
 * modified flags, user counts and messages. Some results are read back by a separate driver
 * process, which sees nothing but the files.
 */
#include "MSRunFixtures.h"
#include "MessageRecorder.h"
#include "msrun/Gel.h"
#include "msrun/NormalizationParameter.h"
#include "msrun/SpotsManager.h"
#include "msrun/SpotsSet.h"
#include "prefs/UserParameterInformation.h"
#include "project/DetectPeaksWindow.h"
#include "project/KeptXMLElement.h"
#include "project/MatchSetFile.h"
#include "base/NModificationListener.h"
#include "project/MatchSet.h"
#include "project/PopulationLoader.h"
#include "project/SheetCloser.h"
#include "ProgressRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// For as long as an object of this class lives, the program is told that the Detect Peaks window
// is open; the previous finder then returns.
class OpenDetectPeaksWindow : public DetectPeaksWindowFinder
{
public:
    OpenDetectPeaksWindow() : m_previous(Install(this)) {}
    ~OpenDetectPeaksWindow() override { (void)Install(m_previous); }
    bool IsOpen() override { return true; }

private:
    DetectPeaksWindowFinder* m_previous;
};

/// Size, time and content of every file below folder.
std::map<std::string, std::string> Listing(const std::string& folder)
{
    // Each value is the write time, a bar and the bytes. A file rewritten with identical content
    // therefore still differs, as far as the file system's clock tells the two writes apart, which
    // is how a test proves that nothing was written.
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            out[entry.path().string()] =
                std::to_string(entry.last_write_time().time_since_epoch().count()) + "|" +
                TempFolder::ReadBytes(entry.path().string());
    return out;
}

/// Root "A" with a sub match set "S" of the MS-Runs a and b and an MS-Run c of its own, each
/// open with four peaks and saved, the match-set file written.
struct RunsProject
{
    // Leaves everything saved and unmodified, so whatever a test finds modified or rewritten later
    // comes from its own changes.
    RunsProject()
    {
        root = p.AddRoot("A");
        root->GetRootData()->detectionType = NPopulation::kHierarchical;
        sub = root->CreateChild(NStr("S"), NPopulation::kNode, NStr(""), false,
                                Tree<NPopulation>::kLast);
        a = NPopulation::AddMSRun(sub, AddImage(p, "a", 1), Tree<NPopulation>::kLast, true);
        b = NPopulation::AddMSRun(sub, AddImage(p, "b", 2), Tree<NPopulation>::kLast, true);
        c = NPopulation::AddMSRun(root, AddImage(p, "c", 3), Tree<NPopulation>::kLast, true);
        // Assertions that return early cannot be used in a constructor, so the set-up reports its
        // failures with EXPECT.
        EXPECT_TRUE(a && b && c);
        for (NPopulationLeaf* leaf : {a, b, c})
        {
            Ptr<Gel> gel;
            EXPECT_TRUE(NPopulationLeaf::OpenGel(*leaf, gel));
            NDynamicArray<BaseSpot*> spots;
            for (int k = 0; k < 4; ++k)
                spots.Add(MakeIsotope(4 + 5 * k, 6 + k, 1, 100.0f + float(k)));
            EXPECT_TRUE(gel->AddSpots(nullptr, spots, true, true));
            EXPECT_TRUE(NPopulationLeaf::SaveMSRun(*leaf));
            // Keeps the run open for the whole test. The order of the loop fixes the positions
            // used below: 0 is a, 1 is b, 2 is c.
            runs.push_back(gel);
        }
        // Written after the runs, so that the root ends up without unsaved changes.
        EXPECT_TRUE(root->WriteFile());
        EXPECT_FALSE(root->IsModified());
    }

    [[nodiscard]] std::string File() const { return p.MatchSetFolder() + "/A/A.mda"; }
    // The run c hangs directly on the root, the other two below S: "a" gives A/S/a.gda and "c"
    // gives A/c.gda in the match-set folder.
    [[nodiscard]] std::string Data(const char* name) const
    {
        const std::string sub = std::string(name) == "c" ? "/A/" : "/A/S/";
        return p.MatchSetFolder() + sub + name + ".gda";
    }

    // Command host and message recorder come before the project, so they exist while it is built
    // and outlive it. The open runs come last and are therefore released first.
    TestCommandHost commands;
    MessageRecorder messages;
    ProjectInFolder p;
    NPopulation* root = nullptr;
    NPopulation* sub = nullptr;
    NPopulationLeaf* a = nullptr;
    NPopulationLeaf* b = nullptr;
    NPopulationLeaf* c = nullptr;
    std::vector<Ptr<Gel>> runs;
};

// Adds one enabled peak, a fifth for a run fresh from RunsProject, which marks the run modified
// but leaves its file alone until a save.
void Touch(Gel& gel)
{
    NDynamicArray<BaseSpot*> spots;
    spots.Add(MakeIsotope(25, 15, 1, 50.0f));
    ASSERT_TRUE(gel.AddSpots(nullptr, spots, true, true));
}
} // namespace

TEST(MatchSetSave, UnchangedMatchSetWritesNothing)
{
    RunsProject r;
    const auto before = Listing(r.p.MatchSetFolder());
    RangeRecorder progress;
    EXPECT_TRUE(r.root->Save());
    EXPECT_EQ(Listing(r.p.MatchSetFolder()), before);
    // With nothing to save, not even a progress range is opened.
    EXPECT_TRUE(progress.ranges.empty());
}

TEST(MatchSetSave, TwoModifiedRunsAndTheTreeTakeThreeSteps)
{
    RunsProject r;
    const auto before = Listing(r.p.MatchSetFolder());
    Touch(*r.runs[0]);
    Touch(*r.runs[2]);
    r.sub->SetComment(NStr("changed"));
    // The tree's own change is flagged explicitly here; this flag is what adds the match-set file
    // to the work of the save.
    r.sub->SetModified(true);
    ASSERT_TRUE(r.root->IsModified());
    RangeRecorder progress;
    EXPECT_TRUE(r.root->Save());
    ASSERT_FALSE(progress.ranges.empty());
    // Two modified runs and one match-set file make three steps, from 0 to 3.
    EXPECT_EQ(progress.ranges.front(), std::make_pair(0, 3));
    EXPECT_EQ(progress.titles.front(), "Save MS-Runs");
    const auto after = Listing(r.p.MatchSetFolder());
    EXPECT_NE(after.at(r.Data("a")), before.at(r.Data("a")));
    EXPECT_NE(after.at(r.Data("c")), before.at(r.Data("c")));
    // The run without changes keeps its bytes and its write time.
    EXPECT_EQ(after.at(r.Data("b")), before.at(r.Data("b")));
    EXPECT_NE(after.at(r.File()), before.at(r.File()));
    EXPECT_NE(TempFolder::ReadBytes(r.File()).find("changed"), std::string::npos);
    EXPECT_FALSE(r.root->IsModified());
    EXPECT_FALSE(r.runs[0]->IsModified());
}

TEST(MatchSetSave, ModifiedRunAloneLeavesTheMatchSetFile)
{
    RunsProject r;
    const auto before = Listing(r.p.MatchSetFolder());
    Touch(*r.runs[1]);
    // A changed MS-Run makes its root modified, not the sub match set that holds it.
    EXPECT_TRUE(r.root->IsModified());
    EXPECT_FALSE(r.sub->IsModified());
    RangeRecorder progress;
    EXPECT_TRUE(r.root->Save());
    ASSERT_FALSE(progress.ranges.empty());
    // One modified run is one step; the match-set file adds none because no node of the tree
    // changed.
    EXPECT_EQ(progress.ranges.front(), std::make_pair(0, 1));
    const auto after = Listing(r.p.MatchSetFolder());
    EXPECT_NE(after.at(r.Data("b")), before.at(r.Data("b")));
    EXPECT_EQ(after.at(r.File()), before.at(r.File()));
}

TEST(MatchSetSave, RefusedWhileDetectingPeaks)
{
    RunsProject r;
    const auto before = Listing(r.p.MatchSetFolder());
    // Both a run and the tree have unsaved changes, so a save that went ahead would alter the
    // listing.
    Touch(*r.runs[0]);
    r.root->SetModified(true);
    OpenDetectPeaksWindow window;
    EXPECT_FALSE(r.root->Save());
    ASSERT_EQ(r.messages.Messages().size(), 1u);
    const auto& m = r.messages.Messages()[0];
    EXPECT_EQ(m.title, "Detecting peaks");
    EXPECT_EQ(m.text, "Unauthorised operation");
    EXPECT_EQ(m.detail,
              "This operation cannot be done while detecting peaks.\nPlease close the Detect "
              "Peaks window.");
    EXPECT_EQ(m.kind, NMessageKind::Error);
    // The refusal comes before any writing, and the changes stay marked so that a later save can
    // still store them.
    EXPECT_EQ(Listing(r.p.MatchSetFolder()), before);
    EXPECT_TRUE(r.root->IsModified());
    EXPECT_TRUE(r.runs[0]->IsModified());
}

TEST(MatchSetSave, FailedRunSaveStaysModifiedAndFails)
{
    RunsProject r;
    Touch(*r.runs[0]);
    Touch(*r.runs[1]);
    // The data file of a cannot be replaced: a folder stands in its place.
    fs::remove(r.Data("a"));
    fs::create_directory(r.Data("a"));
    // The save reports failure but still goes on to b, which comes after a in the tree: b ends up
    // saved, while a and the root stay modified.
    EXPECT_FALSE(r.root->Save());
    EXPECT_TRUE(r.root->IsModified());
    EXPECT_TRUE(r.runs[0]->IsModified());
    EXPECT_FALSE(r.runs[1]->IsModified());
}

TEST(MatchSetSave, EnabledPeaksComeBackInASecondProcess)
{
    RunsProject r;
    // a: peaks 2 and 4 disabled; c: all disabled; b unchanged.
    const NDynamicArray<BaseSpot*>& aSpots = r.runs[0]->GetSpotsManager()->GetSpots();
    aSpots[1]->SetEnabled(false);
    aSpots[3]->SetEnabled(false);
    r.runs[2]->GetSpotsManager()->SetAllEnabled(false);
    ASSERT_TRUE(r.root->Save());
    // A successful save clears the mark that tells enabled states still need storing.
    EXPECT_FALSE(r.runs[0]->GetSpotsManager()->IsEnabledChanged());
    NDynamicArray<BaseSpot*> kept;
    // The save keeps the enabled peaks of a run as a named set. With two of the four disabled, two
    // are in it.
    r.runs[0]->GetSpotsSetManager().GetSetPeaks(NStr("Current Active Peaks"), kept);
    EXPECT_EQ(kept.GetCount(), 2);

    const std::string out = r.p.temp / "enabled.txt";
    // The driver loads the saved files in its own process, so its output depends on the disk and
    // not on objects held by this test. Zero is its success code.
    ASSERT_EQ(Spawn({SPX_MATCHSET_DRIVER, r.p.Folder(), r.File(), "--enabled"}, out), 0);
    // Builds the text expected after "a:", with one space before each identifier, for instance " 1
    // 3" if those two were enabled.
    const std::string ids = [&]
    {
        std::string text;
        for (int k = 0; k < aSpots.GetCount(); ++k)
            if (aSpots[k]->IsEnabled())
                text += " " + std::to_string(aSpots[k]->GetId());
        return text;
    }();
    // Identifiers of b, used only to show that b does have peaks; its empty line in the output is
    // then due to their states.
    const std::string all = [&]
    {
        std::string text;
        const NDynamicArray<BaseSpot*>& spots = r.runs[1]->GetSpotsManager()->GetSpots();
        for (int k = 0; k < spots.GetCount(); ++k)
            text += " " + std::to_string(spots[k]->GetId());
        return text;
    }();
    // b never had its enabled peaks kept: loading leaves it with none enabled.
    EXPECT_EQ(TempFolder::ReadBytes(out), "a:" + ids + "\nb:\nc:\n");
    EXPECT_NE(all, "");
}

TEST(MatchSetSave, LoadKeepsEnabledStatesNotYetSaved)
{
    RunsProject r;
    const NDynamicArray<BaseSpot*>& aSpots = r.runs[0]->GetSpotsManager()->GetSpots();
    aSpots[0]->SetEnabled(false);
    ASSERT_TRUE(r.root->Save());
    // The stored set has three peaks, without the first. Enabling it again leaves a change that is
    // not saved, so memory and file now disagree on this peak.
    aSpots[0]->SetEnabled(true);
    r.runs[1]->GetSpotsManager()->SetAllEnabled(false);
    // Clearing the mark makes b look saved, so the load is free to apply what the file says.
    r.runs[1]->GetSpotsManager()->SetEnabledChanged(false);
    ASSERT_TRUE(r.root->Load());
    // a changed since its save and keeps its states; b takes its (absent) set: none enabled;
    // c's kept set holds all of its peaks.
    EXPECT_TRUE(aSpots[0]->IsEnabled());
    NDynamicArray<BaseSpot*> enabled;
    (void)r.runs[1]->GetSpotsManager()->GetEnabledSpots(enabled);
    EXPECT_EQ(enabled.GetCount(), 0);
    // Each successful load takes a reference, which has to be given back.
    r.root->Unload();
}

// Peaks that a detection or a peak edit brings in enabled come back enabled from the saved match
// set; the peaks that the load left disabled stay so, and an untouched run keeps its stored state.
TEST(MatchSetSave, DetectedAndAddedPeaksComeBackEnabled)
{
    RunsProject r;
    // No run kept its enabled peaks: the opened match set has none enabled.
    ASSERT_TRUE(r.root->Load());
    NDynamicArray<BaseSpot*> found;
    // Three detected peaks at (3, 4), (9, 5) and (15, 6).
    for (int k = 0; k < 3; ++k)
        found.Add(MakeIsotope(3 + 6 * k, 4 + k, 1, 80.0f + float(k)));
    r.runs[0]->ApplyDetection(nullptr, found, nullptr);
    // The load left the four stored peaks of c disabled, so this added peak is the only enabled
    // one there.
    Touch(*r.runs[2]);
    // Sorts the identifiers, so the text does not depend on the order in which the run holds its
    // peaks.
    auto enabledIds = [](Gel& gel)
    {
        std::vector<int> ids;
        for (const BaseSpot* spot : gel.GetSpotsManager()->GetSpots())
            if (spot->IsEnabled())
                ids.push_back(spot->GetId());
        std::sort(ids.begin(), ids.end());
        std::string text;
        for (int id : ids)
            text += " " + std::to_string(id);
        return text;
    };
    const std::string a = enabledIds(*r.runs[0]);
    const std::string c = enabledIds(*r.runs[2]);
    // Every identifier is preceded by one space, so counting spaces counts enabled peaks: three
    // detected in a, one added to c.
    ASSERT_EQ(std::count(a.begin(), a.end(), ' '), 3);
    ASSERT_EQ(std::count(c.begin(), c.end(), ' '), 1);
    ASSERT_TRUE(r.root->Save());
    // Gives back the load from the start of the test; the comparison below rests on the files.
    r.root->Unload();

    const std::string out = r.p.temp / "enabled.txt";
    ASSERT_EQ(Spawn({SPX_MATCHSET_DRIVER, r.p.Folder(), r.File(), "--enabled"}, out), 0);
    EXPECT_EQ(TempFolder::ReadBytes(out), "a:" + a + "\nb:\nc:" + c + "\n");
}

TEST(MatchSetSave, NormalisationAgainstAnotherReferenceIsReset)
{
    RunsProject r;
    // Makes a normalisation record that names the given run as the one it was computed against,
    // through that run's data identifier.
    auto against = [](const NPopulationLeaf* leaf)
    {
        auto record = std::make_unique<NormalizationParameter>(1);
        record->referenceId = leaf->GetDataID().GetIdentifier().GetText();
        return record;
    };
    SpotsManager& aPeaks = *r.runs[0]->GetSpotsManager();
    SpotsManager& cPeaks = *r.runs[2]->GetSpotsManager();
    // S's reference MS-Run a, computed against c while the root's reference MS-Run is a.
    aPeaks.SetNormalization(2.0f, 1.0f, against(r.c));
    NPopulation::CheckNormalizationReference(r.sub);
    EXPECT_FALSE(aPeaks.IsNormalized());
    // With c as the root's reference the same record stays.
    r.root->SetReference(r.c);
    // The first check removed the record, so the same one is set again. What differs now is the
    // root's reference, and that alone decides whether it stays.
    aPeaks.SetNormalization(2.0f, 1.0f, against(r.c));
    NPopulation::CheckNormalizationReference(r.sub);
    EXPECT_TRUE(aPeaks.IsNormalized());
    // A leaf checks nothing; a root's reference MS-Run keeps no normalisation.
    cPeaks.SetNormalization(2.0f, 1.0f, against(r.a));
    NPopulation::CheckNormalizationReference(r.c);
    EXPECT_TRUE(cPeaks.IsNormalized());
    NPopulation::CheckNormalizationReference(r.root);
    EXPECT_FALSE(cPeaks.IsNormalized());
}

namespace
{
// Changes the first match and returns the result. A missing pattern fails the test and names the
// pattern, since otherwise a case would go on with an unedited file and prove nothing.
std::string ReplaceFirst(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

/// The sample tree written with pair tables for the root and "S", and landmarks.
struct StoredMatches
{
    StoredMatches() : tree(p)
    {
        EXPECT_TRUE(tree.root->WriteFile());
        Store("root", "sub", "first");
    }

    // The table of S goes behind its comment, which marks the right node. The root's table and the
    // landmarks go before the last closing tag, which in a nested document is the root's own.
    void Store(const std::string& rootPairs, const std::string& subPairs,
               const std::string& landmark)
    {
        std::string text = TempFolder::ReadBytes(File());
        text = ReplaceFirst(text, "<Comment>sub</Comment>",
                            "<Comment>sub</Comment><PairsTable>" + subPairs + "</PairsTable>");
        const std::size_t end = text.rfind("</Match_Set>");
        // If the closing tag were missing, the position would lie past the end and insert would
        // throw, which fails the test.
        text.insert(end, "<PairsTable>" + rootPairs + "</PairsTable><Landmarks>" + landmark +
                             "</Landmarks>");
        TempFolder::WriteBytes(File(), text);
    }

    [[nodiscard]] std::string File() const { return p.MatchSetFolder() + "/A/A.mda"; }
    [[nodiscard]] NPopulation::RootData& Data() const { return *tree.root->GetRootData(); }

    // Returns "none" for a part that is not loaded, which keeps it apart from a loaded part with
    // empty text.
    static std::string Text(const KeptXMLElement* kept)
    {
        if (kept == nullptr)
            return "none";
        NString text;
        (void)kept->GetElement().GetText(text);
        return Str(text);
    }

    MessageRecorder messages;
    ProjectInFolder p;
    // Built inside the project above, so it has to be declared after it.
    SampleTree tree;
};

struct LoaderCase
{
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    std::function<void(StoredMatches&)> run;
};

// Found by GoogleTest when it prints a parameter; without it a failing case would show up as raw
// bytes.
void PrintTo(const LoaderCase& c, std::ostream* os)
{
    *os << c.name;
}

class MatchSetLoaderCases : public ::testing::TestWithParam<LoaderCase>
{
};

// Each entry gets a StoredMatches of its own. An ASSERT inside a function here ends that function,
// not the tests that follow.
const LoaderCase kLoaderCases[] = {
    {"SameRootTwiceIsOneEntryAndEachUnloadOneReference",
     [](StoredMatches& s)
     {
         PopulationLoader loader;
         ASSERT_TRUE(loader.Load(s.tree.root, 7));
         ASSERT_TRUE(loader.Load(s.tree.root, 7));
         // Loading the same root again adds no entry but takes another reference, so the loader
         // holds one entry and the root counts two users.
         EXPECT_EQ(loader.GetCount(), 1);
         EXPECT_EQ(s.Data().matchUsers, 2);
         EXPECT_EQ(s.Data().landmarkUsers, 2);
         EXPECT_EQ(StoredMatches::Text(s.tree.root->GetPairTable()), "root");
         EXPECT_EQ(StoredMatches::Text(s.tree.sub->GetPairTable()), "sub");
         EXPECT_EQ(StoredMatches::Text(s.Data().GetLandmarks()), "first");
         loader.Unload(s.tree.root);
         EXPECT_EQ(s.Data().matchUsers, 1);
         EXPECT_EQ(s.Data().landmarkUsers, 1);
         // One reference is left, so the entry keeps its mask and the tables stay readable.
         EXPECT_EQ(loader.GetMask(s.tree.root), 7);
         EXPECT_EQ(StoredMatches::Text(s.tree.sub->GetPairTable()), "sub");
         loader.Unload(s.tree.root);
         EXPECT_EQ(loader.GetCount(), 0);
         // The last reference is gone, and with it both the entry and the stored parts in memory.
         EXPECT_EQ(s.tree.sub->GetPairTable(), nullptr);
         EXPECT_EQ(s.Data().GetLandmarks(), nullptr);
         EXPECT_TRUE(s.messages.Messages().empty());
     }},
    {"DestroyedLoaderReleasesWhatItLoaded",
     [](StoredMatches& s)
     {
         {
             // The inner scope ends the loader without any Unload; its destructor has to give back
             // both references, taking the count from 2 to 0.
             PopulationLoader loader;
             ASSERT_TRUE(loader.Load(s.tree.root, 7));
             ASSERT_TRUE(loader.Load(s.tree.root, 7));
             EXPECT_EQ(s.Data().matchUsers, 2);
         }
         EXPECT_EQ(s.Data().matchUsers, 0);
         EXPECT_EQ(s.Data().landmarkUsers, 0);
         EXPECT_EQ(s.tree.root->GetPairTable(), nullptr);
         EXPECT_EQ(s.tree.sub->GetPairTable(), nullptr);
         EXPECT_EQ(s.Data().GetLandmarks(), nullptr);
     }},
    {"UnloadingTwiceKeepsTheOtherUsersReference",
     [](StoredMatches& s)
     {
         PopulationLoader other;
         ASSERT_TRUE(other.Load(s.tree.root, 7));
         PopulationLoader loader;
         ASSERT_TRUE(loader.Load(s.tree.root, 7));
         loader.Unload(s.tree.root);
         // The counts go from 2 to 1 at the first Unload. The second finds no entry in this loader
         // and must change nothing, or the other loader would lose tables it still uses.
         loader.Unload(s.tree.root);
         EXPECT_EQ(loader.GetCount(), 0);
         EXPECT_EQ(s.Data().matchUsers, 1);
         EXPECT_EQ(s.Data().landmarkUsers, 1);
         EXPECT_EQ(StoredMatches::Text(s.tree.sub->GetPairTable()), "sub");
     }},
    {"TheMatchTableLivesWhileTheMatchesAreLoaded",
     [](StoredMatches& s)
     {
         // With mask 1 the landmarks are loaded and no match table is created; the table comes
         // with the matches.
         PopulationLoader landmarks;
         ASSERT_TRUE(landmarks.Load(s.tree.root, 1));
         EXPECT_EQ(s.Data().GetMatchSet(), nullptr);
         PopulationLoader loader;
         ASSERT_TRUE(loader.Load(s.tree.root, 7));
         MatchSet* table = s.Data().GetMatchSet();
         ASSERT_NE(table, nullptr);
         EXPECT_EQ(&table->GetRoot(), s.tree.root);
         // Learns of the table's end through the notification that arrives with no object
         // attached. Earlier notifications, with the table still there, leave the flag false.
         struct Told : NModificationListener<MatchSet>
         {
             using NModificationListener<MatchSet>::NModificationListener;
             void OnNotify() override { gone = GetObject() == nullptr; }
             bool gone = false;
         } listener(table);
         ASSERT_TRUE(loader.Load(s.tree.root, 7));
         // A further load shares the existing table, so pointers and listeners held by others stay
         // valid.
         EXPECT_EQ(s.Data().GetMatchSet(), table);
         loader.Unload(s.tree.root);
         EXPECT_EQ(s.Data().GetMatchSet(), table);
         EXPECT_FALSE(listener.gone);
         loader.Unload(s.tree.root);
         // The table goes with the last user of the matches, although the first loader still holds
         // the landmarks.
         EXPECT_EQ(s.Data().GetMatchSet(), nullptr);
         EXPECT_TRUE(listener.gone);
         // The stored parts stay as the file holds them.
         EXPECT_NE(TempFolder::ReadBytes(s.File()).find("<PairsTable>sub</PairsTable>"),
                   std::string::npos);
     }},
    {"LoadedMatchesReadOnlyTheLandmarks",
     [](StoredMatches& s)
     {
         PopulationLoader matches;
         // Mask 6 brings in the pair tables and leaves the landmarks out, the complement of mask 1
         // within 7.
         ASSERT_TRUE(matches.Load(s.tree.root, 6));
         EXPECT_EQ(s.Data().GetLandmarks(), nullptr);
         std::string text = TempFolder::ReadBytes(s.File());
         text = ReplaceFirst(text, "<PairsTable>sub<", "<PairsTable>sub2<");
         text = ReplaceFirst(text, "<Landmarks>first<", "<Landmarks>second<");
         // Both parts change on disk while the matches are in memory, which makes it visible which
         // part the next load takes from the file.
         TempFolder::WriteBytes(s.File(), text);
         PopulationLoader landmarks;
         ASSERT_TRUE(landmarks.Load(s.tree.root, 1));
         EXPECT_EQ(StoredMatches::Text(s.Data().GetLandmarks()), "second");
         // The table already in use keeps "sub"; replacing it with "sub2" would pull data from
         // under the first loader.
         EXPECT_EQ(StoredMatches::Text(s.tree.sub->GetPairTable()), "sub");
     }},
    {"ChangedNodeWithoutElementReads",
     [](StoredMatches& s)
     {
         NPopulation* added = s.tree.root->CreateChild(NStr("N"), NPopulation::kNode, NStr(""),
                                                       false, Tree<NPopulation>::kLast);
         ASSERT_TRUE(s.tree.root->Load());
         // Loaded and empty are two states: the flag is set although there is no table. The node
         // is new and still marked modified, so its absence from the file is expected.
         EXPECT_TRUE(added->HasPairTableLoaded());
         EXPECT_EQ(added->GetPairTable(), nullptr);
         EXPECT_TRUE(s.messages.Messages().empty());
         s.tree.root->Unload();
     }},
    {"UnchangedNodeWithoutElementFails",
     [](StoredMatches& s)
     {
         NPopulation* added = s.tree.root->CreateChild(NStr("N"), NPopulation::kNode, NStr(""),
                                                       false, Tree<NPopulation>::kLast);
         // With the marks cleared the new node claims to be saved, and its missing element now
         // counts as damage.
         s.tree.root->ClearModifiedDeep();
         EXPECT_FALSE(s.tree.root->Load());
         EXPECT_FALSE(added->HasPairTableLoaded());
         // The file does hold a table for S, but a failed load keeps none of what it read.
         EXPECT_EQ(s.tree.sub->GetPairTable(), nullptr);
         ASSERT_EQ(s.messages.Messages().size(), 1u);
         EXPECT_EQ(s.messages.Messages()[0].title, "Load MatchSet");
         EXPECT_EQ(s.messages.Messages()[0].detail, "The matches seem to be corrupted.");
         // A failed load takes no reference, so there is nothing to unload afterwards.
         EXPECT_EQ(s.Data().matchUsers, 0);
         EXPECT_EQ(s.Data().landmarkUsers, 0);
         EXPECT_EQ(s.Data().GetMatchSet(), nullptr);
         EXPECT_EQ(s.tree.root->GetFusionLeaf(), nullptr);
     }},
    {"UnreadableFileRemovesTheFusions",
     [](StoredMatches& s)
     {
         // Cut off in the middle, with both elements left open, so it cannot be parsed.
         TempFolder::WriteBytes(s.File(), "<Match_Set><Id>");
         // Makes sure there is a fusion to lose; otherwise the checks after the load would pass
         // without proving anything.
         ASSERT_NE(s.tree.root->GetFusionLeaf(), nullptr);
         EXPECT_FALSE(s.tree.root->Load());
         ASSERT_EQ(s.messages.Messages().size(), 1u);
         const auto& m = s.messages.Messages()[0];
         EXPECT_EQ(m.title, "Load MatchSet");
         EXPECT_EQ(m.text, "Reading error when loading 'A'");
         EXPECT_EQ(m.detail, "The file seems to be corrupted.");
         EXPECT_EQ(m.kind, NMessageKind::Error);
         EXPECT_EQ(s.tree.root->GetFusionLeaf(), nullptr);
         EXPECT_TRUE(s.tree.root->GetFusionSources().empty());
         // Removing the fusions also takes back the mark they had left on the run.
         EXPECT_FALSE(s.tree.r1->IsPropagated());
         EXPECT_EQ(s.Data().landmarkUsers, 0);
     }},
    {"NeverSavedMatchSetLoadsEmpty",
     [](StoredMatches& s)
     {
         // A missing file stands for a match set that has not been saved yet, and loading it
         // succeeds with empty tables.
         std::filesystem::remove(s.File());
         ASSERT_TRUE(s.tree.root->Load());
         EXPECT_TRUE(s.tree.sub->HasPairTableLoaded());
         EXPECT_EQ(s.tree.sub->GetPairTable(), nullptr);
         s.tree.root->Unload();
         EXPECT_FALSE(s.tree.sub->HasPairTableLoaded());
     }},
    {"WriterKeepsWhatNobodyLoaded",
     [](StoredMatches& s)
     {
         s.tree.sub->SetComment(NStr("again"));
         s.tree.sub->SetModified(true);
         // Nobody has loaded the tables, so the writer has to carry them over from the stored
         // file; writing what memory holds would drop them.
         ASSERT_TRUE(s.tree.root->WriteFile());
         const std::string text = TempFolder::ReadBytes(s.File());
         EXPECT_NE(text.find("<PairsTable>sub</PairsTable>"), std::string::npos) << text;
         EXPECT_NE(text.find("<Landmarks>first</Landmarks>"), std::string::npos) << text;
         // Carrying the parts over does not load them into the tree.
         EXPECT_EQ(s.tree.sub->GetPairTable(), nullptr);
         EXPECT_EQ(s.Data().GetLandmarks(), nullptr);
     }},
};

std::string LoaderCaseName(const ::testing::TestParamInfo<LoaderCase>& info)
{
    return info.param.name;
}
} // namespace

// Runs one table entry on a fresh project, so user counts and messages start from zero in every
// case.
TEST_P(MatchSetLoaderCases, AsTheLoaderSays)
{
    StoredMatches stored;
    GetParam().run(stored);
}

// Test names join prefix, suite, test and case, as in
// Loader/MatchSetLoaderCases.AsTheLoaderSays/NeverSavedMatchSetLoadsEmpty.
INSTANTIATE_TEST_SUITE_P(Loader, MatchSetLoaderCases, ::testing::ValuesIn(kLoaderCases),
                         LoaderCaseName);

namespace
{
/// Every pane is shown by one sheet, which closes when allowed.
class OneSheet : public SheetCloser
{
public:
    OneSheet() : m_previous(Install(this)) {}
    ~OneSheet() override { (void)Install(m_previous); }
    Sheet* GetSheetOf(GelPane&) override { return sheet; }
    void GetAnalysisSheets(std::vector<AnalysisSetSheet*>&) override {}
    // Records the request even when closing is refused, so a test can tell "asked and refused"
    // from "not asked".
    bool CloseSheet(Sheet& closing) override
    {
        closed.push_back(&closing);
        return closes;
    }
    bool CloseAnalysisSheet(AnalysisSetSheet&) override { return false; }

    // A made-up address that serves as an identity to compare; it must not be dereferenced.
    Sheet* sheet = reinterpret_cast<Sheet*>(0x100);
    std::vector<Sheet*> closed;
    bool closes = true;

private:
    SheetCloser* m_previous;
};
} // namespace

TEST(MatchSetGuards, SheetGuardAsksAndClosesTheSheetsOfTheMatchSet)
{
    RunsProject r;
    NString message;
    // No run has a pane yet, so the guard agrees without asking.
    EXPECT_TRUE(NPopulation::CanModify(r.sub, NStr("Move"), message, true));
    EXPECT_TRUE(r.messages.Messages().empty());
    // Panes on a and c: the match set of S is shown, through the root's MS-Runs.
    auto* first = reinterpret_cast<GelPane*>(0x10);
    // Like the first pane, just an address to register with a run; nothing may read through it.
    auto* second = reinterpret_cast<GelPane*>(0x20);
    r.runs[0]->AddPane(first);
    r.runs[2]->AddPane(second);
    const std::string text =
        "The matchSet 'S' cannot be modified because it, or one of its components, is open in a "
        "sheet.\n";
    // With the last argument false the guard asks nothing and hands the reason back as text.
    EXPECT_FALSE(NPopulation::CanModify(r.sub, NStr("Move"), message, false));
    EXPECT_EQ(Str(message), text);
    // Without sheets to close, "Yes" still refuses.
    EXPECT_FALSE(NPopulation::CanModify(r.sub, NStr("Move"), message, true));
    // When the guard asks, the reason appears as the detail of the question and the returned text
    // is empty.
    EXPECT_EQ(Str(message), "");
    ASSERT_EQ(r.messages.Messages().size(), 1u);
    EXPECT_EQ(r.messages.Messages()[0].title, "Move");
    EXPECT_EQ(r.messages.Messages()[0].text, "Do you want to close matchSet 'S' ?");
    EXPECT_EQ(r.messages.Messages()[0].detail, text);
    {
        OneSheet sheets;
        // Queued for one question: the next call is declined and closes nothing, the one after it
        // is accepted again.
        r.messages.Answer(NTaskDialogPresenter::kFirstButton + 1);
        EXPECT_FALSE(NPopulation::CanModify(r.sub, NStr("Move"), message, true));
        EXPECT_TRUE(sheets.closed.empty());
        EXPECT_TRUE(NPopulation::CanModify(r.sub, NStr("Move"), message, true));
        // Both panes belong to the same sheet, and it is closed once.
        EXPECT_EQ(sheets.closed, std::vector<Sheet*>{sheets.sheet});
        // Agreeing to close is not enough: a sheet that stays open keeps the match set locked.
        sheets.closes = false;
        EXPECT_FALSE(NPopulation::CanModify(r.sub, NStr("Move"), message, true));
    }
    // The made-up panes are taken off before the runs are released, so the runs end without a
    // reference to them.
    r.runs[0]->RemovePane(first);
    r.runs[2]->RemovePane(second);
}

TEST(MatchSetSave, OpenRunsFollowARenameAndAMove)
{
    RunsProject r;
    ASSERT_TRUE(r.root->Rename(NStr("X")));
    NPopulation* other = r.p.AddRoot("B");
    ASSERT_TRUE(other->WriteFile());
    int last = Tree<NPopulation>::kLast;
    ASSERT_TRUE(r.c->MoveTo(other, last));
    // Renaming and moving keep the open run itself, not a newly read one, so unsaved changes and
    // held pointers survive.
    EXPECT_EQ(r.a->GetOpenGel(), r.runs[0].Get());
    EXPECT_EQ(r.c->GetOpenGel(), r.runs[2].Get());
    // The runs are changed after the move, so the saves below have to find the new paths.
    Touch(*r.runs[0]);
    Touch(*r.runs[2]);
    ASSERT_TRUE(r.root->Save());
    // After the move c belongs to B, whose own save has to write it.
    ASSERT_TRUE(other->Save());
    EXPECT_FALSE(r.runs[0]->IsModified());
    EXPECT_FALSE(r.runs[2]->IsModified());
    const std::string a = r.p.MatchSetFolder() + "/X/S/a.gda";
    const std::string c = r.p.MatchSetFolder() + "/B/c.gda";
    EXPECT_EQ(Str(r.a->GetDataID().GetPath().GetString()), a);
    EXPECT_EQ(Str(r.c->GetDataID().GetPath().GetString()), c);
    // The saved peaks (five each) are in the files at their new places.
    for (const std::string& path : {a, c})
    {
        TagParts tags;
        NFilePath image;
        GlobalID id;
        std::int32_t kind = 0;
        ASSERT_TRUE(ReadMSRunDataFile(PathOf(path), tags, image, id, kind)) << path;
        // Without this check a missing tag would pass a null pointer to the string below.
        ASSERT_NE(tags.Get(11), nullptr) << path;
        const std::string peaks = tags.Get(11);
        // The tag holds one line per peak: four from the fixture and one from Touch.
        EXPECT_EQ(std::count(peaks.begin(), peaks.end(), '\n'), 5) << peaks;
    }
}

TEST(MatchSetSave, AReadFileIsWrittenBackFromItsKeptTextWithoutReadingItAgain)
{
    // Only the bytes leave the inner scope. That project is gone before the second one opens the
    // same content.
    std::string stored;
    {
        StoredMatches s;
        stored = TempFolder::ReadBytes(s.File());
    }
    // The same file in another project, read as a project opening reads it.
    ProjectInFolder q;
    const std::string file = q.MatchSetFolder() + "/A/A.mda";
    std::filesystem::create_directories(q.MatchSetFolder() + "/A");
    TempFolder::WriteBytes(file, stored);
    NPopulation* root = ReadMatchSetFile(PathOf(file), q.project.get(), nullptr);
    ASSERT_NE(root, nullptr);
    q.project->GetContainer().Append(root);

    // The counter is shared by the whole process, so the test compares differences and not
    // absolute values.
    const int reads = NPopulation::GetStoredPartsReadCount();
    ASSERT_TRUE(root->WriteFile());
    // Reading the file had kept its stored parts, so writing them back needs no further read.
    EXPECT_EQ(NPopulation::GetStoredPartsReadCount(), reads);
    // The stored parts in the program's own layout; a second save writes the same bytes.
    const std::string first = TempFolder::ReadBytes(file);
    ASSERT_TRUE(root->WriteFile());
    EXPECT_EQ(TempFolder::ReadBytes(file), first);
    root->SetComment(NStr("changed"));
    ASSERT_TRUE(root->WriteFile());
    // A change to the tree does not make the kept parts stale either; only a change of the file
    // does.
    EXPECT_EQ(NPopulation::GetStoredPartsReadCount(), reads);
    std::string text = TempFolder::ReadBytes(file);
    EXPECT_NE(text.find("<PairsTable>sub</PairsTable>"), std::string::npos) << text;
    EXPECT_NE(text.find("<PairsTable>root</PairsTable>"), std::string::npos) << text;
    EXPECT_NE(text.find("<Landmarks>first</Landmarks>"), std::string::npos) << text;

    // A file changed behind the program's back is read again for what it now holds.
    text = ReplaceFirst(text, "<PairsTable>sub<", "<PairsTable>sub2<");
    text = ReplaceFirst(text, "<Landmarks>first<", "<Landmarks>second<");
    TempFolder::WriteBytes(file, text + "\n");
    ASSERT_TRUE(root->WriteFile());
    // The write noticed that the file was no longer the one it knew, and the counter rises by two.
    // Writing from the kept parts would have overwritten "sub2" and "second" with the old values.
    EXPECT_EQ(NPopulation::GetStoredPartsReadCount(), reads + 2);
    text = TempFolder::ReadBytes(file);
    EXPECT_NE(text.find("<PairsTable>sub2</PairsTable>"), std::string::npos) << text;
    EXPECT_NE(text.find("<Landmarks>second</Landmarks>"), std::string::npos) << text;
}

// Loading the landmarks of a file still as it was read takes the kept ones; a file changed
// behind the program's back is read again.
TEST(MatchSetSave, ALandmarkLoadOfAnUnchangedFileTakesTheKeptLandmarks)
{
    std::string stored;
    {
        StoredMatches s;
        stored = TempFolder::ReadBytes(s.File());
    }
    ProjectInFolder q;
    const std::string file = q.MatchSetFolder() + "/A/A.mda";
    std::filesystem::create_directories(q.MatchSetFolder() + "/A");
    TempFolder::WriteBytes(file, stored);
    NPopulation* root = ReadMatchSetFile(PathOf(file), q.project.get(), nullptr);
    ASSERT_NE(root, nullptr);
    q.project->GetContainer().Append(root);
    NPopulation::RootData& data = *root->GetRootData();

    const int reads = NPopulation::GetStoredPartsReadCount();
    {
        // The inner scope releases the landmarks at its end, so the next load has to obtain them
        // anew.
        PopulationLoader landmarks;
        ASSERT_TRUE(landmarks.Load(root, PopulationLoader::kLandmarks));
        EXPECT_EQ(StoredMatches::Text(data.GetLandmarks()), "first");
        EXPECT_EQ(NPopulation::GetStoredPartsReadCount(), reads);
    }
    EXPECT_EQ(data.GetLandmarks(), nullptr);

    std::string text = ReplaceFirst(stored, "<Landmarks>first<", "<Landmarks>second<");
    TempFolder::WriteBytes(file, text + "\n");
    {
        PopulationLoader landmarks;
        ASSERT_TRUE(landmarks.Load(root, PopulationLoader::kLandmarks));
        EXPECT_EQ(StoredMatches::Text(data.GetLandmarks()), "second");
        // The file differs from the one read at opening, so the kept landmarks are not used and
        // one read is counted.
        EXPECT_EQ(NPopulation::GetStoredPartsReadCount(), reads + 1);
    }

    // A file the program wrote itself gives the landmarks it wrote, unread.
    ASSERT_TRUE(root->WriteFile());
    // Taken after the write, so that reads made by the write itself are not charged to the load.
    const int written = NPopulation::GetStoredPartsReadCount();
    // Declared after the project, so it gives its reference back while the match set still exists.
    PopulationLoader landmarks;
    ASSERT_TRUE(landmarks.Load(root, PopulationLoader::kLandmarks));
    EXPECT_EQ(StoredMatches::Text(data.GetLandmarks()), "second");
    EXPECT_EQ(NPopulation::GetStoredPartsReadCount(), written);
}
