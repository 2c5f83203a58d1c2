/*
 * Runs panes over a small synthetic run file and compares what they hold or draw with values
 * worked out by hand or by a short formula in the test. The fixture writes and opens the run.
 * Tests then place a pane in a clip, change it, draw it into an in-memory raster and read back
 * rectangles, counters or pixels. Sheet settings such as dual colour, blink and the region mask
 * reach the pane through a host object that lives as long as the test needs it. Zoom changes start
 * frame work, so some tests pump and wait for the worker before they look further.
 */
#include "display/GelPane.h"

#include "base/NModificationNotifier.h"
#include "command/NUndoList.h"
#include "display/GelMoveZoomParam.h"
#include "display/GelMoveZoomUndo.h"
#include "display/SelectionBox.h"
#include "display/SelectionsUndo.h"
#include "msrun/Gel.h"
#include "native/QGrayPixmap.h"
#include "native/XOffscreenRender.h"
#include "native/XPixelBuffer.h"

#include "GelPaneWorld.h"
#include "PaneRaster.h"
#include "PaneWorld.h"
#include "ShellRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// The MS-Run pane: pending rectangles and what drawing clears of them, the selection box
// holder, the title texts, the zoom that keeps the visible centre, the reference overlay of
// dual colour and blink, the region mask, the followers, the move and zoom undo records and
// the restored desktop view.
namespace
{
// Rectangles here include their last pixel, so the whole image is (0, 0, 63, 47). At zoom 1 in a
// clip of this size, a view pixel and an image pixel have the same coordinates.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Gives each test its own temporary folder, run and pump, so that contrast, region or name changes
// made on the run do not carry over.
class GelPaneTest : public ::testing::Test
{
protected:
    // The members exist before this body runs, so the folder is ready for the file. The file's
    // stem, "run", is also the title that the subtitle test expects.
    GelPaneTest()
    {
        WriteIms(m_folder / "run.ims", kWidth, kHeight);
        m_gel = OpenRun(m_folder / "run.ims");
        SetContrast(*m_gel, 0, 6000, 1.0f, 0);
    }

    /// A pane of the run at zoom 1 in a clip of size.
    std::unique_ptr<GelPane> Show(ClipView& clip, float zoom = 1.0f)
    {
        // Takes one zoom for both axes and starts at offset (0, 0). Tests that need another start
        // offset call ShowPane themselves.
        return ShowPane(*m_gel, clip, m_pump, ZoomScale{zoom, zoom}, QPoint(0, 0));
    }

    // Members are destroyed in reverse order: the run is released first, while the folder with its
    // file, the pump and the palettes still exist. Keep the run last when adding members.
    ProgramPalettes m_palettes;
    IdlePump m_pump;
    TempFolder m_folder;
    Ptr<Gel> m_gel;
};

/// Counts the deliveries of a notifier.
class CountingListener : public NModificationNotifier::Listener
{
public:
    explicit CountingListener(NModificationNotifier::Object* object) : Listener(object) {}
    // Runs when pending notifications are delivered, not at the moment of the change, so a test
    // has to call DeliverPending before it reads the count.
    void OnNotify() override { ++count; }
    int count = 0;
};
} // namespace

TEST_F(GelPaneTest, TheFactoryMakesPanesThatTheRunLists)
{
    // The factory is static and outlives the test. Setting a new one returns the one before, which
    // is put back at the end.
    const GelMS::PaneFactory previous = GelMS::SetPaneFactory(nullptr);
    EXPECT_EQ(m_gel->CreatePane(nullptr), nullptr) << "no display, no pane";
    GelPane::InstallFactory();
    // The run hands out a raw pointer that the caller owns. It still lists the pane, and the
    // pane's destruction takes it off that list.
    std::unique_ptr<GelPane> pane(m_gel->CreatePane(nullptr));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(&pane->GetGel(), m_gel.Get());
    EXPECT_EQ(m_gel->GetPanes().IndexOf(pane.get()), 0);
    EXPECT_EQ(pane->RuntimeDistance(NView::s_runtimeInfo), 1);
    // Destroys the pane here, not at the end of the test, so that the run's list can be checked
    // afterwards.
    pane.reset();
    EXPECT_EQ(m_gel->GetPanes().GetCount(), 0) << "a destroyed pane leaves the run";
    (void)GelMS::SetPaneFactory(previous);
}

