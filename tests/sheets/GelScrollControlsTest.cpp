/*
 * Real sheets and panes run on fake root-pane peers here, so the scroll controls and the area
 * arithmetic are checked over small generated images. The fixture builds one sheet with two runs;
 * a test sets a pane's zoom and offset, then reads back what the cell's range controls or the
 * static functions of the visible-area view report. Those functions form a chain: the shown area
 * gives axis fractions, typed values become fractions as well, and ComputeArea turns fractions
 * back into pixels. Rectangles are inclusive, so an axis of 40 pixels is divided by 39.
 */
#include "sheets/GelScrollControls.h"

#include "base/NStr.h"
#include "display/GelPane.h"
#include "display/ViewFullImageRangeControl.h"
#include "msrun/Gel.h"
#include "sheets/GelGridCell.h"
#include "sheets/ScrollImageDialog.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QCommander.h"
#include "ui/QDelayedCallbackManager.h"
#include "view/RangeControl.h"

// The view fakes' root pane is not needed here and shares its name with the pane tests' pane.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include "MSImageReference.h"
#include "NoticeRecorder.h"
#include "PaneWorld.h"
#include "WorkspaceFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The cells' scroll controls over real sheets and panes, and what the visible-area window
// measures and applies.
namespace
{
/// One sheet with panes of a.ims (40 x 30) and b.ims, the cells' scroll controls installed.
class GelScrollControls : public ::testing::Test
{
protected:
    GelScrollControls()
    {
        GelPane::InstallFactory();
        // Installing null first returns the maker that was in force, which the destructor puts
        // back; the next call then sets the maker under test, before any cell exists.
        previous = GelGridCell::InstallScrollControlMaker(nullptr);
        InstallGelScrollControls();
        manager->SetSize(QPoint(800, 600));
        manager->ChangeState(NVisualObject::kVisibleNotSelected);
        for (const char* name : {"a.ims", "b.ims"})
        {
            WriteIms(w.temp / name, 40, 30);
            Ptr<Gel> gel;
            CreateGelForNewFile(msimage_test::PathOf(w.temp / name), gel);
            EXPECT_TRUE(gel->EnsureImage());
            gels.push_back(gel);
        }
        sheet = manager->CreateSheet(NStr("First"), SheetsManager::kRawDataSheet);
        (void)sheet->AddPane(*gels[0], NStr("A"), 0);
        (void)sheet->AddPane(*gels[1], NStr("B"), 0);
        pump.Pump();
    }
    ~GelScrollControls() override
    {
        pump.Pump();
        // The manager goes explicitly before the other members: gels is declared after it and
        // would otherwise be destroyed first, while sheets still hold panes of those runs.
        // Callbacks queued by the teardown are run next, and what is left is dropped.
        manager.reset();
        RunDelayedCallbacks();
        QDelayedCallbackManager::Get().DeleteAll();
        SetCommandTarget(nullptr);
        (void)GelGridCell::InstallScrollControlMaker(previous);
    }

    std::vector<GelPane*> Panes() const
    {
        NDynamicArray<GelPane*> panes;
        manager->GetAllPanes(panes);
        return std::vector<GelPane*>(panes.begin(), panes.end());
    }

    NoticeRecorder notices;
    IdlePump pump;
    WorkspaceFixture w;
    FakeRootPanePeerFactory peers;
    GelGridCell::ScrollControlMaker previous = nullptr;
    // Constructed by its initializer, before the constructor's body runs. The peer factory is
    // declared above it so that it exists by then and outlives the manager.
    std::unique_ptr<SheetsManager> manager = std::make_unique<SheetsManager>();
    std::vector<Ptr<Gel>> gels;
    Sheet* sheet = nullptr;
};
} // namespace

