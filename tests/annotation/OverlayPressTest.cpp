#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationMouseTask.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/NString.h"
#include "command/NUndoList.h"
#include "display/PaneGelHost.h"
#include "display/PaneMatchTable.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "msrun/FileIDManager.h"
#include "msrun/Isotope.h"
#include "msrun/SpotsManager.h"
#include "view/NMouseEvent.h"
#include "view/QViewServices.h"

#include "GelPaneWorld.h"
#include "GelWorld.h"
#include "OverlayWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
/// The matches of a sheet as lists of peaks.
class ListedMatches : public PaneMatchTable
{
public:
    int GetMatchCount() const override { return int(matches.size()); }
    int GetOwnMatchCount() const override { return int(matches.size()); }
    // The stamp stays at 1 even when a test edits the matches directly, so a caller that compares
    // stamps sees no change.
    std::uint64_t GetModificationStamp() const override { return 1; }
    NModificationNotifier::Object& GetNotifier() override { return notifier; }
    // Empties the output first, then keeps only the peaks of the match that belong to the given
    // run, compared by address. The match must be a valid index, since it is not checked.
    void GetMatchesInGel(int match, const Gel& gel, NDynamicArray<BaseSpot*>& out) override
    {
        (void)out.SetCount(0);
        for (BaseSpot* spot : matches[std::size_t(match)])
            if (spot->GetGel() == &gel)
                (void)out.Add(spot);
    }
    // Searches by address, not by position, and returns the first match that lists the peak. A
    // peak in no match, such as the fixture's lonely one, gives -1.
    int GetMatchIndex(const BaseSpot& spot) override
    {
        for (std::size_t i = 0; i < matches.size(); ++i)
            for (const BaseSpot* s : matches[i])
                if (s == &spot)
                    return int(i);
        return -1;
    }
    void SelectPeakWithMatches(Sheet&, BaseSpot&, bool) override {}

    std::vector<std::vector<BaseSpot*>> matches;
    NModificationNotifier::Object notifier;
};

// Answers with the same table whichever pane asks, so a match found from one pane can be followed
// into the other.
class MatchingSheetHost : public TestSheetHost
{
public:
    PaneMatchTable* GetMatchTable(const GelPane&) override { return &table; }
    ListedMatches table;
};

// Creates a peak with a box reaching 2 to each side, so a peak at (16, 16) gets the box (14, 14,
// 18, 18), and adds it to the run's spots. The caller gets a raw pointer that it does not delete.
BaseSpot* AddPeak(Gel& gel, const QPoint& at)
{
    auto* peak = new Isotope();
    peak->SetPositionAndBox(at, QRect(at.x - 2, at.y - 2, at.x + 2, at.y + 2));
    NDynamicArray<BaseSpot*> peaks;
    (void)peaks.Add(peak);
    gel.GetSpotsManager()->AddSpots(peaks, false);
    return peak;
}

/// Two MS-Runs in the panes of one sheet, a peak of each matched with the other, and an
/// annotation linked to each peak (the second with two labels).
class MatchedOverlays : public OverlayWorld
{
protected:
    MatchedOverlays()
    {
        // The panes are built further down while this host is installed; the replaced one is kept
        // for the destructor.
        previousGelHost = GelHost::Install(&peakLayers);
        WriteIms(folder / "twin.ims", kRampWidth, kRampHeight, Ramp);
        twin = OpenRun(folder / "twin.ims");
        here = AddPeak(*gel, QPoint(16, 16));
        // The matched peaks lie at different places, (16, 16) and (40, 30), so only the table can
        // connect them, not a shared position.
        there = AddPeak(*twin, QPoint(40, 30));
        lonely = AddPeak(*twin, QPoint(10, 40));
        // A rectangle with equal corners makes a point annotation at the peak's own position; the
        // last argument links it to that peak.
        mine = Annotation::CreateAt(*manager, QRect(16, 16, 16, 16), here);
        (void)mine->SetLabel(NStr("Comment"), NStr("mine"));
        theirs = Annotation::CreateAt(*twin->GetAnnotationManager(), QRect(40, 30, 40, 30), there);
        theirComment = theirs->SetLabel(NStr("Comment"), NStr("theirs"));
        (void)twin->GetAnnotationManager()->FindOrCreateCategory(NStr("Other"));
        // The category "Other" is created in the twin run just before, so this second label has
        // one to go into.
        theirOther = theirs->SetLabel(NStr("Other"), NStr("more"));
        unmatched =
            Annotation::CreateAt(*twin->GetAnnotationManager(), QRect(10, 40, 10, 40), lonely);
        (void)unmatched->SetLabel(NStr("Comment"), NStr("alone"));
        // One match, index 0, holds a peak of each run. The lonely peak is left out on purpose, so
        // its annotation shows what an unmatched one does.
        host.table.matches = {{here, there}};
        first = ShowPane(*gel, clipFirst, pump, ZoomScale{2.0f, 2.0f}, QPoint(0, 0));
        second = ShowPane(*twin, clipSecond, pump, ZoomScale{2.0f, 2.0f}, QPoint(0, 0));
        host.state.sheet = FakeSheet();
        host.sheetPanes = {first.get(), second.get()};
    }
    ~MatchedOverlays() override
    {
        // The panes go first, while their runs and the installed gel host still exist. Left to the
        // members' own destruction, they would outlive this body and so the release of the twin
        // and the return of the old host.
        second.reset();
        first.reset();
        twin.Release();
        (void)GelHost::Install(previousGelHost);
    }

