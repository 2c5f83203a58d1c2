/*
 * Copies labels between matched peaks of small generated MS-Runs and checks which labels arrive
 * and what the user is told. The fixture opens three runs in panes and keeps the selected panes
 * and runs as the two lists the copy is given. A test adds peaks, lists their matches by hand,
 * then labels and selects annotations; all of this has to be done before the call, which works
 * from the selection in the panes. Message boxes go to a recorder that also answers them. Results
 * are read back from the annotations linked to the destination peaks, which a refused copy must
 * leave as they were.
 */
#include "annotation/MatchedAnnotations.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/CategoryLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/AnnotationOverlayHost.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/NPopUpDialogManager.h"
#include "command/Cmd.h"
#include "command/CommandContext.h"
#include "command/NUndoList.h"
#include "display/PaneGelHost.h"
#include "display/PaneMatchTable.h"
#include "msrun/Isotope.h"
#include "msrun/SpotsManager.h"
#include "prefs/SharedCategoryData.h"
#include "sheets/SheetsCommandHost.h"
#include "view/GlobalColorTable.h"
#include "GelPaneWorld.h"
#include "MessageRecorder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
/// Matches given as lists of peaks.
class ListedMatches : public PaneMatchTable
{
public:
    int GetMatchCount() const override { return int(matches.size()); }
    int GetOwnMatchCount() const override { return GetMatchCount(); }
    // The stamp stays the same even when a test fills in the matches, so they have to be complete
    // before the copy is called.
    std::uint64_t GetModificationStamp() const override { return 1; }
    NModificationNotifier::Object& GetNotifier() override { return notifier; }
    // The output is emptied first, so a match without a peak in this run gives an empty list and
    // not the one of the call before. The match index is not checked and must lie below
    // GetMatchCount().
    void GetMatchesInGel(int match, const Gel& gel, NDynamicArray<BaseSpot*>& out) override
    {
        (void)out.SetCount(0);
        for (BaseSpot* peak : matches[std::size_t(match)])
            if (peak->GetGel() == &gel)
                (void)out.Add(peak);
    }
    // Peaks are compared by address, so two peaks at the same place stay distinct. With {{a1, b1,
    // c1}, {a2, b2}} the peak a2 gives 1; a peak in no match gives -1.
    int GetMatchIndex(const BaseSpot& spot) override
    {
        for (std::size_t m = 0; m < matches.size(); ++m)
            for (const BaseSpot* peak : matches[m])
                if (peak == &spot)
                    return int(m);
        return -1;
    }
    void SelectPeakWithMatches(Sheet&, BaseSpot&, bool) override {}

    // The peaks are only pointed to here; they are handed to the spots managers of their runs.
    std::vector<std::vector<BaseSpot*>> matches;
    NModificationNotifier::Object notifier;
};

// The tests pass this command to CopyMatchedAnnotations directly, so Execute has no work to do.
class CopyCmd : public Cmd<31292>
{
public:
    CopyCmd() : Cmd<31292>(NStr("Copy Matched Annotations"), 16, CommandContext::kAlways, 14, -1, true) {}
    bool Execute(CommandContext&) override { return true; }
};

