/*
 * Runs the import of SuperHirn result files against a small tree of MS-Runs and checks the
 * questions asked, the peaks created and the matches that follow. Each import test builds its
 * result as XML text, queues the dialog answers in the order of the questions, and calls Import,
 * which writes the text to a temporary file first. The recorded messages and the spots left in
 * each leaf are then compared. The last test covers how MS-Run and source names are gathered from
 * leaf comments and how a leaf is found by name.
 */
#include "results/SuperHirnImport.h"

#include "base/NFilePath.h"
#include "base/NStringArray.h"
#include "match/BasePairTable.h"
#include "msrun/Charge.h"
#include "msrun/Isotope.h"
#include "msrun/SpotsManager.h"
#include "ui/QDelayedCallbackManager.h"

#include "MessageRecorder.h"
#include "PairTableWorld.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using Std = MessageRecorder;
// Buttons are numbered from kFirstButton in the order shown, so kFirst means delete on the peaks
// question and yes on the others.
constexpr int kFirst = NTaskDialogPresenter::kFirstButton;
constexpr int kSecond = NTaskDialogPresenter::kFirstButton + 1;

/// A feature of charge 2 at m/z mz from start to end minutes (apex halfway).
std::string Feature(int id, int run, double mz, double start, double end,
                    const std::string& inner = "", bool info = true)
{
    // The mean of start and end: 10 and 12 give 11.000000, as std::to_string writes six decimals.
    // With info false the LC_INFO element is left out, which makes the feature one that can't be
    // read.
    const std::string apex = std::to_string((start + end) / 2);
    return "<MS1_FEATURE m_z=\"" + std::to_string(mz) +
           "\" m_z_Original=\"0\" charge_state=\"2\" "
           "Tr=\"" +
           apex + "\" Tr_Apex=\"" + apex + "\" Tr_Start=\"" + std::to_string(start) +
           "\" Tr_End=\"" + std::to_string(end) + "\" Feature_ID=\"" + std::to_string(id) +
           "\" LC_MS_ID=\"" + std::to_string(run) + "\">" +
           (info ? "<LC_INFO apex=\"1\" start=\"0\" end=\"2\" AREA=\"500\" apex_intensity=\"90\"/>"
                 : "") +
           inner + "</MS1_FEATURE>";
}

std::string Matched(const std::string& features)
{
    return "<MATCHED_FEATURES>" + features + "</MATCHED_FEATURES>";
}

// count goes into the header as given and is not derived from features, so a caller must keep the
// two in step. kMatchedFeatures goes with 5: its outer features 7, 8, 9, 6 and 10, without the
// nested ones.
std::string Result(int count, const std::string& children, const std::string& features)
{
    return "<?xml version=\"1.0\"?>\n<MASTER_RUN_SUMMARY><LC_MS_RUN name=\"srcA\" "
           "number_of_features=\"" +
           std::to_string(count) + "\"><CHILD_LC_MS_RUNS>" + children +
           "</CHILD_LC_MS_RUNS><LC_MS_FEATURES>" + features +
           "</LC_MS_FEATURES></LC_MS_RUN></MASTER_RUN_SUMMARY>\n";
}

// SRCA differs in case from the source name srcA and must still be found; srcZ has no entry in
// sources and triggers the question about missing MS-Runs.
const std::string kThreeRuns = "<LC_MS_CHILD name=\"SRCA\" ID=\"0\"/>"
                               "<LC_MS_CHILD name=\"srcB\" ID=\"1\"/>"
                               "<LC_MS_CHILD name=\"srcZ\" ID=\"2\"/>";

// Reads the base name from the gel's path, so the tests need not know how PairTableWorld names its
// files.
std::string RunName(PairTableWorld& world, const std::string& leaf)
{
    NString name;
    NString extension;
    world.gels.at(leaf)->GetId().GetPath().GetBaseNameAndExtension(name, &extension);
    return Std::Std(name);
}

/// Leaves a (two peaks at (100, 100) and (110, 110)) and b (none); srcA is a, srcB is b.
struct ImportWorld
{
    // sources and runs are parallel: the entry at an index in one belongs to the same index in the
    // other.
    ImportWorld()
    {
        world.AddLeaf(world.root, "a", 2);
        world.AddLeaf(world.root, "b", 0);
        BuildPairTables(world.root);
        (void)sources.Add(NStr("srcA"));
        (void)sources.Add(NStr("srcB"));
        (void)runs.Add(NStr(RunName(world, "a").c_str()));
        (void)runs.Add(NStr(RunName(world, "b").c_str()));
    }
    // This body runs before the members are destroyed, so pending callbacks are deleted while the
    // world still exists.
    ~ImportWorld() { QDelayedCallbackManager::Get().DeleteAll(); }