    /// A press at the pane point through the pane's annotation layer.
    bool Press(GelPane& at, const QPoint& point, int keys)
    {
        // The point goes into the event as it is, with no pane origin added, so it suits only a
        // pane at the window's corner. The result tells whether the layer took the press.
        return at.GetAnnotationOverlays().TakePress(
            NMouseEvent(point, keys, &at, NMouseEvent::kLeft, false));
    }
    // Maps a single image point to the view and takes the right bottom corner of the resulting
    // rectangle, which is where these tests press to hit a point annotation.
    QPoint AnchorIn(GelPane& of, const QPoint& image)
    {
        const QRect r = of.ModelToViewRect(QRect(image.x, image.y, image.x, image.y));
        return {r.right, r.bottom};
    }
    // A peak without an overlay in the pane counts as not selected, so a false result does not
    // prove that an overlay exists.
    bool IsPeakSelected(GelPane& in, const BaseSpot& peak)
    {
        const BaseSpotOverlay* overlay = in.GetSpotOverlays().GetOverlayOf(peak);
        return overlay != nullptr && overlay->IsSelected();
    }

    PaneGelHost peakLayers;
    GelHost* previousGelHost = nullptr;
    Ptr<Gel> twin;
    MatchingSheetHost host;
    ClipView clipFirst{QPoint(128, 96)};
    ClipView clipSecond{QPoint(128, 96)};
    std::unique_ptr<GelPane> first;
    std::unique_ptr<GelPane> second;
    // Raw pointers filled by the constructor for the tests to compare against; the fixture does
    // not delete them.
    BaseSpot* here = nullptr;
    BaseSpot* there = nullptr;
    BaseSpot* lonely = nullptr;
    Annotation* mine = nullptr;
    Annotation* theirs = nullptr;
    Annotation* unmatched = nullptr;
    AnnotationLabel* theirComment = nullptr;
    AnnotationLabel* theirOther = nullptr;
};

// The expected path runs from the pressed annotation to its peak, through match 0 to the peak in
// the other run, and on to the annotation linked there. The unmatched annotation shares that pane
// and the category "Comment", yet must stay unselected.
TEST_F(MatchedOverlays, PressingAMatchedAnnotationSelectsTheAnnotationsOfTheMatch)
{
    ASSERT_TRUE(Press(*first, AnchorIn(*first, {16, 16}), 0));
    EXPECT_TRUE(Overlay(*first, *mine).IsSelected());
    EXPECT_TRUE(Overlay(*second, *theirs).IsSelected());
    EXPECT_TRUE(IsPeakSelected(*second, *there)) << "the annotation's peak follows it";
    EXPECT_FALSE(Overlay(*second, *unmatched).IsSelected());
}

// The pressed annotation is selected as without the key, but the spread stops at the peaks: both
// peaks of the match are selected and the other annotation is not.
TEST_F(MatchedOverlays, WithControlThePeaksOfTheMatchAreSelectedInstead)
{
    ASSERT_TRUE(Press(*first, AnchorIn(*first, {16, 16}), NMouseEvent::kControl));
    EXPECT_TRUE(Overlay(*first, *mine).IsSelected());
    EXPECT_TRUE(IsPeakSelected(*first, *here));
    EXPECT_TRUE(IsPeakSelected(*second, *there));
    EXPECT_FALSE(Overlay(*second, *theirs).IsSelected());
}

