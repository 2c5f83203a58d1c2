/*
 * Checks what annotations look like and how they behave in panes: drawn pixels, label stacking,
 * visibility by category, selection, undo and dragging. A test adds an annotation to the shared
 * manager, takes its overlay in a pane, changes a state there, and then reads back pixels, block
 * sizes, notices or undo results. The rectangle, the labels and the peak link belong to the
 * annotation and are common to all panes, while visibility, selection and text offset belong to
 * one pane's overlay. A drag runs from a move kind through CopyToMoveTask and TrackMove to
 * EndMove. Tests with linked peaks install a PaneGelHost before adding the peaks, because the
 * annotation's overlay looks for the peak's overlay in the same pane.
 */
#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/AnnotationOverlayHost.h"
#include "annotation/CategoryLabel.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/NString.h"
#include "display/PaneGelHost.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "msrun/Isotope.h"
#include "msrun/SpotsManager.h"
#include "prefs/SharedCategoryData.h"
#include "sheets/SheetsCommandHost.h"
#include "view/GlobalColorTable.h"

#include "GelPaneWorld.h"
#include "OverlayWorld.h"
#include "PaneRaster.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
// The expected colours are entries of the global colour table, and the positions are counted from
// the annotation's anchor in view pixels. Changing the arm length, the default text offset or one
// of the colour entries therefore breaks this test.
TEST_F(OverlayWorld, PointAnnotationDrawsItsCrossLeaderAndLabelBox)
{
    Annotation* annotation = PointAt(10, 10);
    ASSERT_NE(annotation->SetLabel(NStr("Comment"), NStr("peak one")), nullptr);
    OverlayAnnotation& overlay = Overlay(*pane, *annotation);
    ASSERT_TRUE(overlay.IsVisible());
    // A block of zero width would mean that no label is drawn, and the outline checks further down
    // would then sample unrelated pixels.
    ASSERT_GT(overlay.GetBlockSize().x, 0);
    const Pixels shown = DrawAndReadBack(*pane, folder / "point.png");
    const QPoint p = Anchor({10, 10});
    // Arms 4 pixels long (lines leave out their end pixel), nothing 5 out.
    for (const QPoint d : {QPoint(4, 0), QPoint(-4, 0), QPoint(0, -4), QPoint(0, 4), QPoint(0, 0)})
        EXPECT_EQ(shown.at({p.x + d.x, p.y + d.y}), Rgb(10)) << d.x << "," << d.y;
    // The arms reach offset 4, so offset 5 is the first pixel that must keep another colour.
    // Together with the loop above this fixes the arm length from both sides.
    EXPECT_NE(shown.at({p.x + 5, p.y}), Rgb(10));
    EXPECT_NE(shown.at({p.x, p.y - 5}), Rgb(10));
    // The block hangs at the text offset (4, 8) with its outline in entry 14.
    const QPoint origin = overlay.GetLabelBlockOrigin();
    EXPECT_EQ(origin, QPoint(p.x + 4, p.y + 8));
    EXPECT_EQ(shown.at({origin.x, origin.y}), Rgb(14));
    const QPoint size = overlay.GetBlockSize();
    // The block covers origin to origin + size - 1, so a block 10 wide that starts at x = 24 has
    // its right border at x = 33.
    EXPECT_EQ(shown.at({origin.x + size.x - 1, origin.y + size.y - 1}), Rgb(14));
    // The leader line leaves the anchor towards the block.
    EXPECT_EQ(shown.at({p.x + 1, p.y + 2}), Rgb(10));
}

// Selection changes two sets of colours: the symbol goes from entry 10 to entry 4, and the label
// box gets entry 4 as its background.
TEST_F(OverlayWorld, SelectedAnnotationDrawsInTheSelectionColourAndTheSelectedLabelInItsColours)
{
    Annotation* annotation = PointAt(20, 20);
    AnnotationLabel* label = annotation->SetLabel(NStr("Comment"), NStr("x"));
    OverlayAnnotation& overlay = Overlay(*pane, *annotation);
    overlay.ChangeState(NVisualObject::kSetSelected);
    // Selecting the annotation's overlay passes the state down to its label, which is why the
    // label box is drawn selected too.
    EXPECT_TRUE(overlay.FindLabelOf(*label)->IsSelected());
    EXPECT_TRUE(pane->GetAnnotationOverlays().HasSelectedAnnotations());
    const Pixels shown = DrawAndReadBack(*pane, folder / "selected.png");
    const QPoint p = Anchor({20, 20});
    // Offset 3 lies on the right arm of the cross, which reaches offset 4.
    EXPECT_EQ(shown.at({p.x + 3, p.y}), Rgb(4));
    const QPoint origin = overlay.GetLabelBlockOrigin();
    // The sample is taken one pixel in from the corner, because the corner itself belongs to the
    // box outline.
    EXPECT_EQ(shown.at({origin.x + 1, origin.y + 1}), Rgb(4)); // the selected background
    // Unselecting through the pane must reach the annotation layer as well, not just the pane's
    // other objects.
    pane->UnselectAllObjects();
    EXPECT_FALSE(pane->GetAnnotationOverlays().HasSelectedAnnotations());
}

// The expected outline comes from the pane's own mapping of the image rectangle, so the test holds
// for whatever zoom and scroll position the pane has.
TEST_F(OverlayWorld, RectangleOutlineLiesOnTheMappedRectangle)
{
    Annotation* annotation = Annotation::CreateAt(*manager, QRect(5, 6, 15, 20), nullptr);
    (void)annotation->SetLabel(NStr("Comment"), NStr("area"));
    const Pixels shown = DrawAndReadBack(*pane, folder / "rect.png");
    const QRect r = pane->ModelToViewRect(annotation->GetRect());
    EXPECT_EQ(shown.at({r.left, r.top}), Rgb(10));
    // The right and bottom edges are sampled 5 pixels away from a corner, so that a hit proves a
    // line and not merely a corner point.
    EXPECT_EQ(shown.at({r.right, r.top + 5}), Rgb(10));
    EXPECT_EQ(shown.at({r.left + 5, r.bottom}), Rgb(10));
    // The block hangs from the top-left corner.
    EXPECT_EQ(Overlay(*pane, *annotation).GetLabelBlockOrigin(), QPoint(r.left + 4, r.top + 8));
}

// The stacking order comes from the manager's categories and not from the order in which the
// labels were set: the labels arrive as A, B, C but are drawn as C, A, B.
TEST_F(OverlayWorld, LabelsStackByTheCategoriesOrderAndShareBorders)
{
    // This order of creation is the expected order of the stack. It differs from both the alphabet
    // and the order of the SetLabel calls, so neither of those can pass by accident.
    for (const char* name : {"Cat C", "Cat A", "Cat B"})
        (void)manager->FindOrCreateCategory(NStr(name));
    Annotation* annotation = PointAt(8, 8);
    AnnotationLabel* a = annotation->SetLabel(NStr("Cat A"), NStr("alpha"));
    AnnotationLabel* b = annotation->SetLabel(NStr("Cat B"), NStr("beta"));
    AnnotationLabel* c = annotation->SetLabel(NStr("Cat C"), NStr("gamma"));
    OverlayAnnotation& overlay = Overlay(*pane, *annotation);
    const auto& drawn = overlay.GetDrawLabels();
    ASSERT_EQ(drawn.GetCount(), 3);
    EXPECT_EQ(drawn[0], overlay.FindLabelOf(*c));
    EXPECT_EQ(drawn[1], overlay.FindLabelOf(*a));
    EXPECT_EQ(drawn[2], overlay.FindLabelOf(*b));
    const int heights =
        a->GetValue().GetHeight() + b->GetValue().GetHeight() + c->GetValue().GetHeight();
    // Neighbouring boxes share one border row, so three boxes lose two rows. With heights of 10
    // each the block is 30 - 2 = 28 high.
    EXPECT_EQ(overlay.GetBlockSize().y, heights - 2);
    // The second box starts on the last row of the first. If the top box is 10 high, the next one
    // has offset 9.
    EXPECT_EQ(overlay.FindLabelOf(*a)->GetOffsets().y, c->GetValue().GetHeight() - 1);
}