    // The result tells whether the file was accepted as a SuperHirn result, not whether peaks were
    // added: it is true even when a question is answered with no.
    bool Import(const std::string& text, bool withoutConfirmation = false)
    {
        const std::string path = folder / "result.xml";
        TempFolder::WriteBytes(path, text);
        return ImportSuperHirnPeaks(NStr("T"), NFilePath(NFilePath::Empty(), NStr(path.c_str())),
                                    *world.root, sources, runs, withoutConfirmation);
    }
    [[nodiscard]] const NDynamicArray<BaseSpot*>& Spots(const std::string& leaf)
    {
        return world.gels.at(leaf)->GetSpotsManager()->GetSpots();
    }
    /// The charge peaks of leaf.
    std::vector<Charge*> Charges(const std::string& leaf)
    {
        std::vector<Charge*> out;
        for (BaseSpot* spot : Spots(leaf))
            if (auto* charge = dynamic_cast<Charge*>(spot))
                out.push_back(charge);
        return out;
    }
    // Builds a fresh table from the tree on each call, so the count reflects the peaks as they are
    // now.
    int MatchCount()
    {
        BasePairTable table(world.root);
        (void)table.UpdateAllMatches(false);
        return table.GetPairCount();
    }

    PairTableWorld world;
    NStringArray sources;
    NStringArray runs;
    TempFolder folder;
};

// m/z 400 + 0.01 per pixel; one second per row.
const std::string kMatchedFeatures =
    // Matched in a and b: one match of two peaks.
    Feature(7, 0, 500, 10, 12, Matched(Feature(3, 1, 500, 10, 12))) +
    // Its box in a covers the kept peak at (100, 100): no peak, so its group has one peak.
    Feature(8, 0, 401, 1.6, 1.7, Matched(Feature(4, 1, 401, 1.6, 1.7))) +
    // Matched only in the run that has no MS-Run.
    Feature(9, 0, 600, 10, 12, Matched(Feature(5, 2, 600, 10, 12))) + Feature(6, 1, 700, 20, 21) +
    Feature(10, 1, 800, 20, 21, "", false);
} // namespace

TEST(SuperHirnImport, KeepingPeaksAsksThenImportsAndPairs)
{
    ImportWorld w;
    MessageRecorder recorder;
    // One answer for each question, in the order asked; the fourth message is the closing summary
    // and has none queued.
    recorder.Answer(kSecond); // "Keep existing peaks"
    recorder.Answer(kFirst);  // proceed without srcZ
    recorder.Answer(kFirst);  // import
    // Taken before the import, as afterwards the kept peaks and the new ones stand in the same
    // array.
    std::vector<std::int32_t> kept;
    for (BaseSpot* spot : w.Spots("a"))
        kept.push_back(spot->GetId());
    ASSERT_TRUE(w.Import(Result(5, kThreeRuns, kMatchedFeatures)));

    const auto& messages = recorder.Messages();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].text, "Do you want to replace existing peaks?");
    EXPECT_EQ(messages[0].detail, "The following MS-Runs already contain some peaks:\n- " +
                                      RunName(w.world, "a") + "\n");
    EXPECT_EQ(messages[0].buttons,
              (std::vector<std::string>{"Delete existing peaks", "Keep existing peaks"}));
    EXPECT_EQ(messages[1].text, "Do you want to proceed?");
    EXPECT_EQ(messages[1].detail,
              "The following MS-Runs can't be found. Some peaks could not be imported:\n- srcZ\n");
    EXPECT_EQ(messages[2].text, "Do you want to import 5 peaks in 3 MS-Runs");
    // Added are 7 and 9 in a and 3, 4 and 6 in b. Feature 8 falls on a kept peak, 5 belongs to
    // srcZ, and 10 is the one that can't be read.
    EXPECT_EQ(messages[3].text, "5 peaks have been added to 2 MS-Runs.\n1 peaks can't be read.");
    EXPECT_EQ(messages[3].title, "T");

    // a: its two peaks and the charge peaks of 7 and 9; b: those of 3, 4 and 6.
    const std::vector<Charge*> a = w.Charges("a");
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(w.Charges("b").size(), 3u);
    // New identifiers lie above the kept ones, and isotopes take their own.
    const std::int32_t keptMax = *std::ranges::max_element(kept);
    std::vector<std::int32_t> ids;
    for (BaseSpot* spot : w.Spots("a"))
        ids.push_back(spot->GetId());
    for (Charge* charge : a)
        EXPECT_GT(charge->GetId(), keptMax);
    std::ranges::sort(ids);
    // Sorting has put equal identifiers side by side, so comparing neighbours finds any repeat.
    EXPECT_EQ(std::ranges::adjacent_find(ids), ids.end()) << "identifiers repeat";

    // Charge 2 at m/z 500: the box runs from 500 to 500.5, 3 pixels wider on each side.
    Charge* first = a[0]->GetId() < a[1]->GetId() ? a[0] : a[1];
    // The charge peak with the lower identifier is that of feature 7, at m/z 500.
    ASSERT_EQ(first->GetChildren().GetCount(), 1);
    const QRect box = first->GetChildren()[0]->GetBounds();
    // (500 - 400) / 0.01 gives column 10000, and 500.5 gives 10050.
    EXPECT_EQ(box.left, 10000 - 3);
    EXPECT_EQ(box.right, 10050 + 3);
    // Rows are seconds: 10 minutes give 600 and 12 give 720, with no margin added.
    EXPECT_EQ(box.top, 600);
    EXPECT_EQ(box.bottom, 720);
    // Only 7 and 3 pair up. Peak 4 lost its partner 8, and 9 lost its partner 5.
    EXPECT_EQ(w.MatchCount(), 1);
}