TEST_F(MatchedOverlays, NothingSpreadsFromAnUnmatchedPeakOrWithoutAMatchTable)
{
    // The lonely peak has match index -1, so nothing in the first pane may react.
    ASSERT_TRUE(Press(*second, AnchorIn(*second, {10, 40}), 0));
    EXPECT_TRUE(Overlay(*second, *unmatched).IsSelected());
    EXPECT_FALSE(Overlay(*first, *mine).IsSelected());
    EXPECT_FALSE(IsPeakSelected(*first, *here));

    // The table itself stays in place but holds no matches, so the same press that spreads in the
    // first test now affects only its own pane.
    host.table.matches.clear();
    ASSERT_TRUE(Press(*first, AnchorIn(*first, {16, 16}), 0));
    EXPECT_FALSE(Overlay(*second, *theirs).IsSelected());
    EXPECT_FALSE(IsPeakSelected(*second, *there));
}

TEST_F(MatchedOverlays, PressingASelectedLabelSelectsTheLabelsOfItsCategoryOverTheMatch)
{
    // Every label of the other annotation selected first: the press leaves only the label of
    // the pressed label's category selected there.
    Overlay(*second, *theirs).ChangeState(NVisualObject::kSetSelected);
    OverlayAnnotation& pressed = Overlay(*first, *mine);
    // One pixel inside the block's corner, so the press lands on the label and not on the anchor.
    const QPoint block = pressed.GetLabelBlockOrigin() + QPoint(1, 1);
    ASSERT_TRUE(Press(*first, block, 0));
    // Label 0 is the only one this annotation has, in the category "Comment"; the checks below
    // mean nothing unless the press selected it.
    ASSERT_TRUE(pressed.GetLabel(0)->IsSelected());
    const OverlayAnnotation& other = Overlay(*second, *theirs);
    EXPECT_TRUE(other.FindLabelOf(*theirComment)->IsSelected());
    EXPECT_FALSE(other.FindLabelOf(*theirOther)->IsSelected());
    EXPECT_TRUE(IsPeakSelected(*second, *there));
}