// Follows one label through the two things that can show it: its category being visible, or the
// annotation being selected. Without either, the whole overlay disappears.
TEST_F(OverlayWorld, HidingAllItsCategoriesHidesAnAnnotationAndSelectingShowsEveryLabel)
{
    Annotation* annotation = PointAt(12, 12);
    (void)annotation->SetLabel(NStr("Comment"), NStr("one"));
    OverlayAnnotationManager& layer = Layer(*pane);
    OverlayAnnotation& overlay = Overlay(*pane, *annotation);
    OverlayAnnotationCategory* comment = layer.FindOverlayCategory(NStr("Comment"));
    ASSERT_NE(comment, nullptr);
    // The annotation has no label in another category, so hiding this one leaves it nothing to
    // show.
    comment->SetState(NVisualObject::kClearVisible);
    EXPECT_FALSE(overlay.IsVisible());
    // A hidden overlay gives up its block, so the size is zero and not the last one computed.
    EXPECT_EQ(overlay.GetBlockSize(), QPoint(0, 0));
    EXPECT_FALSE(pane->GetAnnotationOverlays().HasShownAnnotations());
    overlay.ChangeState(NVisualObject::kSetSelected);
    EXPECT_EQ(overlay.GetDrawLabels().GetCount(), 1); // shown selected despite its category
    EXPECT_TRUE(overlay.IsVisible());
    // Visibility gained by selection lasts just as long as the selection, because the category is
    // still hidden.
    overlay.ChangeState(NVisualObject::kClearSelected);
    EXPECT_FALSE(overlay.IsVisible());
    // Showing the category again has to rebuild the block as well, which the size check below
    // confirms.
    comment->SetState(NVisualObject::kSetVisible);
    EXPECT_TRUE(overlay.IsVisible());
    EXPECT_GT(overlay.GetBlockSize().y, 0);
}

// A pane picks up the hidden categories while it is being constructed, from the panes that its
// sheet lists at that moment.
TEST_F(OverlayWorld, NewPaneTakesTheHiddenCategoriesOfItsSheet)
{
    (void)PointAt(3, 3)->SetLabel(NStr("Comment"), NStr("x"));
    // The fake sheet takes its panes from this list, so the existing pane has to be entered before
    // the new one is made.
    sheetHost.sheetPanes = {pane.get()};
    Layer(*pane).FindOverlayCategory(NStr("Comment"))->SetState(NVisualObject::kClearVisible);
    panes.push_back(std::make_unique<GelPane>(*gel, FakeSheet()));
    EXPECT_FALSE(Layer(*panes.back()).FindOverlayCategory(NStr("Comment"))->IsVisible());
    // With no pane listed there is nothing to take over, and the category starts out visible even
    // though the first pane still hides it.
    sheetHost.sheetPanes.clear();
    panes.push_back(std::make_unique<GelPane>(*gel, FakeSheet()));
    EXPECT_TRUE(Layer(*panes.back()).FindOverlayCategory(NStr("Comment"))->IsVisible());
}

// Two panes show the same two annotations, each with overlays and a selection of its own. The
// queries have to combine these states without mixing up the panes.
TEST_F(OverlayWorld, SelectionQueriesOverPanes)
{
    Annotation* first = PointAt(3, 3);
    (void)first->SetLabel(NStr("Comment"), NStr("x"));
    Annotation* second = PointAt(30, 30);
    (void)second->SetLabel(NStr("Comment"), NStr("y"));
    panes.push_back(std::make_unique<GelPane>(*gel, nullptr));
    NDynamicArray<GelPane*> both;
    (void)both.Add(pane.get());
    (void)both.Add(panes.back().get());
    GelPane* only = nullptr;
    // The query answers true for exactly one pane with a selection: none gives false here, and two
    // give false further down.
    EXPECT_FALSE(FindOnlyPaneWithSelectedAnnotations(both, only));
    EXPECT_TRUE(pane->GetAnnotationOverlays().SelectAnnotation(second->GetId()));
    EXPECT_TRUE(FindOnlyPaneWithSelectedAnnotations(both, only));
    EXPECT_EQ(only, pane.get());
    // The other annotation is selected in the other pane, so both panes now have a selection and
    // no single pane can be named.
    Overlay(*panes.back(), *first).ChangeState(NVisualObject::kSetSelected);
    EXPECT_FALSE(FindOnlyPaneWithSelectedAnnotations(both, only));
    NDynamicArray<Annotation*> selected;
    GetSelectedAnnotationsOfPanes(both, selected);
    // One annotation is selected in each pane and they are different ones, so the combined list
    // holds two.
    EXPECT_EQ(selected.GetCount(), 2);
    NDynamicArray<std::int32_t> ids;
    // This query looks at its own pane alone, so the annotation selected in the other pane is not
    // in the result.
    pane->GetAnnotationOverlays().GetSelectedAnnotationIds(ids);
    ASSERT_EQ(ids.GetCount(), 1);
    EXPECT_EQ(ids[0], second->GetId());
    // Deleting annotations takes their overlays out of every pane.
    delete first;
    EXPECT_EQ(Layer(*pane).GetContainer()->GetCount(), 1);
    EXPECT_EQ(Layer(*panes.back()).GetContainer()->GetCount(), 1);
    // The deleted annotation was the one selected in this pane. The selection must go with its
    // overlay and not leave a stale count.
    EXPECT_FALSE(panes.back()->GetAnnotationOverlays().HasSelectedAnnotations());
}

// Unselecting marks parts of the pane for redrawing. A few overlays mark their own areas, while a
// large number marks the whole pane at once; the two cases lie on either side of that switch.
TEST_F(OverlayWorld, UnselectingAFewAnnotationsRedrawsTheirAreasAndManyTheWholePane)
{
    std::vector<Annotation*> annotations;
    for (int i = 0; i < 300; ++i)
    {
        // The points fill a grid of 20 columns and 15 rows: i = 0 lies at (2, 2) and i = 299 at
        // (21, 16).
        annotations.push_back(PointAt(2 + i % 20, 2 + i / 20));
        (void)annotations.back()->SetLabel(NStr("Comment"), NStr("x"));
    }
    const QRect whole = pane->GetLocalBounds();
    struct Case
    {
        const char* what;
        int selected;
        bool wholePane;
    };
    const Case cases[] = {{"one", 1, false}, {"all", 300, true}};
    for (const Case& c : cases)
    {
        for (int i = 0; i < c.selected; ++i)
            Overlay(*pane, *annotations[std::size_t(i)]).ChangeState(NVisualObject::kSetSelected);
        (void)DrawPane(*pane);
        // The drawing must have used up the pending area. Otherwise the rectangle read after
        // UnselectAll would still contain what the selecting had marked.
        ASSERT_TRUE(pane->GetPendingImageRect().IsEmpty()) << c.what;
        Layer(*pane).UnselectAll();
        EXPECT_FALSE(Layer(*pane).HasSelectedAnnotations()) << c.what;
        const QRect pending = pane->GetPendingImageRect();
        EXPECT_FALSE(pending.IsEmpty()) << c.what;
        EXPECT_EQ(pending == whole, c.wholePane) << c.what;
        if (!c.wholePane)
        {
            // Image point (2, 2) is the place of annotation 0, the one selected in this case, so
            // its area has to be part of the redraw.
            EXPECT_TRUE(pending.Contains(Anchor({2, 2}))) << c.what;
        }
    }
}

/// Counts the selection notices the panes send to their sheet.
class NoticeCounter : public TestSheetHost
{
public:
    // The pane is ignored, so notices from several panes add up in one number.
    void OnPaneSelectionChanged(GelPane&) override { ++notices; }
    int notices = 0;
};