TEST(SuperHirnImport, DeletingPeaksKeepsFeatureNumbers)
{
    ImportWorld w;
    MessageRecorder recorder;
    recorder.Answer(kFirst); // "Delete existing peaks"
    recorder.Answer(kFirst); // proceed
    ASSERT_TRUE(w.Import(Result(5, kThreeRuns, kMatchedFeatures), true));
    // Without the confirmation: the two questions and the summary.
    ASSERT_EQ(recorder.Messages().size(), 3u);
    // One more than when peaks are kept: with the old peak at (100, 100) deleted, feature 8 finds
    // its place free.
    EXPECT_EQ(recorder.Messages()[2].text,
              "6 peaks have been added to 2 MS-Runs.\n1 peaks can't be read.");
    std::vector<std::int32_t> ids;
    for (Charge* charge : w.Charges("a"))
        ids.push_back(charge->GetId());
    std::ranges::sort(ids);
    // No kept identifiers have to be avoided, so the charge peaks carry the Feature_ID values of
    // the file.
    EXPECT_EQ(ids, (std::vector<std::int32_t>{7, 8, 9}));
    // The group of 8 has its two peaks now.
    EXPECT_EQ(w.MatchCount(), 2);
}

TEST(SuperHirnImport, NoticesAndEndingsOfTheQuestions)
{
    // answers holds one entry for each question; the notices and the summary in expected have
    // none.
    struct Case
    {
        const char* name;
        std::string text;
        std::vector<int> answers;
        bool names1;                       // one MS-Run name: single-run mode
        std::vector<std::string> expected; // main texts
        int chargesInA;
        int spotsInA;
    };
    const std::string single = Feature(1, 0, 500, 10, 12) + Feature(2, 0, 520, 10, 12);
    // The import question counts the child runs listed in the file, hence 0 for the single run,
    // while the summary counts the MS-Runs that received peaks. Its 4 spots are two charge peaks
    // with one isotope each. In the no peak case the old peaks are deleted although nothing
    // replaces them, so a ends with 0 spots; the cases that stop early leave its 2.
    const std::vector<Case> cases = {
        {"single run",
         Result(2, "", single),
         {kFirst},
         true,
         {"File %R doesn't contain any matches", "Do you want to import 2 peaks in 0 MS-Runs",
          "2 peaks have been added to 1 MS-Runs."},
         2,
         4},
        {"no peak",
         Result(0, kThreeRuns, ""),
         {kFirst, kFirst, kFirst},
         false,
         {"File %R doesn't contain any peak", "Do you want to replace existing peaks?",
          "Do you want to proceed?", "Do you want to import 0 peaks in 3 MS-Runs",
          "0 peaks have been added to 0 MS-Runs."},
         0,
         0},
        {"closed on the peaks question",
         Result(5, kThreeRuns, kMatchedFeatures),
         {NTaskDialogPresenter::kClosed},
         false,
         {"Do you want to replace existing peaks?"},
         0,
         2},
        {"no to proceed",
         Result(5, kThreeRuns, kMatchedFeatures),
         {kSecond, kSecond},
         false,
         {"Do you want to replace existing peaks?", "Do you want to proceed?"},
         0,
         2},
        {"no to import",
         Result(5, kThreeRuns, kMatchedFeatures),
         {kSecond, kFirst, kSecond},
         false,
         {"Do you want to replace existing peaks?", "Do you want to proceed?",
          "Do you want to import 5 peaks in 3 MS-Runs"},
         0,
         2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new world for each case, since an import changes the peaks the next case would start
        // from.
        ImportWorld w;
        if (c.names1)
        {
            // a holds no peak here: no question about them.
            w.world.gels.at("a")->GetSpotsManager()->DeleteAll();
            // The same index leaves both lists, so srcA stays paired with a.
            w.runs.RemoveAt(1);
            w.sources.RemoveAt(1);
        }
        MessageRecorder recorder;
        for (int answer : c.answers)
            recorder.Answer(answer);
        ASSERT_TRUE(w.Import(c.text));
        std::vector<std::string> texts;
        const std::string path = w.folder / "result.xml";
        for (const auto& message : recorder.Messages())
        {
            std::string text = message.text;
            // The temporary path differs between runs, so it is replaced by %R before comparing;
            // texts without it stay as they are.
            if (const std::size_t at = text.find(path); at != std::string::npos)
                text.replace(at, path.size(), "%R");
            texts.push_back(text);
        }
        EXPECT_EQ(texts, c.expected);
        EXPECT_EQ(int(w.Charges("a").size()), c.chargesInA);
        EXPECT_EQ(w.Spots("a").GetCount(), c.spotsInA);
    }
}

TEST(SuperHirnImport, OtherFilesAreRefusedSilently)
{
    ImportWorld w;
    MessageRecorder recorder;
    EXPECT_FALSE(w.Import("<?xml version=\"1.0\"?>\n<OTHER/>\n"));
    // The right root element is not enough: this run has neither a child run list nor a feature
    // list.
    EXPECT_FALSE(w.Import("<?xml version=\"1.0\"?>\n<MASTER_RUN_SUMMARY><LC_MS_RUN name=\"a\" "
                          "number_of_features=\"1\"/></MASTER_RUN_SUMMARY>\n"));
    // The refusal comes before any question, so the existing peaks stay too.
    EXPECT_TRUE(recorder.Messages().empty());
    EXPECT_EQ(w.Spots("a").GetCount(), 2);
}

TEST(SuperHirnImport, NamesFromLeafComments)
{
    PairTableWorld world;
    const struct
    {
        const char* leaf;
        const char* comment;
    } leaves[] = {
        {"x", "/data/run1.mzXML"}, {"y", ""}, {"z", "/data/notes.txt"}, {"w", "/data/RUN2.MZXML"}};
    // Only comments ending in .mzXML, in either case, count as sources; the empty one and the .txt
    // path must be skipped.
    for (const auto& leaf : leaves)
        world.AddLeaf(world.root, leaf.leaf, 0)->SetComment(NStr(leaf.comment));
    NStringArray runs;
    NStringArray sources;
    (void)runs.Add(NStr("stale"));
    CollectSuperHirnNames(*world.root, runs, sources);
    // Two, not three: the stale entry is cleared before the names are collected.
    ASSERT_EQ(runs.GetCount(), 2);
    ASSERT_EQ(sources.GetCount(), 2);
    EXPECT_EQ(Std::Std(*sources[0]), "run1");
    EXPECT_EQ(Std::Std(*sources[1]), "RUN2");
    // Each run name stands at the index of its source name, in leaf order: x, then w.
    EXPECT_EQ(Std::Std(*runs[0]), RunName(world, "x"));
    EXPECT_EQ(Std::Std(*runs[1]), RunName(world, "w"));

    // Ignoring case, from the last leaf.
    std::string upper = RunName(world, "y");
    std::ranges::transform(upper, upper.begin(), ::toupper);
    NPopulationLeaf* found = FindRunLeafByName(*world.root, NStr(upper.c_str()));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(Std::Std(found->GetName()), "y");
    EXPECT_EQ(FindRunLeafByName(*world.root, NStr("nothing")), nullptr);
    // There is no ImportWorld here to do this, so pending callbacks are deleted before world goes
    // out of scope.
    QDelayedCallbackManager::Get().DeleteAll();
}