/// Ramp runs A, B and C, each in a pane with the real annotation layer.
class MatchedAnnotations : public ::testing::Test
{
protected:
    // The category registry comes before the annotation model, and both the overlays and the gel
    // host are installed before the first pane is shown, so that each pane is built with them.
    MatchedAnnotations()
    {
        InitCategoryRegistry(NStr(""));
        InstallAnnotationModel(nullptr);
        InstallAnnotationOverlays();
        previousGelHost = GelHost::Install(&peakLayers);
        for (const char* name : {"A", "B", "C"})
        {
            WriteIms(folder / (std::string(name) + ".ims"), kRampWidth, kRampHeight, Ramp);
            // A reference into a std::map stays valid while further entries are added, so the run
            // and its pane can be filled in place.
            Ptr<Gel>& gel = runs[name];
            gel = OpenRun(folder / (std::string(name) + ".ims"));
            // Each clip view is allocated on its own, so the growing vector does not move a view
            // that a pane already uses.
            clips.push_back(std::make_unique<ClipView>(QPoint(64, 48)));
            std::unique_ptr<GelPane>& pane = panes[name];
            pane = ShowPane(*gel, *clips.back(), pump, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
            (void)selectedPanes.Add(pane.get());
            (void)selectedRuns.Add(gel.Get());
        }
        (void)selectedRuns.Add(runs["A"].Get()); // the source selected again
    }
    ~MatchedAnnotations() override
    {
        (void)GelHost::Install(previousGelHost);
        // The question setting and the undo list belong to the whole program, so they are reset
        // here, or one test could change the next. The list is emptied while the runs still exist.
        NPopUpDialogManager::Get().SetQuestionCancelled(false);
        NUndoList::GetGlobal().Clear();
        panes.clear();
        for (auto& [name, gel] : runs)
            gel.Release();
        (void)PaneAnnotationLayer::InstallFactory(nullptr);
        (void)AnnotationOverlayHost::Install(nullptr);
        // The registry goes after the panes and runs, whose labels refer to its categories.
        DestroyCategoryRegistry();
    }

    BaseSpot* AddPeak(const char* run, int x, int y)
    {
        auto* peak = new Isotope();
        // The box reaches 2 points to the sides and 1 up and down: a peak at (10, 10) gets the
        // corners (8, 9) and (12, 11).
        peak->SetPositionAndBox(QPoint(x, y), QRect(x - 2, y - 1, x + 2, y + 1));
        NDynamicArray<BaseSpot*> peaks;
        peaks.Add(peak);
        runs[run]->GetSpotsManager()->AddSpots(peaks, false);
        return peak;
    }
    // With a null peak the annotation is only placed at the point and linked to nothing, which is
    // how the tests make the labels the copy has to assign by distance.
    Annotation* Labelled(const char* run, BaseSpot* peak, int x, int y,
                         const std::vector<std::pair<const char*, const char*>>& labels)
    {
        Annotation* a =
            Annotation::CreateAt(*runs[run]->GetAnnotationManager(), QRect(x, y, x, y), peak);
        for (const auto& [category, text] : labels)
            (void)a->SetLabel(NStr(category), NStr(text));
        return a;
    }
    /// The annotation and all its labels selected in run's pane.
    void Select(const char* run, const Annotation& a)
    {
        // The overlay is found by the annotation's index in its container, so the pane's overlays
        // must follow the same order. Labels have a state of their own and are changed one by one;
        // labels added after this call are not covered.
        OverlayAnnotation& overlay = *OverlayAnnotationManager::Of(*panes[run])
                                          ->GetContainer()
                                          ->GetOverlay(a.GetIndex());
        overlay.ChangeState(4);
        for (int l = 0; l < overlay.GetLabelCount(); ++l)
            overlay.GetLabel(l)->ChangeState(4);
    }
    /// "category=text" of the labels of the annotations linked to peak, per annotation.
    static std::string LabelsOf(const BaseSpot& peak)
    {
        // A peak with two annotations gives, for example, "[Comment=one Gene=x][Comment=two
        // Gene=x]", and a peak without any gives an empty string. Labels come in the order the
        // annotation holds them.
        std::string out;
        for (const Annotation* a : peak.GetLinkedAnnotations())
        {
            out += "[";
            for (int l = 0; l < a->GetLabelCount(); ++l)
            {
                const AnnotationLabel& label = *a->GetLabel(l);
                out += (l > 0 ? " " : "") +
                       MessageRecorder::Std(label.GetCategory().GetDefinition().GetName()) + "=" +
                       MessageRecorder::Std(label.GetValue().GetText());
            }
            out += "]";
        }
        return out;
    }

    ProgramPalettes palettes;
    TestSheetHost sheetHost;
    PaneGelHost peakLayers;
    GelHost* previousGelHost = nullptr;
    IdlePump pump;
    TempFolder folder;
    std::map<std::string, Ptr<Gel>> runs;
    std::vector<std::unique_ptr<ClipView>> clips;
    std::map<std::string, std::unique_ptr<GelPane>> panes;
    // Both lists hold plain pointers; the panes and runs are owned by the maps above.
    NDynamicArray<GelPane*> selectedPanes;
    NDynamicArray<Gel*> selectedRuns;
    ListedMatches matches;
    MessageRecorder boxes;
    CopyCmd command;
};
} // namespace

// Over three MS-Runs: each match is used by the first label met (from the end of the list); a
// destination peak with two annotations takes the label on both; a peak without annotation
// gets one; a label far from every peak counts as not linked; the source is no destination.
TEST_F(MatchedAnnotations, LabelsGoOntoTheMatchedPeaksOfTheOtherRuns)
{
    BaseSpot* a1 = AddPeak("A", 10, 10);
    // Matched peaks lie a point or two apart from run to run, so a label can reach its destination
    // only through the match table and not by equal coordinates.
    BaseSpot* a2 = AddPeak("A", 30, 20);
    BaseSpot* b1 = AddPeak("B", 11, 12);
    BaseSpot* b2 = AddPeak("B", 31, 22);
    BaseSpot* c1 = AddPeak("C", 9, 9);
    // The second match has no peak in C, so the label "y" can arrive in B alone.
    matches.matches = {{a1, b1, c1}, {a2, b2}};
    Labelled("C", c1, 9, 9, {{"Comment", "one"}});
    Labelled("C", c1, 9, 9, {{"Comment", "two"}});
    // Two labels on one annotation lead to one match: the last one met is copied.
    Select("A", *Labelled("A", a1, 10, 10, {{"Comment", "c"}, {"Gene", "x"}}));
    // Not linked but within 5 pixels of a2.
    Select("A", *Labelled("A", nullptr, 33, 22, {{"Gene", "y"}}));
    // Far from every peak.
    Select("A", *Labelled("A", nullptr, 50, 40, {{"Gene", "z"}}));

    ASSERT_TRUE(CopyMatchedAnnotations(command, selectedPanes, selectedRuns, &matches));
    // No answer was set, and the recorder's default lets the copy go on: first the question, then
    // the result.
    ASSERT_EQ(boxes.Messages().size(), 2u);
    EXPECT_EQ(boxes.Messages()[0].text, "Are you sure you want to propagate labels?");
    // Four selected labels, "c", "x", "y" and "z", from Comment and Gene. B and C are the two
    // runs; A is the source and does not count, although it is in the list twice.
    EXPECT_EQ(boxes.Messages()[0].detail,
              "You will propagate 4 labels from 2 categories to 2 MS-Runs.");
    EXPECT_EQ(boxes.Messages()[1].title, "Copy Matched Annotations");
    // This counts labels written, not labels selected: "x" once on b1 and twice on c1, "y" once on
    // b2. That it equals the four of the question is chance.
    EXPECT_EQ(boxes.Messages()[1].text, "4 labels were added.");
    // Only "z" is counted here. "c" appears in neither number, because "x" had already used its
    // match.
    EXPECT_EQ(boxes.Messages()[1].detail,
              "1 labels were not added because they were not linked to spot.");
    // Gene alone arrives, although the source annotation also has a Comment.
    EXPECT_EQ(LabelsOf(*b1), "[Gene=x]");
    EXPECT_EQ(LabelsOf(*c1), "[Comment=one Gene=x][Comment=two Gene=x]");
    // The source of "y" has no link; at (33, 22) it lies 3 columns and 2 rows from a2, near enough
    // to count as that peak's label.
    EXPECT_EQ(LabelsOf(*b2), "[Gene=y]");
    EXPECT_EQ(LabelsOf(*a1), "[Comment=c Gene=x]");
}