// A linked annotation has a small square in place of the cross, and its selection runs both ways:
// annotation to peak, and peak to annotation when the annotation is shown again.
TEST_F(OverlayWorld, LinkedPointShowsASquareAndFollowsItsPeak)
{
    PaneGelHost peakLayers; // keeps the panes' peak layers in step with the run
    // Install hands back the host it replaces. That one is put back at the end of the test,
    // because peakLayers is a local object and ends with it.
    GelHost* previousHost = GelHost::Install(&peakLayers);
    auto* peak = new Isotope();
    peak->SetPositionAndBox(QPoint(16, 16), QRect(14, 15, 18, 17));
    NDynamicArray<BaseSpot*> peaks;
    (void)peaks.Add(peak);
    gel->GetSpotsManager()->AddSpots(peaks, false);
    Annotation* annotation = Annotation::CreateAt(*manager, QRect(16, 16, 16, 16), peak);
    (void)annotation->SetLabel(NStr("Comment"), NStr("linked"));
    const Pixels shown = DrawAndReadBack(*pane, folder / "linked.png");
    const QPoint p = Anchor({16, 16});
    // The square reaches 2 pixels from the anchor on each side, so two opposite corners and a
    // further point on the left side are enough to place it.
    EXPECT_EQ(shown.at({p.x - 2, p.y - 2}), Rgb(10));
    EXPECT_EQ(shown.at({p.x + 2, p.y + 2}), Rgb(10));
    EXPECT_EQ(shown.at({p.x - 2, p.y + 1}), Rgb(10));
    EXPECT_NE(shown.at({p.x - 4, p.y}), Rgb(10)); // no cross arm

    OverlayAnnotation& overlay = Overlay(*pane, *annotation);
    BaseSpotOverlay* peakOverlay = overlay.GetLinkedPeakOverlay();
    // The overlay exists because the peak layer host was installed before the peak was added to
    // the run.
    ASSERT_NE(peakOverlay, nullptr);
    overlay.ChangeState(NVisualObject::kSetSelected);
    // Nothing here touches the peak's overlay directly; it follows the annotation in the same
    // pane.
    EXPECT_TRUE(peakOverlay->IsSelected());
    EXPECT_TRUE(pane->GetAnnotationOverlays().IsPeakShownSelected(peak->GetId()));
    overlay.ChangeState(NVisualObject::kClearSelected);
    EXPECT_FALSE(peakOverlay->IsSelected());
    // Shown while its peak is selected: selected too.
    overlay.ChangeState(NVisualObject::kClearVisible);
    // The peak is selected while the annotation is hidden, so the annotation can take over the
    // state no earlier than when it is shown.
    peakOverlay->ChangeState(NVisualObject::kSetSelected);
    overlay.ChangeState(NVisualObject::kSetVisible);
    EXPECT_TRUE(overlay.IsSelected());
    (void)GelHost::Install(previousHost);
}

// Two annotations share one peak, so clearing one of them must not clear the peak while the other
// is still selected. A third annotation on another peak shows that the check is made per peak.
TEST_F(OverlayWorld, APeakStaysSelectedWhileOneOfItsAnnotationsIs)
{
    PaneGelHost peakLayers;
    GelHost* previousHost = GelHost::Install(&peakLayers);
    auto* peak = new Isotope();
    peak->SetPositionAndBox(QPoint(16, 16), QRect(14, 15, 18, 17));
    auto* other = new Isotope();
    other->SetPositionAndBox(QPoint(40, 30), QRect(39, 29, 41, 31));
    NDynamicArray<BaseSpot*> peaks;
    (void)peaks.Add(peak);
    (void)peaks.Add(other);
    gel->GetSpotsManager()->AddSpots(peaks, false);
    Annotation* first = Annotation::CreateAt(*manager, QRect(16, 16, 16, 16), peak);
    Annotation* second = Annotation::CreateAt(*manager, QRect(16, 16, 16, 16), peak);
    Annotation* elsewhere = Annotation::CreateAt(*manager, QRect(40, 30, 40, 30), other);
    for (Annotation* annotation : {first, second, elsewhere})
        (void)annotation->SetLabel(NStr("Comment"), NStr("linked"));
    PaneAnnotationLayer& layer = pane->GetAnnotationOverlays();
    BaseSpotOverlay* peakOverlay = Overlay(*pane, *first).GetLinkedPeakOverlay();
    ASSERT_NE(peakOverlay, nullptr);

    Overlay(*pane, *first).ChangeState(NVisualObject::kSetSelected);
    Overlay(*pane, *second).ChangeState(NVisualObject::kSetSelected);
    Overlay(*pane, *elsewhere).ChangeState(NVisualObject::kSetSelected);
    // At this point the second annotation still holds the peak; a plain copy of the last change
    // would wrongly unselect it.
    Overlay(*pane, *first).ChangeState(NVisualObject::kClearSelected);
    EXPECT_TRUE(peakOverlay->IsSelected()) << "the second annotation is still selected";
    EXPECT_TRUE(layer.IsPeakShownSelected(peak->GetId()));
    // This was the last selected annotation of the peak, so the peak goes back as well.
    Overlay(*pane, *second).ChangeState(NVisualObject::kClearSelected);
    EXPECT_FALSE(peakOverlay->IsSelected());
    EXPECT_FALSE(layer.IsPeakShownSelected(peak->GetId()));
    // The selection of the other peak has to survive the clearing of both annotations on the first
    // one.
    EXPECT_TRUE(layer.IsPeakShownSelected(other->GetId()));
    EXPECT_FALSE(layer.IsPeakShownSelected(other->GetId() + 1000)) << "no such peak";
    (void)GelHost::Install(previousHost);
}

// A landmark adds a horizontal line through its anchor across the pane. The test walks along that
// row and accepts just the two colours of the pattern, entry 10 for the dots and entry 44 for the
// gaps.
TEST_F(OverlayWorld, LandmarkLineCrossesThePaneInDotsAndGapColour)
{
    Annotation* landmark = PointAt(10, 20);
    ASSERT_NE(landmark->SetLabel(NStr("Landmark"), NStr("1")), nullptr);
    ASSERT_TRUE(landmark->IsLandmark());
    const Pixels shown = DrawAndReadBack(*pane, folder / "landmark.png");
    const QPoint p = Anchor({10, 20});
    int dots = 0;
    int gaps = 0;
    for (int x = 0; x < 127; ++x)
    {
        // The cross lies on the same row and would be counted as dots. With the anchor at x = 20,
        // columns 15 to 25 are left out.
        if (x >= p.x - 5 && x <= p.x + 5)
            continue; // the cross
        const std::uint32_t c = shown.at({x, p.y});
        dots += c == Rgb(10) ? 1 : 0;
        gaps += c == Rgb(44) ? 1 : 0;
        // After the skip above, the one column that this leaves unchecked is p.x - 6, directly
        // beside the skipped stretch. With the anchor at x = 20 that is column 14, which still
        // enters the counts.
        if (x + 1 < p.x - 5 || x > p.x + 5)
        {
            EXPECT_TRUE(c == Rgb(10) || c == Rgb(44)) << x;
        }
    }
    // The lower bounds make sure that both colours really alternate along the row, since a solid
    // line in either colour would satisfy the check inside the loop.
    EXPECT_GT(dots, 20);
    EXPECT_GT(gaps, 20);
}