// A pane keeps two pending rectangles, one for the image and one for the overlay. A full
// invalidation grows the first, an overlay-only one grows the second, and drawing clears each on
// its own.
TEST_F(GelPaneTest, InvalidationsGrowThePendingRectanglesThatDrawingClears)
{
    ClipView clip(QPoint(kWidth, kHeight));
    std::unique_ptr<GelPane> pane = Show(clip);
    const QRect whole(0, 0, kWidth - 1, kHeight - 1);
    struct Case
    {
        const char* name;
        QRect rect;
        bool full;
        bool hidden;
        QRect image; // the pending rectangles afterwards
        QRect overlay;
    };
    // The cut case shows the inclusive edges: (-5, 10, 20, 60) loses its negative columns and ends
    // at row 47, the last of 48 rows, which gives (0, 10, 20, 47). Hidden panes and rectangles
    // outside the pane leave both pending rectangles empty.
    const Case cases[] = {
        {"outside the pane", {100, 100, 120, 110}, true, false, kEmptyRect, kEmptyRect},
        {"full, cut to the pane", {-5, 10, 20, 60}, true, false, {0, 10, 20, 47}, kEmptyRect},
        {"overlay only", {3, 4, 5, 6}, false, false, kEmptyRect, {3, 4, 5, 6}},
        {"while hidden", {3, 4, 5, 6}, true, true, kEmptyRect, kEmptyRect},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Takes back the queueing and draws the whole pane, so that what an earlier case left
        // pending cannot be mistaken for this one's result.
        NView::UnqueueRedraw(pane.get());
        XPixelBuffer raster(kWidth, kHeight);
        {
            // The inner block ends the drawing context before the pane is invalidated again.
            XBufferDrawContext context(raster, pane.get());
            pane->Draw(context, whole);
        }
        ASSERT_TRUE(pane->GetPendingImageRect().IsEmpty());
        if (c.hidden)
            pane->ChangeState(NVisualObject::kClearVisible);
        pane->InvalidateRect(c.rect, c.full);
        EXPECT_EQ(pane->GetPendingImageRect(), c.image);
        EXPECT_EQ(pane->GetPendingOverlayRect(), c.overlay);
        // The pane must be queued exactly when at least one pending rectangle has content.
        // Otherwise a change would stay undrawn or an idle redraw would run for nothing.
        EXPECT_EQ(pane->IsQueuedForRedraw(), !c.image.IsEmpty() || !c.overlay.IsEmpty());
        pane->ChangeState(NVisualObject::kVisibleNotSelected);
    }

    // A drawing that covers a pending rectangle drops it; one that does not keeps it.
    pane->InvalidateRect(QRect(10, 10, 20, 20), true);
    // The loop's last case left nothing pending, so this overlay rectangle and the image rectangle
    // before it start from empty.
    pane->InvalidateRect(QRect(30, 30, 40, 40), false);
    XPixelBuffer raster(kWidth, kHeight);
    XBufferDrawContext context(raster, pane.get());
    // The drawn area (0, 0, 25, 25) covers the image rectangle, which ends at 20, but does not
    // reach the overlay rectangle, which starts at 30. Only the first is dropped.
    pane->Draw(context, QRect(0, 0, 25, 25));
    EXPECT_TRUE(pane->GetPendingImageRect().IsEmpty());
    EXPECT_EQ(pane->GetPendingOverlayRect(), QRect(30, 30, 40, 40));
    pane->Redraw(context);
    EXPECT_TRUE(pane->GetPendingOverlayRect().IsEmpty());
}