// Follows the queries through no selection, a selection in one run and a selection in both. Only
// the middle case yields a single run. The panes are passed as first, second, while the results
// are expected from the last pane backwards.
TEST_F(MatchedOverlays, QueriesOverPanesOfTwoRuns)
{
    NDynamicArray<GelPane*> both;
    (void)both.Add(first.get());
    (void)both.Add(second.get());
    Gel* run = nullptr;
    NDynamicArray<OverlayAnnotation*> overlays;
    EXPECT_FALSE(FindOnlyRunWithSelectedAnnotations(both, run));
    GetSelectedOverlaysOfPanes(both, overlays);
    EXPECT_EQ(overlays.GetCount(), 0);

    Overlay(*second, *theirs).ChangeState(NVisualObject::kSetSelected);
    ASSERT_TRUE(FindOnlyRunWithSelectedAnnotations(both, run));
    EXPECT_EQ(run, twin.Get());
    Overlay(*first, *mine).ChangeState(NVisualObject::kSetSelected);
    EXPECT_FALSE(FindOnlyRunWithSelectedAnnotations(both, run));
    GetSelectedOverlaysOfPanes(both, overlays);
    ASSERT_EQ(overlays.GetCount(), 2);
    EXPECT_EQ(overlays[0], &Overlay(*second, *theirs)) << "the last pane first";
    EXPECT_EQ(overlays[1], &Overlay(*first, *mine));

    // "Comment" in both panes counts once, found in the last pane first; "Other" only there.
    NDynamicArray<OverlayAnnotationCategory*> categories;
    CollectCategoriesOfPanes(both, categories);
    std::vector<std::string> names;
    for (const OverlayAnnotationCategory* category : categories)
    {
        const NString& name = category->GetCategory().GetName();
        // Built from pointer and length, so the text needs no terminator.
        names.emplace_back(name.GetText(), std::size_t(name.GetLength()));
        if (name.IsEqual(NStr("Comment")))
        {
            EXPECT_EQ(&category->GetPane(), second.get());
        }
    }
    // Counts by name instead of checking the total, so further categories in the runs would not
    // break the test.
    EXPECT_EQ(std::count(names.begin(), names.end(), "Comment"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Other"), 1);
    OverlayAnnotationCategory* comment = FindOverlayCategoryInPanes(both, NStr("Comment"));
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(&comment->GetPane(), second.get());
    EXPECT_EQ(FindOverlayCategoryInPanes(both, NStr("Nowhere")), nullptr);
}

/// Records the cursor-table entries asked for.
class CursorRecorder : public QViewServices
{
public:
    // Installs itself on construction and restores the previous services on destruction, so it
    // must be created before the press it watches, and nested recorders must end in reverse order.
    // Copying is deleted because a copy's destructor would restore them too early.
    CursorRecorder() : m_previous(Install(this)) {}
    CursorRecorder(const CursorRecorder&) = delete;
    CursorRecorder& operator=(const CursorRecorder&) = delete;
    ~CursorRecorder() override { (void)Install(m_previous); }

    QCursor::State SetTableCursor(int entry) override
    {
        entries.push_back(entry);
        return {};
    }
    bool IsSelectionOutlinerOn() override { return true; }
    bool AreMassSpectraVertical() override { return false; }
    void OnGridRelaidOut(NGridPane&) override {}
    bool MaySwitchLastMove(NGridPane&) override { return true; }

    std::vector<int> entries;

private:
    QViewServices* m_previous;
};

// Each row gives a kind, the cursor entry with normal axes and the one with swapped axes; -1 means
// no cursor. Single edges trade entries, so kTop goes from 26 to 25, while corners, the anchor and
// the labels keep theirs. Opposite corners share an entry.
TEST(AnnotationMoveCursor, FollowsTheKindAndSwapsSingleAxesWithTheAxes)
{
    using M = AnnotationMove;
    struct Case
    {
        int kind;
        int plain;
        int swapped;
    };
    const Case cases[] = {
        {0, -1, -1},
        {M::kAnchor, 14, 14},
        {M::kLabels, 14, 14},
        {M::kTop | M::kLeft, 27, 27},
        {M::kBottom | M::kRight, 27, 27},
        {M::kTop | M::kRight, 28, 28},
        {M::kBottom | M::kLeft, 28, 28},
        {M::kTop, 26, 25},
        {M::kBottom, 26, 25},
        {M::kLeft, 25, 26},
        {M::kRight, 25, 26},
    };
    for (const Case& c : cases)
    {
        // The kind is printed on failure to tell which row went wrong.
        EXPECT_EQ(AnnotationMouseTask::GetCursorOfKind(c.kind, false), c.plain) << c.kind;
        EXPECT_EQ(AnnotationMouseTask::GetCursorOfKind(c.kind, true), c.swapped) << c.kind;
    }
}

TEST_F(OverlayWorld, APressOnAnEdgeShowsItsResizeCursor)
{
    Annotation* area = Annotation::CreateAt(*manager, QRect(10, 10, 30, 30), nullptr);
    (void)area->SetLabel(NStr("Comment"), NStr("area"));
    CursorRecorder cursors;
    const QRect r = pane->ModelToViewRect(area->GetRect());
    // The point lies on the bottom edge, 10 view pixels from the left corner, so it should read as
    // kBottom alone, which is entry 26 in the table above.
    ASSERT_TRUE(pane->GetAnnotationOverlays().TakePress(
        NMouseEvent(QPoint(r.left + 10, r.bottom), 0, pane.get(), NMouseEvent::kLeft, false)));
    // Must hold before front() is called, which is undefined on an empty vector.
    ASSERT_FALSE(cursors.entries.empty());
    EXPECT_EQ(cursors.entries.front(), 26);
}

// Presses come in window coordinates: in a pane away from the window's corner (as in a sheet's
// grid) the overlay reads the same edge as the layer's hit test did.
TEST_F(OverlayWorld, APressInAPaneAwayFromTheWindowCornerFindsTheEdge)
{
    Annotation* area = Annotation::CreateAt(*manager, QRect(10, 10, 30, 30), nullptr);
    (void)area->SetLabel(NStr("Comment"), NStr("area"));
    pane->MoveTo(QPoint(-24, -18));
    // Guards the test itself: with an origin of (0, 0), window and pane coordinates would agree
    // and a missing conversion would go unnoticed.
    ASSERT_NE(pane->GetOrigin(), QPoint(0, 0));
    CursorRecorder cursors;
    const QRect r = pane->ModelToViewRect(area->GetRect());
    // The mapped rectangle is relative to the pane, so the pane's origin is added to get the
    // window point that the event carries.
    const QPoint inWindow = QPoint(r.left + 10, r.bottom) + pane->GetOrigin();
    ASSERT_TRUE(pane->GetAnnotationOverlays().TakePress(
        NMouseEvent(inWindow, 0, pane.get(), NMouseEvent::kLeft, false)));
    ASSERT_FALSE(cursors.entries.empty());
    EXPECT_EQ(cursors.entries.front(), 26);
}

TEST_F(OverlayWorld, OneUndoOfABatchOfMovesPutsTheAnnotationBack)
{
    Annotation* annotation = PointAt(10, 10);
    (void)annotation->SetLabel(NStr("Comment"), NStr("x"));
    OverlayAnnotation& overlay = Overlay(*pane, *annotation);
    TestCommandHost commands; // finds the open MS-Run of the undo records
    // Registers the run under its id so that undo records can find it; the last line of the test
    // removes the entry again.
    GetFileIDManager().SetObject(gel->GetId(), gel.Get());
    NUndoList::OpenBatch();
    overlay.ApplyMove(QRect(20, 20, 20, 20));
    overlay.ApplyMove(QRect(30, 25, 30, 25));
    ASSERT_EQ(annotation->GetRect(), QRect(30, 25, 30, 25));
    // Both moves share one batch, so a single undo goes from (30, 25) straight back to (10, 10),
    // skipping (20, 20), and the redo returns to (30, 25).
    gel->GetUndoList().UndoRedoBatch(true, -1);
    EXPECT_EQ(annotation->GetRect(), QRect(10, 10, 10, 10));
    gel->GetUndoList().UndoRedoBatch(false, -1);
    EXPECT_EQ(annotation->GetRect(), QRect(30, 25, 30, 25));
    // In batches of their own, one undo each.
    NUndoList::OpenBatch();
    overlay.ApplyMove(QRect(40, 40, 40, 40));
    NUndoList::OpenBatch();
    overlay.ApplyMove(QRect(50, 40, 50, 40));
    // Now the moves are undone singly: from (50, 40) to (40, 40), then to (30, 25), where the
    // first batch ended.
    gel->GetUndoList().UndoRedoBatch(true, -1);
    EXPECT_EQ(annotation->GetRect(), QRect(40, 40, 40, 40));
    gel->GetUndoList().UndoRedoBatch(true, -1);
    EXPECT_EQ(annotation->GetRect(), QRect(30, 25, 30, 25));
    GetFileIDManager().SetObject(gel->GetId(), nullptr);
}

// A drawing leaves the layer's hit test the bounds it measured; whatever changes afterwards is
// found where it is now, before the next drawing.
TEST_F(OverlayWorld, APressFindsWhatMovedSinceTheLastDrawing)
{
    Annotation* first = PointAt(10, 10);
    (void)first->SetLabel(NStr("Comment"), NStr("first"));
    Annotation* second = PointAt(30, 30);
    (void)second->SetLabel(NStr("Comment"), NStr("second"));
    OverlayAnnotationManager& layer = Layer(*pane);
    OverlayAnnotation& overlay = Overlay(*pane, *first);
    // Asks the layer without drawing. Each check after a change relies on that, since a drawing in
    // between would measure the bounds afresh and hide a stale one.
    const auto hit = [&](const QPoint& at) { return layer.FindDrawableAt(at, *pane, 1); };
    (void)DrawPane(*pane);
    EXPECT_EQ(hit(Anchor({10, 10})), &overlay);
    EXPECT_EQ(hit(Anchor({30, 30})), &Overlay(*pane, *second));

    // The label block dragged elsewhere.
    const QPoint oldBlock = overlay.GetLabelBlockOrigin() + QPoint(1, 1);
    overlay.SetTextOffset(60, 40);
    const QPoint newBlock = overlay.GetLabelBlockOrigin() + QPoint(1, 1);
    // A hit on the block gives the label itself, whereas a hit on the anchor gives the whole
    // annotation overlay.
    EXPECT_EQ(hit(newBlock), overlay.GetLabel(0));
    EXPECT_EQ(hit(oldBlock), nullptr);

    // The annotation moved in the model.
    (void)DrawPane(*pane);
    // Changes the annotation and not its overlay, so the layer has to notice a move it did not
    // make.
    first->SetPosition(QPoint(45, 12));
    EXPECT_EQ(hit(Anchor({45, 12})), &overlay);
    EXPECT_EQ(hit(Anchor({10, 10})), nullptr);

    // Hidden with its category, then shown again.
    (void)DrawPane(*pane);
    OverlayAnnotationCategory& comment = *layer.FindOverlayCategory(NStr("Comment"));
    // Hiding the category must hide its annotations from the hit test too, even though the last
    // drawing measured them as visible.
    comment.SetState(NVisualObject::kClearVisible);
    EXPECT_EQ(hit(Anchor({30, 30})), nullptr);
    (void)DrawPane(*pane);
    // The reverse case: the last drawing was made with the category hidden, and the annotation
    // must still be found as soon as it is shown.
    comment.SetState(NVisualObject::kSetVisible);
    EXPECT_EQ(hit(Anchor({30, 30})), &Overlay(*pane, *second));
}
} // namespace