// Both annotations lie to the right of the visible part. The plain point has no anchor then, while
// the landmark is anchored on the edge so that its label stays readable.
TEST_F(OverlayWorld, OutsideTheViewAPointDrawsNothingWhileALandmarkHangsFromTheEdge)
{
    // At zoom 4 a view of 128 x 96 pixels covers 32 x 24 image points, so x = 50 is outside while
    // the rows 10 and 12 are inside.
    ClipView wide{QPoint(128, 96)};
    std::unique_ptr<GelPane> zoomed =
        ShowPane(*gel, wide, pump, ZoomScale{4.0f, 4.0f}, QPoint(0, 0));
    Annotation* point = PointAt(50, 10);
    (void)point->SetLabel(NStr("Comment"), NStr("far"));
    Annotation* landmark = PointAt(50, 12);
    (void)landmark->SetLabel(NStr("Landmark"), NStr("2"));
    const Pixels shown = DrawAndReadBack(*zoomed, folder / "outside.png");
    OverlayAnnotation& far = Overlay(*zoomed, *point);
    QPoint p;
    far.ComputeAnchor(point->GetRect(), p, nullptr);
    // kNone in both coordinates is how ComputeAnchor reports that there is no place to draw.
    EXPECT_EQ(p, QPoint(OverlayAnnotation::kNone, OverlayAnnotation::kNone));
    const QRect mapped = zoomed->ModelToViewRect(point->GetRect());
    // The point's row is inside the view, so a line or a cross arm drawn by mistake would show up
    // in this scan.
    for (int x = 0; x < 128; ++x)
        EXPECT_NE(shown.at({x, mapped.bottom}), Rgb(10)) << x;
    // The landmark anchors on the right edge; its block is moved back inside the pane.
    OverlayAnnotation& line = Overlay(*zoomed, *landmark);
    line.ComputeAnchor(landmark->GetRect(), p, nullptr);
    EXPECT_EQ(p.x, zoomed->GetLocalBounds().right);
    const QPoint origin = line.GetLabelBlockOrigin();
    // A block hanging from an anchor on the right edge would stick out of the pane. It is pushed
    // left until its last column is the last column of the pane.
    EXPECT_EQ(origin.x + line.GetBlockSize().x - 1, zoomed->GetLocalBounds().right);
    EXPECT_EQ(shown.at({origin.x, origin.y}), Rgb(14));
}

// This category keeps its label boxes hidden even while it is visible. Showing it brings back the
// annotation's symbol alone, and the box appears just while the annotation is selected.
TEST_F(OverlayWorld, ShowAllOnACategoryThatHidesLabelsShowsTheSymbolWithoutBoxes)
{
    Annotation* annotation = PointAt(9, 9);
    AnnotationLabel* result = annotation->SetLabel(NStr("MS/MS"), NStr("12"));
    ASSERT_NE(result, nullptr);
    OverlayAnnotationManager& layer = Layer(*pane);
    OverlayAnnotationCategory* msms = layer.FindOverlayCategory(NStr("MS/MS"));
    ASSERT_NE(msms, nullptr);
    ASSERT_TRUE(msms->HidesLabels());
    OverlayAnnotation& overlay = Overlay(*pane, *annotation);
    msms->SetState(NVisualObject::kSetVisible);
    EXPECT_TRUE(overlay.IsVisible());
    // State 0 means the label is neither visible nor selected, although the annotation it belongs
    // to is visible.
    EXPECT_EQ(overlay.FindLabelOf(*result)->GetState(), 0);
    EXPECT_EQ(overlay.GetBlockSize(), QPoint(0, 0));
    overlay.ChangeState(NVisualObject::kSetSelected);
    EXPECT_GT(overlay.GetBlockSize().y, 0);
    overlay.ChangeState(NVisualObject::kClearSelected);
    // Unselecting must return to the symbol without a box, not to the usual state of a visible
    // category with its labels shown.
    EXPECT_EQ(overlay.GetBlockSize(), QPoint(0, 0));
    // Hiding the category takes away the symbol too, as no other label keeps the annotation
    // visible.
    msms->SetState(NVisualObject::kClearVisible);
    EXPECT_FALSE(overlay.IsVisible());
}

// The notice depends on the pane having a sheet: a pane made with the fake sheet reports its
// selection changes, and the fixture's own pane reports none.
TEST_F(OverlayWorld, SelectionChangesOfASheetsPaneAreToldToItsSheet)
{
    // The counter needs no registration call; it receives the notices from its construction on, so
    // it has to exist before the first selection change.
    NoticeCounter counter;
    Annotation* annotation = PointAt(5, 5);
    (void)annotation->SetLabel(NStr("Comment"), NStr("x"));
    panes.push_back(std::make_unique<GelPane>(*gel, FakeSheet()));
    OverlayAnnotation& overlay = Overlay(*panes.back(), *annotation);
    overlay.ChangeState(NVisualObject::kSetSelected);
    overlay.ChangeState(NVisualObject::kClearSelected);
    // Selecting and unselecting count as one notice each, although the overlay and its label both
    // change state.
    EXPECT_EQ(counter.notices, 2);
    Overlay(*pane, *annotation).ChangeState(NVisualObject::kSetSelected); // no sheet
    EXPECT_EQ(counter.notices, 2);
}

// The command host answers for a list of panes: counts are by annotation and not by overlay, and
// the presence of annotations means shown ones.
TEST_F(OverlayWorld, CommandContextAndStatusBarCountTheSelectedAnnotations)
{
    Annotation* annotation = PointAt(5, 5);
    (void)annotation->SetLabel(NStr("Comment"), NStr("x"));
    Annotation* other = PointAt(25, 25);
    (void)other->SetLabel(NStr("Comment"), NStr("y"));
    panes.push_back(std::make_unique<GelPane>(*gel, nullptr));
    NDynamicArray<GelPane*> both;
    (void)both.Add(pane.get());
    (void)both.Add(panes.back().get());
    // The base class leaves the application mode to its host. The annotation queries tested here
    // are inherited and used as they are.
    struct Host : SheetsCommandHost
    {
        int GetApplicationMode() override { return 0; }
    } host;
    EXPECT_TRUE(host.AnyPaneHasAnnotations(both));
    EXPECT_EQ(host.CountSelectedAnnotations(both), 0);
    EXPECT_FALSE(host.AnyPaneHasSelectedAnnotations(both));
    Overlay(*pane, *annotation).ChangeState(NVisualObject::kSetSelected);
    Overlay(*panes.back(), *annotation).ChangeState(NVisualObject::kSetSelected);
    Overlay(*panes.back(), *other).ChangeState(NVisualObject::kSetSelected);
    // Three overlays are selected, two of them for the same annotation in different panes, which
    // makes two annotations.
    EXPECT_EQ(host.CountSelectedAnnotations(both), 2); // each annotation once
    EXPECT_TRUE(host.AnyPaneHasSelectedAnnotations(both));
    pane->UnselectAllObjects();
    panes.back()->UnselectAllObjects();
    EXPECT_EQ(host.CountSelectedAnnotations(both), 0);
    EXPECT_FALSE(host.AnyPaneHasSelectedAnnotations(both));
    SetAnnotationLayersState(both, NVisualObject::kClearVisible);
    // The annotations still exist in the manager. The answer is false because both layers are
    // hidden, so commands see nothing to act on.
    EXPECT_FALSE(host.AnyPaneHasAnnotations(both));
    EXPECT_TRUE(pane->GetAnnotationOverlays().AreAnnotationsHidden());
}
} // namespace

#include "annotation/AnnotationsVisibilityUndo.h"
#include "base/NStringArray.h"
#include "command/NUndoList.h"