TEST_F(GelScrollControls, EveryCellGetsTheRangeControlsThatFollowItsPane)
{
    using Kind = GelGridCell::ScrollControl;
    manager->SetShowScrollbars(true);
    manager->ApplyScrollbars();
    ASSERT_EQ(Panes().size(), 2u);
    for (GelPane* pane : Panes())
    {
        GelGridCell* cell = pane->GetGridCell();
        ASSERT_NE(cell, nullptr);
        NView* horizontal = cell->GetScrollControl(Kind::Horizontal);
        NView* vertical = cell->GetScrollControl(Kind::Vertical);
        NView* corner = cell->GetScrollControl(Kind::Corner);
        ASSERT_NE(horizontal, nullptr);
        ASSERT_NE(vertical, nullptr);
        ASSERT_NE(corner, nullptr);
        EXPECT_NE(horizontal->RuntimeCast(HorizontalRangeRectControl::s_runtimeInfo), nullptr);
        EXPECT_NE(vertical->RuntimeCast(VerticalRangeRectControl::s_runtimeInfo), nullptr);
        EXPECT_NE(corner->RuntimeCast(ViewFullImageRangeControl::s_runtimeInfo), nullptr);
        // The bars show what the pane shows: after a zoom and a move the cell follows.
        pane->SetZoomAndOffset(ZoomScale{2.0f, 2.0f}, QPoint(-20, -15));
        // The cell is told of the move by hand before its bars are read.
        cell->OnMoved(cell);
        auto* bar = static_cast<RangeControl*>(horizontal->RuntimeCast(RangeControl::s_runtimeInfo));
        double s = 0.0;
        double e = 0.0;
        bar->GetRange(s, e);
        const QPoint clip = cell->GetClippingPane().GetSize();
        // At zoom 2 the 40 pixels take 80 view units, and an offset of -20 leaves 20 of them to
        // the left: the bar starts at 0.25. Its end lies one clip width further, also in 80ths.
        // Vertically it is 15 of 60.
        EXPECT_NEAR(s, 20.0 / 80.0, 1e-9);
        EXPECT_NEAR(e, 20.0 / 80.0 + clip.x / 80.0, 1e-9);
        auto* side = static_cast<RangeControl*>(vertical->RuntimeCast(RangeControl::s_runtimeInfo));
        side->GetRange(s, e);
        EXPECT_NEAR(s, 15.0 / 60.0, 1e-9);
    }
    manager->SetShowScrollbars(false);
    manager->ApplyScrollbars();
    for (GelPane* pane : Panes())
        EXPECT_EQ(pane->GetGridCell()->GetScrollControl(Kind::Horizontal), nullptr);
}

TEST_F(GelScrollControls, APaneNeverAlignedIsMeasuredByWhatItShows)
{
    GelPane* pane = Panes()[0];
    // Shows x 10 .. 29 and y 5 .. 24 of its 40 x 30 image.
    const QPoint clip = pane->GetParentView()->GetSize();
    // The zoom makes 20 image pixels fill the clip, and the offset is that zoom times the first
    // pixel, negated. With a clip 200 wide the zoom is 10 and the x offset -100, which puts pixel
    // 10 at the left edge.
    pane->SetZoomAndOffset(ZoomScale{float(clip.x) / 20.0f, float(clip.y) / 20.0f},
                           QPoint(int(-10 * clip.x / 20.0), int(-5 * clip.y / 20.0)));
    pump.Pump();
    pump.WaitForWorker({pane});
    pump.Pump();
    const QRect visible = pane->GetVisibleRect();
    ASSERT_FALSE(visible.IsEmpty());
    // If the whole image were visible, the next check could not tell the shown part from the full
    // image.
    EXPECT_NE(visible, pane->GetGel().GetImageRect());
    EXPECT_EQ(ScrollImageWithTextRootView::GetShownArea(*pane), visible);
    double s = 0.0;
    double e = 0.0;
    ScrollImageWithTextRootView::GetAxisFractions(*pane, true, s, e);
    // Pixel 0 is fraction 0 and pixel 39 is fraction 1. A visible range of 10 to 29 gives about
    // 0.256 and 0.744.
    EXPECT_DOUBLE_EQ(s, visible.left / 39.0);
    EXPECT_DOUBLE_EQ(e, visible.right / 39.0);
    EXPECT_GE(s, 0.0);
    EXPECT_LE(e, 1.0);
    EXPECT_LT(s, e);

    // Applied with only x edited: y keeps what the pane shows; an unread axis keeps it too.
    struct Case
    {
        const char* name;
        bool xEdited;
        bool yEdited;
        QRect expected;
    };
    // Fractions are truncated to pixels. On x, 0.25 and 0.5 of 39 are 9.75 and 19.5, giving 9 and
    // 19; on y, 0.1 and 0.5 of 29 are 2.9 and 14.5, giving 2 and 14.
    const Case cases[] = {
        {"x only", true, false, QRect(9, visible.top, 19, visible.bottom)},
        {"y only", false, true, QRect(visible.left, 2, visible.right, 14)},
        {"both", true, true, QRect(9, 2, 19, 14)},
        {"neither read", false, false, visible},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(ScrollImageDialog::ComputeArea(*pane, k.xEdited, 0.25, 0.5, k.yEdited,
                                                 0.1, 0.5),
                  k.expected);
    }
    // Applying it fits the pane to a proper rectangle with a positive zoom.
    pane->FitRect(ScrollImageDialog::ComputeArea(*pane, true, 0.25, 0.5, false, 0, 0), true);
    EXPECT_GT(pane->GetPaneZoom().x, 0.0f);
    EXPECT_GT(pane->GetPaneZoom().y, 0.0f);
}