// A queued request is asked for its rectangle at the redraw, which adds it to the image rectangle,
// draws it and unlinks the request.
TEST_F(GelPaneTest, RefreshRequestsJoinTheImageRectangleAtTheRedraw)
{
    ClipView clip(QPoint(kWidth, kHeight));
    std::unique_ptr<GelPane> pane = Show(clip);
    XPixelBuffer raster(kWidth, kHeight);
    XBufferDrawContext context(raster, pane.get());
    pane->Redraw(context);

    // The flag passed to the base decides ownership: an owned request is deleted by the ring, the
    // other stays with its creator. The destructor counts into a variable outside the object, so
    // the deletion stays visible after it.
    class Request : public DelayedRefreshRequest
    {
    public:
        Request(const QRect& rect, bool owned, int& ended)
            : DelayedRefreshRequest(owned), m_rect(rect), m_ended(ended)
        {
        }
        ~Request() override { ++m_ended; }
        QRect GetRefreshRect() override { return m_rect; }

    private:
        QRect m_rect;
        int& m_ended;
    };
    // Declared before the requests because their destructors write to it; locals are destroyed in
    // reverse order.
    int ended = 0;
    // Lives on the stack, so it has to be queued as not owned; the ring must not delete it.
    Request kept(QRect(1, 1, 2, 2), false, ended);
    auto* owned = new Request(QRect(50, 40, 60, 45), true, ended);
    pane->QueueRefreshRequest(kept);
    pane->QueueRefreshRequest(*owned);
    // Queues a request that is already linked. The redraw must still unlink it fully, which the
    // IsLinked check afterwards confirms.
    pane->QueueRefreshRequest(kept);
    EXPECT_TRUE(kept.IsLinked());
    EXPECT_TRUE(pane->IsQueuedForRedraw());
    pane->Redraw(context);
    EXPECT_FALSE(kept.IsLinked());
    EXPECT_EQ(ended, 1) << "the ring deletes the request it owns, and only that one";
    EXPECT_TRUE(pane->GetPendingImageRect().IsEmpty()) << "drawn by the redraw";

    pane->ChangeState(NVisualObject::kClearVisible);
    // Nothing else holds this pointer, so the hidden pane has to delete it when it refuses the
    // request. The counter goes from 1 to 2 without a redraw.
    pane->QueueRefreshRequest(*new Request(QRect(0, 0, 1, 1), true, ended));
    EXPECT_EQ(ended, 2) << "a hidden pane drops an owned request at once";
}

TEST_F(GelPaneTest, SelectionBoxChangesInvalidateAndNotifyOnlyWhenTheyChangeSomething)
{
    ClipView clip(QPoint(kWidth, kHeight));
    std::unique_ptr<GelPane> pane = Show(clip);
    CountingListener listener(&pane->GetSelectionBoxNotifier());
    XPixelBuffer raster(kWidth, kHeight);
    XBufferDrawContext context(raster, pane.get());
    // Brings the pane to rest between steps: the redraw empties the pending rectangles and the
    // delivery runs the listener. Without it, a later check could see the effects of an earlier
    // change.
    const auto settle = [&]
    {
        pane->Redraw(context);
        NModificationNotifier::DeliverPending();
    };
    settle();

    pane->SetSelectionBox(QRect(50, 40, 80, 70), QPoint(55, 45));
    settle();
    EXPECT_EQ(pane->GetSelectionBox().GetRect(), QRect(50, 40, kWidth - 1, kHeight - 1))
        << "cut to the image";
    EXPECT_EQ(listener.count, 1);
    EXPECT_TRUE(pane->HasSelectionBox());

    // Passes the box already cut to the image, so it equals the stored one although the first call
    // asked for (50, 40, 80, 70).
    pane->SetSelectionBox(QRect(50, 40, kWidth - 1, kHeight - 1), QPoint(55, 45));
    EXPECT_TRUE(pane->GetPendingOverlayRect().IsEmpty()) << "the same box invalidates nothing";
    settle();
    EXPECT_EQ(listener.count, 1) << "and notifies nothing";

    // With inclusive edges this box covers one pixel and is not empty, yet it does not count as a
    // selection. Replacing the earlier box with it is still a change, so it invalidates and
    // notifies.
    pane->SetSelectionBox(QRect(3, 3, 3, 3), kUnsetPoint);
    EXPECT_FALSE(pane->HasSelectionBox()) << "a single pixel is no proper box";
    EXPECT_FALSE(pane->GetPendingOverlayRect().IsEmpty());
    settle();
    pane->ClearSelectionBox(true);
    settle();
    // The three deliveries are the first box, the single pixel and the clearing. The repeated box
    // added none.
    EXPECT_EQ(listener.count, 3);
    pane->ClearSelectionBox(true);
    EXPECT_TRUE(pane->GetPendingOverlayRect().IsEmpty()) << "an empty box is left alone";
    settle();
    EXPECT_EQ(listener.count, 3);
    EXPECT_EQ(pane->ClipToImage(QRect(100, 100, 120, 120)), kEmptyRect);
}