namespace
{
// One Apply does both undo and redo by exchanging the recorded state with the current one. Records
// of annotations that have since been deleted must not get in its way.
TEST_F(OverlayWorld, LabelBlockMoveUndoesAndRedoesWithThePaneUnselected)
{
    Annotation* annotation = PointAt(6, 6);
    (void)annotation->SetLabel(NStr("Comment"), NStr("x"));
    Annotation* gone = PointAt(7, 30);
    (void)gone->SetLabel(NStr("Comment"), NStr("y"));
    OverlayAnnotation& overlay = Overlay(*pane, *annotation);
    overlay.ChangeState(NVisualObject::kSetSelected);
    AnnotationsVisibilityUndoCreator creator(nullptr, *pane);
    // Recording has to come before the offset changes, because the record holds the state to which
    // the undo returns.
    creator.Record(overlay);
    creator.Record(Overlay(*pane, *gone));
    overlay.SetTextOffset(30, -12);
    ASSERT_NE(creator.GetUndo(), nullptr);
    EXPECT_EQ(creator.GetUndo()->GetObjectCount(), 2);
    delete gone; // its record is dropped at the next apply
    NUndo& undo = *creator.GetUndo();
    // The first Apply brings back the offset (4, 8) and keeps (30, -12) for the next one.
    undo.Apply();
    EXPECT_EQ(overlay.GetTextOffset(), QPoint(4, 8));
    // The overlay was selected when it was recorded, yet applying the undo leaves the pane without
    // a selection.
    EXPECT_FALSE(pane->GetAnnotationOverlays().HasSelectedAnnotations());
    undo.Apply(); // redo
    EXPECT_EQ(overlay.GetTextOffset(), QPoint(30, -12));
    EXPECT_FALSE(overlay.IsSelected());
}

// Restoring compares the recorded flag of a category with that of a single pane, the last one in
// the sheet's list. If they agree the category is left alone in all panes; if they differ it is
// set in all of them.
TEST_F(OverlayWorld, CategoryUndoComparesTheFirstPaneFoundOnly)
{
    (void)PointAt(4, 4)->SetLabel(NStr("Comment"), NStr("x"));
    (void)manager->FindOrCreateCategory(NStr("Other"));
    (void)PointAt(5, 5)->SetLabel(NStr("Other"), NStr("y"));
    panes.push_back(std::make_unique<GelPane>(*gel, FakeSheet()));
    GelPane& last = *panes.back();
    // The order matters: the pane placed last is the one whose flags decide.
    sheetHost.sheetPanes = {pane.get(), &last};
    // Hide All, recorded first.
    CategoryUndo hideAll(nullptr);
    hideAll.GetSnapShot().TakeAll(*FakeSheet());
    // TakeAll records each category the manager has, including those without a label on the
    // sheet's annotations.
    EXPECT_EQ(hideAll.GetSnapShot().GetRecords().size(), std::size_t(manager->GetCategoryCount()));
    NDynamicArray<GelPane*> both;
    (void)both.Add(pane.get());
    (void)both.Add(&last);
    // Both panes now differ from the snapshot, so the restore has to act on each of them.
    SetAllCategoriesStateOfPanes(both, NVisualObject::kClearVisible);
    EXPECT_FALSE(Layer(*pane).FindOverlayCategory(NStr("Comment"))->IsVisible());
    hideAll.GetSnapShot().Restore(*FakeSheet());
    for (GelPane* shown : {pane.get(), &last})
        EXPECT_TRUE(Layer(*shown).FindOverlayCategory(NStr("Comment"))->IsVisible());

    // Only the named categories are recorded; the last pane's flag decides.
    NStringArray names;
    (void)names.Add(NStr("Other"));
    CategoryUndo named(nullptr);
    named.GetSnapShot().TakeNamed(*FakeSheet(), names);
    ASSERT_EQ(named.GetSnapShot().GetRecords().size(), 1u);
    // Just the first pane changes here. The last one still shows the category, as recorded, so the
    // following restore finds no difference.
    Layer(*pane).FindOverlayCategory(NStr("Other"))->SetState(NVisualObject::kClearVisible);
    Layer(*pane).FindOverlayCategory(NStr("Comment"))->SetState(NVisualObject::kClearVisible);
    named.GetSnapShot().Restore(*FakeSheet());
    EXPECT_FALSE(Layer(*pane).FindOverlayCategory(NStr("Other"))->IsVisible()); // last agreed
    // "Comment" was not among the recorded names, so a restore never touches it, whatever the
    // panes show.
    EXPECT_FALSE(Layer(*pane).FindOverlayCategory(NStr("Comment"))->IsVisible());
    // Now the last pane differs from the record too, and the same snapshot brings the category
    // back in both panes.
    Layer(last).FindOverlayCategory(NStr("Other"))->SetState(NVisualObject::kClearVisible);
    named.GetSnapShot().Restore(*FakeSheet());
    EXPECT_TRUE(Layer(*pane).FindOverlayCategory(NStr("Other"))->IsVisible());
    EXPECT_TRUE(Layer(last).FindOverlayCategory(NStr("Other"))->IsVisible());
}
} // namespace

namespace
{
// Deleting several selected annotations in one call must leave the overlay containers, their order
// and their selection counts consistent in both panes.
TEST_F(OverlayWorld, DeletingSelectedAnnotationsTogetherTakesTheirOverlaysOutOfEveryPane)
{
    panes.push_back(std::make_unique<GelPane>(*gel, nullptr));
    std::vector<Annotation*> doomed;
    Annotation* kept = PointAt(1, 1);
    (void)kept->SetLabel(NStr("Comment"), NStr("kept"));
    for (int i = 0; i < 6; ++i)
    {
        Annotation* annotation = PointAt(2 + i, 3 + i);
        (void)annotation->SetLabel(NStr("Comment"), NStr("gone"));
        // i = 0, 2 and 4 are chosen, which mixes removed and remaining overlays, so that closing
        // the gaps in the container is put to the test.
        if (i % 2 == 0)
            doomed.push_back(annotation);
    }
    for (GelPane* shown : {pane.get(), panes.back().get()})
        for (Annotation* annotation : doomed)
            Overlay(*shown, *annotation).ChangeState(NVisualObject::kSetSelected);
    (void)DrawPane(*pane);
    manager->GetContainer().DeleteAnnotations(doomed);
    for (GelPane* shown : {pane.get(), panes.back().get()})
    {
        OverlayAnnotationContainer& container = *Layer(*shown).GetContainer();
        // Seven annotations were made and three deleted, which leaves four overlays in each pane.
        ASSERT_EQ(container.GetCount(), 4);
        // The first annotation made keeps the first place, so the removal does not reorder what
        // comes before the gaps.
        EXPECT_EQ(&container.GetOverlay(0)->GetAnnotation(), kept);
        // Three overlays were selected in this pane and are gone; the count has to drop with them.
        EXPECT_EQ(container.GetSelectedCount(), 0);
        EXPECT_FALSE(shown->GetAnnotationOverlays().HasSelectedAnnotations());
    }
    (void)DrawPane(*pane);
}
} // namespace

#include "MessageRecorder.h"