TEST_F(GelScrollControls, TypedValuesBecomeFractionsOfTheImage)
{
    using View = ScrollImageWithTextRootView;
    View::Measure pixels;
    pixels.hasPane = true;
    pixels.a = 0.0;
    // The distance from the first to the last pixel, not the width: 999 for 1000 pixels.
    pixels.n = 999.0;
    View::Measure real;
    real.limitsRead = true;
    // Typed values are placed between these limits: 450 is (450 - 200) / 1000 = 0.25, and 700 is
    // 0.5.
    real.low = 200.0;
    real.high = 1200.0;
    struct Case
    {
        const char* name;
        int unit;
        double p, q;
        View::Measure measure;
        bool read;
        double s, e;
    };
    const View::Measure none;
    View::Measure flat = real;
    // Equal limits leave a span of zero, so the conversion has to refuse instead of dividing.
    flat.high = flat.low;
    View::Measure empty = pixels;
    empty.n = -1.0;
    // Percentages need no measure at all. They are put in ascending order and clamped to 0 and 1,
    // while pixels and real values fail when their measure is missing or has no extent.
    const Case cases[] = {
        {"pixels", 0, 0.0, 999.0, pixels, true, 0.0, 1.0},
        {"percent in typing order 50, 25", 1, 50.0, 25.0, none, true, 0.25, 0.5},
        {"above 100 percent is the end", 1, 10.0, 150.0, none, true, 0.1, 1.0},
        {"below 0 percent is the start", 1, -5.0, 40.0, none, true, 0.0, 0.4},
        {"real values between the limits", 2, 450.0, 700.0, real, true, 0.25, 0.5},
        {"pixels without a pane", 0, 0.0, 10.0, none, false, 0.0, 0.0},
        {"pixels of an image without extent", 0, 0.0, 10.0, empty, false, 0.0, 0.0},
        {"real values whose limits do not read", 2, 1.0, 2.0, none, false, 0.0, 0.0},
        {"real values between equal limits", 2, 200.0, 200.0, flat, false, 0.0, 0.0},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        double s = 0.0;
        double e = 0.0;
        EXPECT_EQ(View::ValuesToFractions(k.unit, k.p, k.q, k.measure, s, e), k.read);
        // The zeros in the failing rows are not compared; s and e count only after a successful
        // read.
        if (k.read)
        {
            EXPECT_DOUBLE_EQ(s, k.s);
            EXPECT_DOUBLE_EQ(e, k.e);
        }
    }
}

// A pane of an image 1000 pixels wide aligned on a reference whose image is 1000 pixels wide
// too is measured by the reference's image: the whole width, pixels 0 to 999.
TEST_F(GelScrollControls, AnAlignedPaneIsMeasuredByItsReferencesImage)
{
    using View = ScrollImageWithTextRootView;
    std::vector<GelPane*> panes;
    Sheet* aligned = manager->CreateSheet(NStr("Aligned"), SheetsManager::kRawDataSheet);
    for (const char* name : {"wide.ims", "reference.ims"})
    {
        WriteIms(w.temp / name, 1000, 20);
        Ptr<Gel> gel;
        CreateGelForNewFile(msimage_test::PathOf(w.temp / name), gel);
        ASSERT_TRUE(gel->EnsureImage());
        gels.push_back(gel);
        panes.push_back(aligned->AddPane(*gel, NStr(name), 0));
        ASSERT_NE(panes.back(), nullptr);
    }
    aligned->SetReference(panes[1]);
    aligned->SetAligned(true);
    pump.Pump();
    // Zoomed in, so that what the pane shows is not what it is measured by.
    panes[0]->SetZoomAndOffset(ZoomScale{4.0f, 4.0f}, QPoint(-400, 0));
    ASSERT_TRUE(panes[0]->IsAlignedToReference());
    const QRect area = View::GetShownArea(*panes[0]);
    // An offset of -400 at zoom 4 puts pixel 100 at the left edge, so a measure by what is shown
    // could not start at 0.
    EXPECT_EQ(area.left, 0);
    EXPECT_EQ(area.right, 999);
    // Starting at -1 shows that the 0 and 1 below were written by the call.
    double s = -1.0;
    double e = -1.0;
    View::GetAxisFractions(*panes[0], true, s, e);
    EXPECT_DOUBLE_EQ(s, 0.0);
    EXPECT_DOUBLE_EQ(e, 1.0);
    // In pixel units 0 and 999 are the whole width.
    View::Measure pixels;
    pixels.hasPane = true;
    pixels.a = area.left;
    pixels.n = area.right - area.left;
    ASSERT_TRUE(View::ValuesToFractions(0, 0.0, 999.0, pixels, s, e));
    EXPECT_DOUBLE_EQ(s, 0.0);
    EXPECT_DOUBLE_EQ(e, 1.0);

    // Unaligned, the pane keeps the area it was measured by.
    aligned->SetAligned(false);
    pump.Pump();
    panes[0]->SetZoomAndOffset(ZoomScale{4.0f, 4.0f}, QPoint(-400, 0));
    ASSERT_FALSE(panes[0]->IsAlignedToReference());
    // Unlike the pane that was never aligned, this one is not measured by its visible part,
    // although it is zoomed in again.
    EXPECT_EQ(View::GetShownArea(*panes[0]), QRect(0, 0, 999, 19));
}