// The title stays the run's name throughout. The subtitle is "..." with labels off, otherwise the
// pane's own name, or the run's name if that is empty, followed by "[loading]" while extracting.
TEST_F(GelPaneTest, TheSubtitleShowsTheNameOrDotsAndWhileLoadingSaysSo)
{
    TestSheetHost host;
    ClipView clip(QPoint(kWidth, kHeight));
    std::unique_ptr<GelPane> pane = Show(clip);
    struct Case
    {
        bool labels;
        const char* name;
        int state;
        const char* subtitle;
    };
    const Case cases[] = {
        {false, "", GelPaneMS::kIdle, "..."},
        {false, "own", GelPaneMS::kRequested, "..."},
        {true, "", GelPaneMS::kIdle, "run"},
        {true, "own", GelPaneMS::kIdle, "own"},
        {true, "own", GelPaneMS::kExtracting, "own [loading]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.subtitle);
        host.labels = c.labels;
        pane->SetName(NStr(c.name));
        pane->SetState(c.state);
        NString title;
        NString subtitle;
        pane->GetTitleTexts(title, subtitle);
        EXPECT_STREQ(title.GetText(), "run");
        EXPECT_STREQ(subtitle.GetText(), c.subtitle);
    }
    // The states above were set by hand, so the pane is put back to idle before it is destroyed.
    pane->SetState(GelPaneMS::kIdle);
}

// The centre is held as an image point. Each zoom step starts from the view the step before left,
// so any drift in the offset would show up in the later steps.
TEST_F(GelPaneTest, ZoomingKeepsTheImagePointAtTheVisibleCentre)
{
    ClipView clip(QPoint(40, 30));
    // The clip is smaller than the image and the offset is negative, so the centre lies inside the
    // image and not at a position forced by the edges.
    std::unique_ptr<GelPane> pane =
        ShowPane(*m_gel, clip, m_pump, ZoomScale{1.0f, 1.0f}, QPoint(-10, -8));
    ASSERT_GE(pane->GetSize().x, 40) << "the frame covers the clip";
    ASSERT_GE(pane->GetSize().y, 30);
    // Zooms in, out and in again, with two fractional factors where rounding could move the centre
    // by a pixel.
    for (const float zoom : {3.0f, 1.5f, 2.25f})
    {
        SCOPED_TRACE(zoom);
        const QPoint centre = pane->GetVisibleCenter();
        pane->SetZoom(ZoomScale{zoom, zoom});
        EXPECT_EQ(pane->GetVisibleCenter(), centre);
        // The view point plus the pane's origin, less the clip's origin, is a position within the
        // clip. Half of 40 by 30 is (20, 15).
        EXPECT_EQ(pane->ModelToViewPoint(centre) + pane->GetOrigin() - clip.GetOrigin(),
                  QPoint(20, 15))
            << "the point's pixel centre sits at the parent's centre";
    }
}

// Each expected pixel is computed from two pictures drawn without overlay, so the test checks how
// they are combined and not how they are rendered.
TEST_F(GelPaneTest, TheReferenceIsAndedOredOrBlendedOverTheOtherPanesOnly)
{
    WriteIms(m_folder / "reference.ims", kWidth, kHeight);
    Ptr<Gel> reference = OpenRun(m_folder / "reference.ims");
    // Uses another contrast than the fixture's run, so that the two pictures differ and a
    // combination can be told from a plain copy.
    SetContrast(*reference, 1000, 5000, 1.0f, 4);
    ClipView clip(QPoint(kWidth, kHeight));
    ClipView referenceClip(QPoint(kWidth, kHeight));
    std::unique_ptr<GelPane> pane = Show(clip);
    std::unique_ptr<GelPane> referencePane =
        ShowPane(*reference, referenceClip, m_pump, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
    // The blink strength is taken from the reference pane, not from the pane being drawn over. The
    // same 96 goes into the expected blend below.
    referencePane->SetBlinkAlpha(96);
    // Both pictures are taken before the host exists, so they carry no overlay.
    const XPixelBuffer alone = DrawPane(*pane);
    const XPixelBuffer referenceAlone = DrawPane(*referencePane);

    TestSheetHost host;
    host.state.sheet = FakeSheet();
    host.state.reference = referencePane.get();
    // Mixes channel by channel; adding 127 before dividing by 255 rounds to the nearest value.
    // With d 200, s 100 and a 96, (9600 + 31800 + 127) / 255 gives 162.
    const auto blend = [](std::uint32_t d, std::uint32_t s, int a)
    {
        std::uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8)
        {
            const std::uint32_t dc = d >> shift & 0xFF;
            const std::uint32_t sc = s >> shift & 0xFF;
            out |= ((sc * a + dc * (255 - a) + 127) / 255) << shift;
        }
        return out;
    };
    struct Case
    {
        const char* name;
        bool dualColor;
        bool blink;
        bool inverted;
    };
    const Case cases[] = {
        {"dual colour, AND", true, false, false},
        {"dual colour over an inverted reference, OR", true, false, true},
        {"blink", false, true, false},
        {"neither", false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        host.state.dualColor = c.dualColor;
        host.state.blink = c.blink;
        // Only the flag is written. The expected pixels keep using the uninverted picture, so in
        // this test the inversion does no more than choose OR in place of AND.
        reference->GetContrastMapping()->invert = c.inverted;
        const XPixelBuffer shown = DrawPane(*pane);
        int differing = 0;
        for (int y = 0; y < kHeight; ++y)
        {
            for (int x = 0; x < kWidth; ++x)
            {
                const std::uint32_t d = alone.Get(x, y);
                const std::uint32_t s = referenceAlone.Get(x, y);
                std::uint32_t expected = d;
                if (c.blink)
                    expected = blend(d, s, 96);
                else if (c.dualColor)
                    expected = c.inverted ? d | s : d & s;
                ASSERT_EQ(shown.Get(x, y), expected) << x << "," << y;
                differing += expected != d ? 1 : 0;
            }
        }
        // Makes sure an active overlay changed at least one pixel; without this, a case could pass
        // on pictures that look the same either way.
        EXPECT_EQ(differing > 0, c.dualColor || c.blink);
        // Drawing the overlay must leave the reference's pixmap on plain copy, or the reference
        // pane would next draw itself with AND or OR.
        EXPECT_EQ(referencePane->GetPixmap()->rasterOperation, QPixmap::kSrcCopy);
        const XPixelBuffer referenceShown = DrawPane(*referencePane);
        EXPECT_EQ(referenceShown.GetPixels(), referenceAlone.GetPixels())
            << "the reference shows no overlay of itself";
    }
    reference->GetContrastMapping()->invert = false;
}

// Checks one pixel for each kind, with the reference both normal and inverted, against the palette
// built directly from the table.
TEST_F(GelPaneTest, ADualColourKindRendersThroughItsTable)
{
    // Opens the same file a second time, which gives a run with its own contrast mapping.
    // Inverting the reference therefore leaves the shown run alone.
    Ptr<Gel> reference = OpenRun(m_folder / "run.ims");
    ClipView clip(QPoint(kWidth, kHeight));
    std::unique_ptr<GelPane> pane = Show(clip);
    std::unique_ptr<GelPane> referencePane =
        ShowPane(*reference, clip, m_pump, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
    TestSheetHost host;
    host.state.sheet = FakeSheet();
    host.state.reference = referencePane.get();
    host.state.dualColor = true;
    // The level of pixel (0, 0) depends on the shown run's contrast and not on the kind, so it is
    // looked up once.
    const int level = m_gel->GetContrastMapping()->FindLevel(PixelValue(0, 0));
    const int kinds[] = {1, 2, 3, 4, 5, 6};
    for (const bool inverted : {false, true})
    {
        reference->GetContrastMapping()->invert = inverted;
        for (const int kind : kinds)
        {
            SCOPED_TRACE(kind);
            pane->SetDualColorKind(kind);
            ASSERT_TRUE(pane->RefreshPixmap());
            Palette palette;
            // Kinds count from 1 and the table list from 0, and an inverted reference takes the
            // table after the listed one. Kind 3 inverted uses kDualColorTables[2] + 1.
            BuildPalette(GelPane::kDualColorTables[kind - 1] + (inverted ? 1 : 0), palette);
            const DisplayColorTables::Entry& e = palette[std::size_t(level)];
            // The mask drops the top byte of the pixmap word; the rest holds red, green and blue
            // from high to low.
            EXPECT_EQ(pane->GetPixmap()->GetRow(0)[0] & 0xFFFFFFu,
                      std::uint32_t(e.red) << 16 | std::uint32_t(e.green) << 8 | e.blue);
        }
    }
}

// Uses zoom 2, so an error in mapping the region to the view shows at its borders. The region (10,
// 5, 30, 20) covers view columns 20 to 61 and rows 10 to 41.
TEST_F(GelPaneTest, TheRegionMaskDarkensOnlyWhatLiesOutsideTheRegion)
{
    ClipView clip(QPoint(2 * kWidth, 2 * kHeight));
    std::unique_ptr<GelPane> pane = Show(clip, 2.0f);
    const XPixelBuffer alone = DrawPane(*pane);
    TestSheetHost host;
    host.state.sheet = FakeSheet();
    host.state.showRegion = true;
    struct Case
    {
        const char* name;
        QRect region;
    };
    const Case cases[] = {
        {"inside", {10, 5, 30, 20}},
        {"reaching the left and top edges", {0, 0, 30, 20}},
        {"the whole image", {0, 0, kWidth - 1, kHeight - 1}},
        {"empty", kEmptyRect},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_gel->SetSelectionBox(c.region);
        const XPixelBuffer shown = DrawPane(*pane);
        // An empty region and one equal to the whole image both mean no mask, so the picture must
        // stay unchanged.
        const bool masking = !c.region.IsEmpty() && !(c.region == m_gel->GetImageRect());
        for (int y = 0; y < 2 * kHeight; ++y)
        {
            for (int x = 0; x < 2 * kWidth; ++x)
            {
                const bool outside = masking && !c.region.Contains(QPoint(x / 2, y / 2));
                const std::uint32_t d = alone.Get(x, y);
                // The mask is a bitwise AND on each channel, not a scaling: 0xFF becomes 0x64,
                // while 0x9B becomes 0.
                ASSERT_EQ(shown.Get(x, y), outside ? d & 0x646464u : d) << x << "," << y;
            }
        }
    }
    m_gel->SetSelectionBox(QRect(0, 0, 0, 0));
}

// The acting pane is in both the sheet list and the stack list, so each non-empty result also
// proves that it was left out.
TEST_F(GelPaneTest, FollowersAreTheSheetTheStackOrNobodyAndNeverThePaneItself)
{
    ClipView clip(QPoint(kWidth, kHeight));
    // The panes have no parent and are not drawn; only their addresses matter. They are declared
    // before the host that points to them, so they outlive it.
    GelPane a(*m_gel, nullptr);
    GelPane b(*m_gel, nullptr);
    GelPane c(*m_gel, nullptr);
    TestSheetHost host;
    host.sheetPanes = {&a, &b, &c};
    host.stackPanes = {&a, &b};
    struct Case
    {
        const char* name;
        bool inSheet;
        int kind;
        const char* stack;
        int keys;
        bool all;
        std::vector<GelPane*> followers;
    };
    // Without a sheet nobody follows, even with Shift and the all flag set. In kind 0, key bits 1
    // and 2 or the all flag bring in the sheet's panes, and bit 4 does not. In kind 3 the stack's
    // title decides: "Group" gives the stack's other pane, "Files" gives none.
    const Case cases[] = {
        {"no sheet", false, 0, "Group", 1, true, {}},
        {"raw data sheet", true, 0, "Group", 0, false, {}},
        {"Shift", true, 0, "Group", 1, false, {&b, &c}},
        {"Ctrl", true, 0, "Group", 2, false, {&b, &c}},
        {"Alt", true, 0, "Group", 4, false, {}},
        {"all", true, 0, "Group", 0, true, {&b, &c}},
        {"image pool folder", true, 3, "Group", 0, false, {&b}},
        {"image pool files", true, 3, "Files", 0, false, {}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        host.state.sheet = k.inSheet ? FakeSheet() : nullptr;
        host.state.kind = k.kind;
        host.stackTitle = k.stack;
        NDynamicArray<GelPane*> out;
        a.GetFollowers(out, k.keys, k.all);
        EXPECT_EQ(std::vector<GelPane*>(out.begin(), out.end()), k.followers);
    }
}

TEST_F(GelPaneTest, AMoveZoomRecordSwapsTheViewSoThatTwoAppliesComeBack)
{
    ClipView clip(QPoint(kWidth, kHeight));
    std::unique_ptr<GelPane> pane = Show(clip);
    const QPoint firstOffset = pane->GetOffset();
    const ZoomScale firstZoom = pane->GetPaneZoom();
    // The record is created without naming the pane; after the push its owner is the pane whose
    // list holds it, and it carries the view from before the change below.
    pane->GetUndoList().Push(GelMoveZoomUndo::Create(nullptr));
    auto* record = static_cast<GelMoveZoomUndo*>(pane->GetUndoList().GetLast());
    ASSERT_EQ(record->GetOwner(), pane.get());
    pane->SetZoomAndOffset(ZoomScale{2.0f, 3.0f}, QPoint(-10, -5));

    // Apply exchanges the two views: the pane gets zoom 1 back and the record now holds (2, 3).
    // That lets the same record serve for undo and redo.
    record->Apply();
    EXPECT_EQ(pane->GetPaneZoom(), firstZoom);
    EXPECT_EQ(pane->GetOffset(), firstOffset);
    EXPECT_EQ(record->GetSavedZoom(), (ZoomScale{2.0f, 3.0f}));
    record->Apply();
    EXPECT_EQ(pane->GetPaneZoom(), (ZoomScale{2.0f, 3.0f}));
    EXPECT_EQ(pane->GetOffset(), QPoint(-10, -5));
    // Lets the frame work started by the view changes finish, so that the idle state checked at
    // the end can only come from the last Apply.
    m_pump.Pump();
    m_pump.WaitForWorker({pane.get()});
    m_pump.Pump();

    // A record whose view is the pane's asks for no frame.
    pane->GetUndoList().Push(GelMoveZoomUndo::Create(nullptr));
    pane->GetUndoList().GetLast()->Apply();
    EXPECT_EQ(pane->GetState(), GelPaneMS::kIdle);
}

TEST_F(GelPaneTest, ASelectionsRecordSavesOnceAndClearingPushesOnlyWhatIsAsked)
{
    ClipView clip(QPoint(kWidth, kHeight));
    std::unique_ptr<GelPane> pane = Show(clip);
    NUndoList& list = pane->GetUndoList();
    PushSelectionsUndo(*pane, nullptr, true);
    auto* record = static_cast<SelectionsUndo*>(list.GetLast());
    EXPECT_EQ(record->GetFlags() & 3, 3);
    pane->SetZoomAndOffset(ZoomScale{2.0f, 2.0f}, QPoint(-4, -4));
    // A second save must not overwrite the first, or undo would return to the zoom 2 view instead
    // of the one before the change.
    record->SaveState();
    EXPECT_EQ(record->GetSavedZoom(), (ZoomScale{1.0f, 1.0f})) << "the first state stays";
    EXPECT_EQ(record->GetObjectCount(), 0);

    const int count = list.GetUndoStack().GetCount();
    // The return value tells whether a record was pushed, and the stack count confirms it.
    EXPECT_FALSE(PushSelectionsUndoOfPane(*pane, nullptr, false, false));
    EXPECT_EQ(list.GetUndoStack().GetCount(), count) << "nothing selected, nothing pushed";
    EXPECT_TRUE(PushSelectionsUndoOfPane(*pane, nullptr, true, false));
    EXPECT_EQ(list.GetUndoStack().GetCount(), count + 1);

    ClipView otherClip(QPoint(kWidth, kHeight));
    std::unique_ptr<GelPane> other = Show(otherClip);
    NDynamicArray<GelPane*> panes;
    (void)panes.Add(pane.get());
    (void)panes.Add(other.get());
    // The batch number is shared by all undo lists. Reading it first shows that the call takes one
    // new number and gives it to the records of both panes.
    const int batch = NUndoList::GetBatchNumber();
    PushSelectionsUndoOfPanes(panes, nullptr, true, false);
    EXPECT_EQ(NUndoList::GetBatchNumber(), batch + 1) << "one new batch for all panes";
    EXPECT_EQ(list.GetLast()->GetBatch(), batch + 1);
    EXPECT_EQ(other->GetUndoList().GetLast()->GetBatch(), batch + 1);
}

TEST_F(GelPaneTest, ARestoredDisplayScalesToThePaneOrFitsTheImage)
{
    ClipView clip(QPoint(800, 600));
    std::unique_ptr<GelPane> pane = Show(clip);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The fitting zoom is 800 / 64 and 600 / 48, which is 12.5 on both axes.
    const ZoomScale fit{800.0f / kWidth, 600.0f / kHeight};
    struct Case
    {
        const char* name;
        ZoomScale zoom;
        QPoint origin;
        QPoint last;
        ZoomScale shownZoom;
        QPoint shownOrigin;
    };
    // With a last size of 400 by 300 in a pane of 800 by 600, the factor is 2: zoom 2 becomes 4
    // and origin (10, -20) becomes (20, -40). A last size of (0, 0) means the values are taken
    // unscaled. One bad side or zoom discards the whole saved view, origin included, and the image
    // is fitted.
    const Case cases[] = {
        {"half the size before", {2, 2}, {10, -20}, {400, 300}, {4, 4}, {20, -40}},
        {"no last size, no zoom", {0, 0}, {0, 0}, {0, 0}, fit, {0, 0}},
        {"no last size", {2, 3}, {5, 6}, {0, 0}, {2, 3}, {5, 6}},
        {"one last side 0", {2, 2}, {10, 20}, {400, 0}, fit, {0, 0}},
        {"a negative last side", {2, 2}, {10, 20}, {400, -3}, fit, {0, 0}},
        {"one zoom 0", {0, 2}, {10, 20}, {400, 300}, fit, {0, 0}},
        {"a negative zoom", {-2, 2}, {10, 20}, {0, 0}, fit, {0, 0}},
        {"an infinite zoom", {inf, 2}, {10, 20}, {400, 300}, fit, {0, 0}},
        {"a zoom that is no number", {nan, nan}, {10, 20}, {400, 300}, fit, {0, 0}},
    };
    const std::unique_ptr<NParameterList> list = GelMoveZoomParam().NewList();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts from a view that no case expects, so a call that changes nothing fails.
        pane->SetZoomAndOffset(ZoomScale{1.0f, 1.0f}, QPoint(1, 1));
        // The parameters go by position: origin x and y, zoom x and y, then the last pane width
        // and height.
        list->GetAt(0)->SetInt(c.origin.x);
        list->GetAt(1)->SetInt(c.origin.y);
        list->GetAt(2)->SetFloat(c.zoom.x);
        list->GetAt(3)->SetFloat(c.zoom.y);
        list->GetAt(4)->SetInt(c.last.x);
        list->GetAt(5)->SetInt(c.last.y);
        // Returns true for the unusable values too, because fitting the image counts as applied.
        EXPECT_TRUE(ApplyGelMoveZoomParam(*list, *pane));
        EXPECT_EQ(pane->GetPaneZoom(), c.shownZoom);
        EXPECT_EQ(pane->GetOffset(), c.shownOrigin);
        EXPECT_TRUE(std::isfinite(pane->GetPaneZoom().x) && pane->GetPaneZoom().x > 0);
    }

    // What a pane writes reads back into the same view.
    pane->SetZoomAndOffset(ZoomScale{1.5f, 2.5f}, QPoint(-30, -7));
    m_pump.Pump();
    m_pump.WaitForWorker({pane.get()});
    m_pump.Pump();
    FillGelMoveZoomParam(*pane, *list);
    // The last size written is the pane's present size, so reading it back in the same pane scales
    // by 1.
    EXPECT_EQ(list->GetAt(4)->GetInt(), 800);
    EXPECT_EQ(list->GetAt(5)->GetInt(), 600);
    // Moves the view away first; otherwise the checks below would pass without anything being
    // restored.
    pane->SetZoomAndOffset(ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
    EXPECT_TRUE(ApplyGelMoveZoomParam(*list, *pane));
    EXPECT_EQ(pane->GetPaneZoom(), (ZoomScale{1.5f, 2.5f}));
    EXPECT_EQ(pane->GetOffset(), QPoint(-30, -7));
}

TEST_F(GelPaneTest, ATiffExportIsAPaletteImageAtTheRunsPixelSize)
{
    ClipView clip(QPoint(kWidth, kHeight));
    std::unique_ptr<GelPane> pane = Show(clip);
    // This is a reference into the run, so the sizes set here are the ones the export reads.
    GelImageInfo& info = m_gel->GetImageHolder()->GetInfo();
    info.pixelWidth = 50.0f;
    info.pixelHeight = 100.0f;
    const std::string path = m_folder / "pane.tif";
    ASSERT_TRUE(ExportViewAsTIFF(path.c_str(), *pane, pane->GetLocalBounds()));
    std::string listing;
    ASSERT_EQ(RunShell("tiffinfo '" + path + "'", listing), 0) << listing;
    EXPECT_NE(listing.find("Photometric Interpretation: palette color"), std::string::npos)
        << listing;
    // The resolution is 10000 divided by the pixel size: 50 gives 200 and 100 gives 100. The
    // unequal sizes would reveal swapped axes.
    EXPECT_NE(listing.find("Resolution: 200, 100 pixels/cm"), std::string::npos) << listing;
}