namespace
{
// Decides what a press at a given point would move. An edge is hit up to 4 pixels away, two edges
// near a corner are combined as flags, and -1 means that the press starts no move.
TEST_F(OverlayWorld, PressKindsFollowTheBlockTheAnchorAndTheEdges)
{
    Annotation* area = Annotation::CreateAt(*manager, QRect(10, 10, 30, 30), nullptr);
    (void)area->SetLabel(NStr("Comment"), NStr("frame"));
    OverlayAnnotation& overlay = Overlay(*pane, *area);
    const QRect r = pane->ModelToViewRect(area->GetRect());
    const QPoint origin = overlay.GetLabelBlockOrigin();
    struct Case
    {
        QPoint point;
        int kind;
    };
    // The points with right + 4 and right + 5 mark the two sides of the tolerance: the first still
    // takes the right edge, the second misses it.
    const Case cases[] = {
        {origin + QPoint(1, 1), AnnotationMove::kLabels},
        {QPoint(r.left + 2, r.top - 3), AnnotationMove::kAnchor}, // the anchor is the top left
        {QPoint(r.right + 4, r.top + 20), AnnotationMove::kRight},
        {QPoint(r.right - 3, r.bottom + 2), AnnotationMove::kRight | AnnotationMove::kBottom},
        {QPoint(r.left + 20, r.bottom - 3), AnnotationMove::kBottom},
        {QPoint(r.left - 4, r.bottom), AnnotationMove::kLeft | AnnotationMove::kBottom},
        {QPoint(r.left + 20, r.top + 20), -1}, // inside, away from the outline
        {QPoint(r.right + 5, r.top + 20), -1},
    };
    for (const Case& test : cases)
        EXPECT_EQ(overlay.ChooseMoveKind(test.point), test.kind)
            << test.point.x << "," << test.point.y;
}

// TrackMove works out the result from the distance to the press point and writes it to the move
// record alone. Rectangles change in image pixels, the label block in view pixels.
TEST_F(OverlayWorld, DragsMoveCornersOrTheWholeRectangleByTheImageOffset)
{
    Annotation* area = Annotation::CreateAt(*manager, QRect(10, 10, 30, 30), nullptr);
    (void)area->SetLabel(NStr("Comment"), NStr("frame"));
    OverlayAnnotation& overlay = Overlay(*pane, *area);
    AnnotationMove move;
    move.kind = AnnotationMove::kAnchor;
    overlay.CopyToMoveTask(move, QPoint(20, 20));
    overlay.TrackMove(move, QPoint(30, 26)); // zoom 2: (5, 3) image pixels
    EXPECT_EQ(move.rect, QRect(15, 13, 35, 33));
    move.kind = AnnotationMove::kTop | AnnotationMove::kRight;
    // Copying starts again from the annotation's own rectangle (10, 10, 30, 30), so the result of
    // the previous track is not carried over.
    overlay.CopyToMoveTask(move, QPoint(61, 20));
    overlay.TrackMove(move, QPoint(21, 60)); // past the opposite corners
    // The mouse went by (-40, 40), which is (-20, 20) in the image: the right edge goes from 30 to
    // 10 and the top from 10 to 30. Nothing is left but the bottom left corner.
    EXPECT_EQ(move.rect, QRect(10, 30, 10, 30));
    move.kind = AnnotationMove::kLabels;
    overlay.CopyToMoveTask(move, QPoint(40, 40));
    overlay.TrackMove(move, QPoint(47, 35));
    // The offset takes the mouse distance without dividing it by the zoom, since the block has a
    // fixed size on the screen: (4, 8) plus (7, -5) gives (11, 3).
    EXPECT_EQ(move.textOffset, QPoint(4 + 7, 8 - 5));
    EXPECT_EQ(move.rect, area->GetRect());
}

// The text offset belongs to one pane, so its undo step is found on that pane's undo list and the
// other pane keeps its own offset.
TEST_F(OverlayWorld, LabelBlockMoveChangesOnePaneAndUndoesThere)
{
    Annotation* annotation = PointAt(8, 8);
    (void)annotation->SetLabel(NStr("Comment"), NStr("x"));
    panes.push_back(std::make_unique<GelPane>(*gel, nullptr));
    OverlayAnnotation& overlay = Overlay(*pane, *annotation);
    overlay.ChangeState(NVisualObject::kSetSelected);
    AnnotationMove move;
    move.kind = AnnotationMove::kLabels;
    overlay.CopyToMoveTask(move, QPoint(30, 30));
    overlay.TrackMove(move, QPoint(50, 40));
    overlay.EndMove(move);
    // The mouse went by (20, 10), added to the default offset of (4, 8).
    EXPECT_EQ(overlay.GetTextOffset(), QPoint(24, 18));
    EXPECT_EQ(Overlay(*panes.back(), *annotation).GetTextOffset(), QPoint(4, 8));
    ASSERT_NE(pane->GetUndoList().GetLast(), nullptr);
    pane->GetUndoList().GetLast()->Apply();
    EXPECT_EQ(overlay.GetTextOffset(), QPoint(4, 8));
    EXPECT_FALSE(pane->GetAnnotationOverlays().HasSelectedAnnotations());
}

// Moving a linked annotation can raise two questions: whether to drop the link when it leaves its
// peak's box, and whether to link it when it lands in another one. The recorder supplies the
// answers, each block starting with an empty list.
TEST_F(OverlayWorld, MovesAskAboutPeakLinks)
{
    PaneGelHost peakLayers;
    GelHost* previousHost = GelHost::Install(&peakLayers);
    auto addPeak = [&](const QPoint& at)
    {
        auto* peak = new Isotope();
        // The box reaches 2 pixels to each side, so the peak at 10 covers 8 to 12 and the one at
        // 30 covers 28 to 32. The moves below are chosen by these ranges.
        peak->SetPositionAndBox(at, QRect(at.x - 2, at.y - 2, at.x + 2, at.y + 2));
        NDynamicArray<BaseSpot*> peaks;
        (void)peaks.Add(peak);
        gel->GetSpotsManager()->AddSpots(peaks, false);
        return peak;
    };
    BaseSpot* first = addPeak(QPoint(10, 10));
    BaseSpot* second = addPeak(QPoint(30, 30));
    Annotation* annotation = Annotation::CreateAt(*manager, QRect(10, 10, 10, 10), first);
    (void)annotation->SetLabel(NStr("Comment"), NStr("x"));
    OverlayAnnotation& overlay = Overlay(*pane, *annotation);
    {
        MessageRecorder questions;
        overlay.ApplyMove(QRect(11, 11, 11, 11)); // within its own peak: nothing asked
        EXPECT_TRUE(questions.Messages().empty());
        EXPECT_EQ(annotation->GetLinkedPeak(), first);
    }
    {
        MessageRecorder questions; // Yes, Yes
        // The point (31, 30) is outside the first box and inside the second, so both questions
        // come up. Without prepared answers the recorder takes the first button.
        overlay.ApplyMove(QRect(31, 30, 31, 30));
        ASSERT_EQ(questions.Messages().size(), 2u);
        EXPECT_EQ(questions.Messages()[0].title, "Move Annotation");
        EXPECT_EQ(questions.Messages()[0].text, "Do you want to remove the link with the peak " +
                                                    std::to_string(first->GetId()) + "?");
        EXPECT_EQ(questions.Messages()[0].detail, "Annotation is linked with a peak.");
        EXPECT_EQ(questions.Messages()[1].text,
                  "Do you want to link the annotation with the peak?");
        EXPECT_EQ(questions.Messages()[1].detail,
                  "The annotation is now inside the peak " + std::to_string(second->GetId()) + ".");
        EXPECT_EQ(annotation->GetLinkedPeak(), second);
        EXPECT_TRUE(overlay.IsSelected());
    }
    const QRect linkedRect = annotation->GetRect();
    {
        MessageRecorder questions; // Yes, then No: moved and unlinked
        questions.Answer(MessageRecorder::kFirstButton);
        questions.Answer(MessageRecorder::kFirstButton + 1);
        // The point (9, 9) leaves the second peak and lands in the box of the first. The old link
        // is dropped, and the refused offer leaves the annotation with no peak at all.
        overlay.ApplyMove(QRect(9, 9, 9, 9));
        EXPECT_EQ(questions.Messages().size(), 2u);
        EXPECT_EQ(annotation->GetLinkedPeak(), nullptr);
        EXPECT_EQ(annotation->GetRect(), QRect(9, 9, 9, 9));
    }
    // The moves were recorded on the MS-Run's undo list.
    EXPECT_GT(gel->GetUndoList().GetUndoStack().GetCount(), 0);
    // The link was refused, but the move itself still took place.
    EXPECT_NE(annotation->GetRect(), linkedRect);
    (void)GelHost::Install(previousHost);
}

// One label whose category lacks the attribute is enough to fix the annotation in place. The name
// of that category is handed back for the message.
TEST_F(OverlayWorld, ACategoryWithoutTheMoveAttributeForbidsMovingTheAnnotation)
{
    Annotation* annotation = PointAt(8, 8);
    (void)annotation->SetLabel(NStr("Comment"), NStr("x"));
    NString name;
    EXPECT_FALSE(Overlay(*pane, *annotation).FindForbiddingCategory(name));
    CategoryData& fixed = *SharedCategoryData::Find(NStr("Comment"));
    // Clears bit 7 alone and leaves the category's other attributes as they were.
    fixed.SetAttributes(fixed.GetAttributes() & ~(1u << 7));
    EXPECT_TRUE(Overlay(*pane, *annotation).FindForbiddingCategory(name));
    // The string is built from pointer and length, so the comparison does not depend on a
    // terminator.
    EXPECT_EQ(std::string(name.GetText(), std::size_t(name.GetLength())), "Comment");
}
} // namespace