TEST_F(MatchedAnnotations, RefusalsChangeNothing)
{
    BaseSpot* a1 = AddPeak("A", 10, 10);
    BaseSpot* b1 = AddPeak("B", 10, 10);
    // The match is valid and the source is labelled, so each refusal below comes from the
    // selection or the answer and not from a missing match.
    matches.matches = {{a1, b1}};
    Annotation* source = Labelled("A", a1, 10, 10, {{"Gene", "x"}});
    struct Case
    {
        const char* name;
        std::vector<const char*> selected; // runs with the annotation selected
        std::vector<const char*> runs;     // selected runs
        const char* detail;
    };
    // No source and two sources give the same message, since the copy asks for exactly one run
    // with selected annotations.
    const std::vector<Case> cases = {
        {"two sources", {"A", "B"}, {"A", "B"},
         "More than one MS-Run have selected annotations. Either select one unique MS-Run or "
         "deselect some annotations."},
        {"none selected", {}, {"A", "B"},
         "More than one MS-Run have selected annotations. Either select one unique MS-Run or "
         "deselect some annotations."},
        {"no destination", {"A"}, {"A"}, "No destination MS-Run is selected."},
    };
    // This serves as the second source and also as the witness: a copy that went through would add
    // Gene=x to the annotation on b1.
    Annotation* other = Labelled("B", b1, 10, 10, {{"Comment", "b"}});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The selection lives in the panes and would otherwise carry over from the case before.
        for (GelPane* pane : selectedPanes)
            pane->UnselectAllObjects();
        for (const char* run : c.selected)
            Select(run, std::string(run) == "A" ? *source : *other);
        // The fixture's own list always holds all three runs, so each case builds its own to be
        // able to leave out the destinations.
        NDynamicArray<Gel*> chosen;
        for (const char* run : c.runs)
            (void)chosen.Add(runs[run].Get());
        // The recorder keeps the boxes of all cases. Exactly one more means the refusal came
        // without the question being asked first.
        const std::size_t before = boxes.Messages().size();
        EXPECT_FALSE(CopyMatchedAnnotations(command, selectedPanes, chosen, &matches));
        ASSERT_EQ(boxes.Messages().size(), before + 1);
        EXPECT_EQ(boxes.Messages().back().text, "Impossible to copy annotations");
        EXPECT_EQ(boxes.Messages().back().detail, c.detail);
        EXPECT_EQ(LabelsOf(*b1), "[Comment=b]");
    }
    // Selected labels of no copyable category only.
    for (GelPane* pane : selectedPanes)
        pane->UnselectAllObjects();
    // The Gene annotation is still on a1 but no longer selected, so only the Bookmark label is
    // looked at.
    Select("A", *Labelled("A", a1, 10, 10, {{"Bookmark", "kept"}}));
    EXPECT_FALSE(CopyMatchedAnnotations(command, selectedPanes, selectedRuns, &matches));
    EXPECT_EQ(boxes.Messages().back().detail, "No labels are selected.");
    // A "No" to the question.
    for (GelPane* pane : selectedPanes)
        pane->UnselectAllObjects();
    Select("A", *source);
    // The second button is "No". The answer is set before the call, because the box opens and is
    // answered within it.
    boxes.Answer(MessageRecorder::kFirstButton + 1);
    EXPECT_FALSE(CopyMatchedAnnotations(command, selectedPanes, selectedRuns, &matches));
    // The selection was good this time, so only the answer kept the label from being copied.
    EXPECT_EQ(LabelsOf(*b1), "[Comment=b]");
}