#include "annotation/AnnotationMouseTask.h"

namespace
{
/// The drag's steps called one by one, as the modal loop calls them.
class SteppedTask : public AnnotationMouseTask
{
public:
    using AnnotationMouseTask::AnnotationMouseTask;
    // Runs Begin, then Erase and Track for each point, and at the end Erase, End and Finish. The
    // optional callback runs after the last Track, while the drag is still going on, so a test can
    // look at the state in between.
    void Drag(const QPoint& press, const std::vector<QPoint>& points,
              const std::function<void()>& during = {})
    {
        Begin(press);
        for (const QPoint& p : points)
        {
            Erase();
            Track(p);
        }
        if (during)
            during();
        Erase();
        End();
        Finish();
    }
};

// Small movements of the mouse must not shift an annotation that was merely clicked. Once the dead
// zone is left, the whole distance from the press counts, including the part inside the zone.
TEST_F(OverlayWorld, AnchorDragMovesPastTheDeadZoneOnly)
{
    Annotation* annotation = PointAt(10, 10);
    (void)annotation->SetLabel(NStr("Comment"), NStr("x"));
    OverlayAnnotation& overlay = Overlay(*pane, *annotation);
    const QPoint press = Anchor({10, 10});
    SteppedTask still(*pane, overlay, AnnotationMove::kAnchor);
    still.Drag(press, {press + QPoint(5, 5)});
    EXPECT_FALSE(still.IsMoving());
    EXPECT_EQ(annotation->GetRect(), QRect(10, 10, 10, 10));

    SteppedTask drag(*pane, overlay, AnnotationMove::kAnchor);
    drag.Drag(press, {press + QPoint(5, 5), press + QPoint(40, 20)},
              [&] { EXPECT_FALSE(overlay.IsVisible()) << "hidden while dragged"; });
    EXPECT_TRUE(drag.IsMoving());
    // The last point is (40, 20) from the press, which is (20, 10) in the image, so (10, 10)
    // becomes (30, 20). The 5 pixels of the first point are not taken off.
    EXPECT_EQ(annotation->GetRect(), QRect(30, 20, 30, 20)); // zoom 2
    EXPECT_TRUE(overlay.IsVisible());
    // The overlay was not selected before, so the selection comes from the finished move.
    EXPECT_TRUE(overlay.IsSelected());
}

// The refusal is shown once the drag is over, because a message box during the drag would
// interfere with the mouse capture. The restriction covers the anchor and not the label block.
TEST_F(OverlayWorld, ACategoryWithoutTheMoveAttributeRefusesTheDragAfterTheCapture)
{
    Annotation* annotation = PointAt(10, 10);
    (void)annotation->SetLabel(NStr("Comment"), NStr("x"));
    CategoryData& fixed = *SharedCategoryData::Find(NStr("Comment"));
    fixed.SetAttributes(fixed.GetAttributes() & ~(1u << 7));
    MessageRecorder messages;
    const QPoint press = Anchor({10, 10});
    SteppedTask drag(*pane, Overlay(*pane, *annotation), AnnotationMove::kAnchor);
    drag.Drag(press, {press + QPoint(40, 0)},
              [&] { EXPECT_TRUE(messages.Messages().empty()) << "nothing during the drag"; });
    // One message for the whole drag, not one per tracked point.
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "Move Annotation");
    EXPECT_EQ(messages.Messages()[0].text,
              "An annotation with a label of category 'Comment' cannot be moved.");
    EXPECT_EQ(annotation->GetRect(), QRect(10, 10, 10, 10));
    // The label block may still be moved.
    SteppedTask labels(*pane, Overlay(*pane, *annotation), AnnotationMove::kLabels);
    const QPoint origin = Overlay(*pane, *annotation).GetLabelBlockOrigin();
    labels.Drag(origin, {origin + QPoint(0, 30)});
    // The block moved 30 view pixels down: 8 + 30 = 38, with no division by the zoom.
    EXPECT_EQ(Overlay(*pane, *annotation).GetTextOffset(), QPoint(4, 38));
}
} // namespace

namespace
{
// Both calls report false as long as nothing is selected and then work on the selected rectangle.
TEST_F(OverlayWorld, PanesFitAndCentreTheSelectedAnnotations)
{
    Annotation* annotation = Annotation::CreateAt(*manager, QRect(40, 30, 50, 40), nullptr);
    (void)annotation->SetLabel(NStr("Comment"), NStr("x"));
    EXPECT_FALSE(pane->FitSelectedAnnotations(0));
    EXPECT_FALSE(pane->ShowAnnotationAtCenter(false));
    Overlay(*pane, *annotation).ChangeState(NVisualObject::kSetSelected);
    ASSERT_TRUE(pane->FitSelectedAnnotations(0));
    // Zoomed onto the 11 x 11 rectangle (where the test's clip view lets the pane scroll is
    // the frame's business).
    const QRect visible = pane->GetSpotOverlays().GetVisibleImageRect();
    // The rectangle is 11 points wide with both ends counted; the fitted view shows one more
    // across, and the height may differ by one.
    EXPECT_EQ(visible.GetSize().x, 12);
    EXPECT_LE(std::abs(visible.GetSize().y - 11), 1);
    EXPECT_TRUE(pane->ShowAnnotationAtCenter(true));
}
} // namespace

// Adding a label updates the block without a full sort. After each step the test runs the full
// sort and expects it to change nothing, so any difference between the two ways shows up at the
// step that caused it.
TEST_F(OverlayWorld, EachLabelAddedInAShownCategoryLeavesTheBlockAsAFreshSortGivesIt)
{
    // Steps: "+X" labels the annotation in category X, "-X" hides X in the pane, "=X" shows it,
    // "s" selects the annotation. "MS/MS" hides its labels: those are not checked.
    const std::vector<std::vector<const char*>> cases = {
        {"+Cat A", "+Cat B", "+Cat C"},
        {"+MS/MS", "+Cat A"},
        {"+Cat A", "-Cat A", "+Cat B", "+Cat C"},
        {"-Cat B", "+Cat B", "=Cat B", "+Cat A"},
        {"s", "-Cat C", "+Cat C", "+Cat A"},
        {"+Cat A", "-Cat A", "+MS/MS", "+Cat C", "=Cat A"},
    };
    // The categories have to exist before the steps run, because some cases hide a category before
    // it has a label.
    for (const char* name : {"Cat C", "Cat A", "Cat B"})
        (void)manager->FindOrCreateCategory(NStr(name));
    OverlayAnnotationManager& layer = Layer(*pane);
    // Copies the pointers out of the overlay's list, since the sort that follows works on that
    // same list.
    const auto drawn = [](const OverlayAnnotation& overlay) {
        const NDynamicArray<NVisualObject*>& labels = overlay.GetDrawLabels();
        return std::vector<NVisualObject*>(labels.GetItems(), labels.GetItems() + labels.GetCount());
    };
    int x = 4;
    for (const std::vector<const char*>& steps : cases)
    {
        Annotation* annotation = PointAt(x, 20);
        // The position is advanced before the trace text is built, so a failure in the first case
        // is reported with 34 and not with 4.
        x += 30;
        OverlayAnnotation& overlay = Overlay(*pane, *annotation);
        for (const char* step : steps)
        {
            SCOPED_TRACE(std::to_string(x) + step);
            const NStr name(step + 1);
            if (step[0] == 's')
            {
                overlay.ChangeState(NVisualObject::kSetSelected);
                continue;
            }
            if (step[0] != '+')
            {
                layer.FindOverlayCategory(name)->SetState(step[0] == '-' ? NVisualObject::kClearVisible
                                                                         : NVisualObject::kSetVisible);
                continue;
            }
            ASSERT_NE(annotation->SetLabel(name, NStr("v")), nullptr);
            // A label that is not to be shown has no place in the block, so there is no
            // incremental update to compare.
            if (const OverlayAnnotationCategory* category = layer.FindOverlayCategory(name);
                !category->IsVisible() || category->HidesLabels())
                continue;
            const std::vector<NVisualObject*> before = drawn(overlay);
            const bool visible = overlay.IsVisible();
            const QPoint block = overlay.GetBlockSize();
            // The values above were taken first, so this compares the result of the incremental
            // update with one computed from scratch.
            overlay.SortChildren();
            EXPECT_EQ(drawn(overlay), before);
            EXPECT_EQ(overlay.IsVisible(), visible);
            EXPECT_EQ(overlay.GetBlockSize(), block);
        }
        // The pane's categories are shared by all cases, so one that a case has hidden must be
        // shown again before the next begins.
        for (const char* name : {"Cat C", "Cat A", "Cat B"})
            layer.FindOverlayCategory(NStr(name))->SetState(NVisualObject::kSetVisible);
        overlay.ChangeState(NVisualObject::kClearSelected);
    }
}

// Labels the same pattern of annotations twice, once directly and once inside a ChangeBatch that
// puts off the sorting, and compares a text description of each pair.
TEST_F(OverlayWorld, LabelBlocksSortedWhenABatchEndsMatchTheBlocksSortedLabelByLabel)
{
    for (const char* name : {"Cat C", "Cat A", "Cat B"})
        (void)manager->FindOrCreateCategory(NStr(name));
    OverlayAnnotationManager& layer = Layer(*pane);
    // Labels of a hidden category show only while selected.
    layer.FindOverlayCategory(NStr("Cat B"))->SetState(NVisualObject::kClearVisible);
    constexpr int kCount = 300; // past the precise redraws of a batch
    const auto labelAll = [&](int top, std::vector<Annotation*>& out)
    {
        // The 300 points take 8 rows of 40 columns, rows 2 to 9 in the first run and 20 to 27 in
        // the second, so the two groups do not overlap.
        for (int i = 0; i < kCount; ++i)
        {
            Annotation* annotation = PointAt(2 + i % 40, top + i / 40);
            AnnotationLabel* hidden = annotation->SetLabel(NStr("Cat B"), NStr("b"));
            (void)annotation->SetLabel(NStr("Cat A"), NStr("alpha"));
            // The remainders by 3 and 5 mix the cases: some annotations lack "Cat C", and some
            // have their otherwise hidden "Cat B" label selected. i = 0 has both properties and i
            // = 1 neither.
            if (i % 3 != 0)
                (void)annotation->SetLabel(NStr("Cat C"), NStr("gamma"));
            if (i % 5 == 0)
                hidden->SetOverlaysState(gel->GetPanes(), NVisualObject::kSetSelected);
            out.push_back(annotation);
        }
    };
    // Puts the state, the block size and each drawn label with its state and vertical offset into
    // one string, so a mismatch shows at once which part differs.
    const auto describe = [&](const Annotation& annotation)
    {
        OverlayAnnotation& overlay = Overlay(*pane, annotation);
        std::string text = std::to_string(overlay.GetState()) + " " +
                           std::to_string(overlay.GetBlockSize().x) + "x" +
                           std::to_string(overlay.GetBlockSize().y);
        const NDynamicArray<NVisualObject*>& drawn = overlay.GetDrawLabels();
        for (int l = 0; l < drawn.GetCount(); ++l)
        {
            const auto* label = static_cast<const OverlayAnnotationLabel*>(drawn[l]);
            const NString& name = label->GetCategory().GetName();
            text += " " + std::string(name.GetText(), std::size_t(name.GetLength())) + ":" +
                    std::to_string(label->GetState()) + "@" +
                    std::to_string(label->GetOffsets().y);
        }
        return text;
    };
    std::vector<Annotation*> oneByOne;
    labelAll(2, oneByOne);
    std::vector<Annotation*> batched;
    {
        // The batch lasts as long as this object. Its end sorts the waiting overlays, which is why
        // the comparison is made after the block.
        const OverlayAnnotationManager::ChangeBatch batch(layer);
        labelAll(20, batched);
        EXPECT_TRUE(Overlay(*pane, *batched.back()).IsSortDeferred());
        // An overlay whose sort waits may go before the batch ends.
        Annotation* gone = PointAt(60, 40);
        (void)gone->SetLabel(NStr("Cat A"), NStr("alpha"));
        EXPECT_TRUE(Overlay(*pane, *gone).IsSortDeferred());
        // The container must also forget the deleted overlay's waiting sort, or the end of the
        // batch would reach an overlay that no longer exists.
        manager->GetContainer().DeleteAnnotations({gone});
    }
    for (int i = 0; i < kCount; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FALSE(Overlay(*pane, *batched[std::size_t(i)]).IsSortDeferred());
        EXPECT_EQ(describe(*batched[std::size_t(i)]), describe(*oneByOne[std::size_t(i)]));
    }
    // i = 299 has "Cat C", as 299 % 3 is 2, and no selected "Cat B", as 299 % 5 is 4. Two boxes of
    // height 2 share a border row: 2 + 2 - 1 = 3, with the second at offset 1. The fixed text also
    // catches an error common to both ways.
    EXPECT_EQ(describe(*batched.back()), "1 4x3 Cat C:1@0 Cat A:1@1");
}

// Selecting linked annotations selects their peaks as well. Within a batch the peaks are gathered
// and changed together at the end, so the sheet hears of them once and not 100 times.
TEST_F(OverlayWorld, PeaksFollowingABatchOfSelectedAnnotationsTellTheirSheetOnce)
{
    PaneGelHost peakLayers;
    GelHost* previousHost = GelHost::Install(&peakLayers);
    NoticeCounter counter;
    constexpr int kCount = 100; // past the precise redraws of the peak layer
    NDynamicArray<BaseSpot*> peaks;
    for (int i = 0; i < kCount; ++i)
    {
        auto* peak = new Isotope();
        // The points are 3 apart across and 4 apart down, and the boxes reach 1 to each side, so
        // no two boxes overlap: the first two cover x = 1 to 3 and 4 to 6.
        const QPoint at(2 + 3 * (i % 20), 2 + 4 * (i / 20));
        peak->SetPositionAndBox(at, QRect(at.x - 1, at.y - 1, at.x + 1, at.y + 1));
        (void)peaks.Add(peak);
    }
    gel->GetSpotsManager()->AddSpots(peaks, false);
    std::vector<Annotation*> annotations;
    for (BaseSpot* peak : peaks)
    {
        const QPoint at = peak->GetPosition();
        annotations.push_back(Annotation::CreateAt(*manager, QRect(at.x, at.y, at.x, at.y), peak));
        (void)annotations.back()->SetLabel(NStr("Comment"), NStr("linked"));
    }
    panes.push_back(std::make_unique<GelPane>(*gel, FakeSheet()));
    GelPane& shown = *panes.back();
    (void)DrawPane(shown);
    // Starts with nothing pending, so the area checked at the end comes from the selection alone.
    ASSERT_TRUE(shown.GetPendingImageRect().IsEmpty());
    {
        const OverlayAnnotationManager::ChangeBatch batch(Layer(shown));
        for (Annotation* annotation : annotations)
            Overlay(shown, *annotation).ChangeState(NVisualObject::kSetSelected);
        // One notice per annotation so far; the peaks' wait for the end of the batch.
        EXPECT_EQ(counter.notices, kCount);
    }
    // The 100 notices of the annotations plus a single one for all their peaks.
    EXPECT_EQ(counter.notices, kCount + 1);
    for (BaseSpot* peak : peaks)
    {
        const BaseSpotOverlay* overlay = shown.GetSpotOverlays().GetOverlayOf(*peak);
        ASSERT_NE(overlay, nullptr);
        EXPECT_TRUE(overlay->IsSelected());
    }
    // This many changed peaks are not redrawn area by area; the pending rectangle is the whole
    // pane.
    EXPECT_EQ(shown.GetPendingImageRect(), shown.GetLocalBounds());
    (void)GelHost::Install(previousHost);
}
