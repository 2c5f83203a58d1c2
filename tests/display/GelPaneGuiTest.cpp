#include "display/GelPane.h"

#include "command/NUndoList.h"
#include "display/BaseGelPaneGridRuler.h"
#include "display/GelMoveZoomUndo.h"
#include "display/GelPaneGridRuler.h"
#include "display/OverviewInset.h"
#include "display/RefreshMSImageManager.h"
#include "msrun/Gel.h"
#include "native/XImageWriters.h"
#include "native/XPixelBuffer.h"
#include "native/XRootPane.h"
#include "prefs/GridLineSettings.h"
#include "view/QDrawContext.h"
#include "view/QRootPane.h"

#include "GelPaneWorld.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "PaneWorld.h"
#include "TempFolder.h"
#include "TestOutput.h"
#include "WithChildren.h"

#include <gtest/gtest.h>
#include <wx/window.h>

#include <chrono>
#include <string>
#include <vector>

using namespace std::chrono_literals;

// One MS-Run pane in a root pane window under Xvfb: scrolled and zoomed with undo records,
// the records applied twice (undo, then redo), and the window shows the pane's view of the run;
// the window's picture is kept under tests/output.
namespace
{
class RootPane : public WithChildren<QRootPane>
{
public:
    RootPane() : WithChildren<QRootPane>(false, false) {}
};

/// The clipping view, filled where the pane leaves it uncovered.
class Clip : public WithChildren<NView>
{
public:
    static constexpr std::uint32_t kRGB = 0x3050A0;

    Clip() : WithChildren<NView>(nullptr) {}
    void Draw(QDrawContext& context, const QRect&) override
    {
        context.FillRectRGB(GetLocalBounds(), QColor(0x30, 0x50, 0xA0));
    }
};

/// The view and the frame it shows.
struct View
{
    ZoomScale zoom;
    QPoint offset;
};
} // namespace

TEST(GelPaneGuiTest, AScrolledAndZoomedPaneComesBackThroughItsUndoRecords)
{
    ShownApplication app;
    ProgramPalettes palettes;
    TempFolder folder;
    Ptr<Gel> gel = OpenRampRun(folder);

    auto* root = new RootPane; // the frame's client area owns it
    const wxSize client = app.frame->GetClientSize();
    Clip clip;
    clip.SetParent(root);
    clip.SetRect(QRect(0, 0, 319, 239));
    GelPane pane(*gel, nullptr);
    pane.SetParent(&clip);
    pane.ChangeState(NVisualObject::kVisibleNotSelected);
    const auto settle = [&]
    {
        return RunLoopUntil(
            [&]
            {
                RefreshMSImageManager::Get().InstallFinishedFrames();
                return pane.GetState() == GelPaneMS::kIdle && !pane.HasPendingFrame() &&
                       pane.GetDisplayImage() != nullptr;
            },
            5s);
    };
    const auto view = [&] { return View{pane.GetPaneZoom(), pane.GetOffset()}; };
    const auto same = [](const View& a, const View& b)
    { return a.zoom == b.zoom && a.offset == b.offset; };

    pane.SetZoomAndOffset(ZoomScale{3.0f, 3.0f}, QPoint(20, 10));
    ASSERT_TRUE(settle());
    const View first = view();

    NUndoList& list = pane.GetUndoList();
    list.Push(GelMoveZoomUndo::Create(nullptr));
    pane.ScrollBy(QPoint(100, 100), QPoint(40, 70));
    ASSERT_TRUE(settle());
    const View scrolled = view();
    list.Push(GelMoveZoomUndo::Create(nullptr));
    pane.ZoomAtPoint(QPoint(30, 20), ZoomScale{4.5f, 4.5f});
    ASSERT_TRUE(settle());
    const View zoomed = view();
    ASSERT_FALSE(same(first, scrolled));
    ASSERT_FALSE(same(scrolled, zoomed));

    NAction* scroll = list.GetUndoStack()[list.GetUndoStack().GetCount() - 2];
    NAction* zoom = list.GetUndoStack()[list.GetUndoStack().GetCount() - 1];
    zoom->Apply();
    EXPECT_TRUE(same(view(), scrolled)) << "the zoom undone";
    scroll->Apply();
    EXPECT_TRUE(same(view(), first)) << "the scroll undone";
    ASSERT_TRUE(settle());
    scroll->Apply();
    EXPECT_TRUE(same(view(), scrolled)) << "the scroll redone";
    zoom->Apply();
    EXPECT_TRUE(same(view(), zoomed)) << "the zoom redone";
    ASSERT_TRUE(settle());

    // The window shows the run at the pane's view: each pixel the grey of the image pixel under
    // it.
    XRootPane& peer = *static_cast<XRootPane*>(root->GetPeer());
    RunLoopFor(100ms);
    peer.GetWindow()->Refresh();
    peer.GetWindow()->Update();
    const auto shows = [&](const QPoint& at)
    {
        const QPoint inPane = at - pane.GetOrigin();
        const QPoint image = pane.ViewToModelPoint(inPane);
        const MappingImageToPixmap& mapping = *gel->GetContrastMapping();
        const std::uint32_t grey = 255u - std::uint32_t(mapping.FindLevel(Ramp(image.x, image.y)));
        return peer.GetBuffer().Get(at.x, at.y) == (grey << 16 | grey << 8 | grey);
    };
    const QRect shown = pane.GetRectIn(&clip).Intersected(clip.GetLocalBounds());
    ASSERT_GE(shown.GetSize().x, 100) << "the pane shows a good part of the run";
    ASSERT_GE(shown.GetSize().y, 100);
    const QPoint probes[] = {{shown.left, shown.top},
                             {shown.right, shown.bottom},
                             shown.GetCenter(),
                             {shown.left + 7, shown.bottom - 9}};
    for (const QPoint& p : probes)
        EXPECT_TRUE(shows(p)) << p.x << "," << p.y;
    ASSERT_GE(client.x, 320);
    ASSERT_LT(shown.right, 319) << "the run ends inside the window";
    EXPECT_EQ(peer.GetBuffer().Get(319, 100), Clip::kRGB) << "beyond the run";
    for (int y = shown.top; y <= shown.bottom; ++y)
        for (int x = shown.left; x <= shown.right; ++x)
            if (!shows(QPoint(x, y)))
                FAIL() << "the run's pixel is not shown at " << x << "," << y;

    const std::string shot = (OutputFolder() / "GelPaneUndoneAndRedone.png").string();
    EXPECT_TRUE(WritePNG(ViewOf(peer.GetBuffer()), shot.c_str()));
    pane.SetParent(nullptr);
    clip.SetParent(nullptr);
}

namespace
{
/// Grid rulers of the default settings (attached to the run, 10 by 10) while it lives.
class DefaultGrid
{
public:
    DefaultGrid() : m_previous(GelPaneGridRuler::InstallMaker(&Make)) {}
    DefaultGrid(const DefaultGrid&) = delete;
    DefaultGrid& operator=(const DefaultGrid&) = delete;
    ~DefaultGrid() { (void)GelPaneGridRuler::InstallMaker(m_previous); }

private:
    static std::unique_ptr<GelPaneGridRuler> Make(GelPane& pane,
                                                  std::unique_ptr<GelPaneGridRuler> current)
    {
        static const GridLineSettings settings;
        return BaseGelPaneGridRuler::MakeFor(pane, std::move(current), settings);
    }

    GelPaneGridRuler::Maker m_previous;
};
} // namespace

// A pane with its grid, zoomed, scrolled and given a selection box in a window: what the
// window shows after those partial redraws is what it shows when drawn afresh whole, so no
// row of grid labels stands anywhere but on the shown area's top and left edges.
TEST(GelPaneGuiTest, PartialRedrawsLeaveNoStrayGridLabels)
{
    ShownApplication app;
    ProgramPalettes palettes;
    TempFolder folder;
    DefaultGrid grid;
    WriteIms(folder / "run.ims", 200, 150);
    Ptr<Gel> gel = OpenRun(folder / "run.ims");
    SetContrast(*gel, 0, 60000, 1.0f, 0);

    auto* root = new RootPane; // the frame's client area owns it
    Clip clip;
    clip.SetParent(root);
    clip.SetRect(QRect(0, 0, 319, 239));
    GelPane pane(*gel, nullptr);
    pane.SetParent(&clip);
    pane.ChangeState(NVisualObject::kVisibleNotSelected);
    pane.ShowGrid(true);
    ASSERT_TRUE(pane.HasGridRuler());
    XRootPane& peer = *static_cast<XRootPane*>(root->GetPeer());
    // Frames in, the pane's pending redraws done and the window's paints flushed.
    const auto settle = [&]
    {
        const bool idle = RunLoopUntil(
            [&]
            {
                RefreshMSImageManager::Get().InstallFinishedFrames();
                return pane.GetState() == GelPaneMS::kIdle && !pane.HasPendingFrame() &&
                       pane.GetDisplayImage() != nullptr && pane.GetPendingImageRect().IsEmpty() &&
                       pane.GetPendingOverlayRect().IsEmpty();
            });
        peer.GetWindow()->Update();
        return idle;
    };

    pane.SetZoomAndOffset(ZoomScale{3.0f, 3.0f}, QPoint(-40, -30));
    ASSERT_TRUE(settle());
    pane.ScrollBy(QPoint(100, 100), QPoint(60, 45));
    ASSERT_TRUE(settle());
    pane.ZoomAtPoint(QPoint(90, 70), ZoomScale{4.0f, 4.0f});
    ASSERT_TRUE(settle());
    pane.ScrollBy(QPoint(100, 100), QPoint(100, 80));
    ASSERT_TRUE(settle());
    // Selections redraw only their own areas, in the middle of the pane.
    const QPoint c = pane.GetVisibleCenter();
    pane.SetSelectionBox(QRect(c.x - 12, c.y - 9, c.x + 6, c.y + 5), QPoint(c.x - 12, c.y - 9));
    ASSERT_TRUE(settle());
    pane.SetSelectionBox(QRect(c.x - 4, c.y + 2, c.x + 14, c.y + 12), QPoint(c.x - 4, c.y + 2));
    ASSERT_TRUE(settle());
    const std::vector<std::uint32_t> stepped = peer.GetBuffer().GetPixels();
    EXPECT_TRUE(WritePNG(ViewOf(peer.GetBuffer()),
                         (OutputFolder() / "GridAfterPartialRedraws.png").string().c_str()));

    root->Invalidate();
    ASSERT_TRUE(settle());
    const XPixelBuffer& fresh = peer.GetBuffer();
    EXPECT_TRUE(WritePNG(ViewOf(fresh), (OutputFolder() / "GridDrawnWhole.png").string().c_str()));
    ASSERT_EQ(stepped.size(), fresh.GetPixels().size());
    int differing = 0;
    for (int y = 0; y < fresh.GetHeight(); ++y)
        for (int x = 0; x < fresh.GetWidth(); ++x)
        {
            const std::uint32_t before = stepped[std::size_t(y) * fresh.GetWidth() + x];
            if (before != fresh.Get(x, y) && ++differing <= 5)
                ADD_FAILURE() << x << "," << y << ": " << std::hex << before << " after the steps, "
                              << fresh.Get(x, y) << " drawn whole";
        }
    EXPECT_EQ(differing, 0);
    pane.SetParent(nullptr);
    clip.SetParent(nullptr);
}

// With the grid and the overview on, the inset keeps its corner but stays clear of the grid's
// labels: where they stand, the window shows what it shows with the overview off.
TEST(GelPaneGuiTest, TheOverviewInsetLeavesTheGridLabelsUncovered)
{
    ShownApplication app;
    ProgramPalettes palettes;
    TempFolder folder;
    DefaultGrid grid;
    TestSheetHost host;
    WriteIms(folder / "run.ims", 200, 150);
    Ptr<Gel> gel = OpenRun(folder / "run.ims");
    SetContrast(*gel, 0, 60000, 1.0f, 0);

    auto* root = new RootPane; // the frame's client area owns it
    Clip clip;
    clip.SetParent(root);
    clip.SetRect(QRect(0, 0, 319, 239));
    GelPane pane(*gel, nullptr);
    pane.SetParent(&clip);
    pane.ChangeState(NVisualObject::kVisibleNotSelected);
    pane.ShowGrid(true);
    XRootPane& peer = *static_cast<XRootPane*>(root->GetPeer());
    // The whole window, or the pane alone, which draws its inset after itself.
    const auto redraw = [&](bool whole)
    {
        if (whole)
            root->Invalidate();
        else
            pane.InvalidateRect(pane.GetLocalBounds(), true);
        const bool idle = RunLoopUntil(
            [&]
            {
                RefreshMSImageManager::Get().InstallFinishedFrames();
                return pane.GetState() == GelPaneMS::kIdle && !pane.HasPendingFrame() &&
                       pane.GetDisplayImage() != nullptr && pane.GetPendingImageRect().IsEmpty();
            });
        peer.GetWindow()->Update();
        return idle;
    };
    // The run's top-left corner in the lower right of the clip: the labels of its top edge
    // run through the corner where the inset stands.
    pane.SetZoomAndOffset(ZoomScale{1.0f, 1.0f}, QPoint(150, 185));
    ASSERT_TRUE(redraw(true));
    const std::vector<std::uint32_t> plain = peer.GetBuffer().GetPixels();
    const GelPaneGridRuler* ruler = pane.GetGridRuler();
    ASSERT_NE(ruler, nullptr);
    const QRect bands[2] = {pane.MapRectTo(ruler->GetLabelBand(true), &clip),
                            pane.MapRectTo(ruler->GetLabelBand(false), &clip)};
    ASSERT_FALSE(bands[0].IsEmpty());
    ASSERT_FALSE(bands[1].IsEmpty());
    // A quarter of 320 x 240 from (241, 181).
    ASSERT_FALSE(bands[0].Intersected(QRect(241, 181, 319, 239)).IsEmpty())
        << "the labels reach into the corner";

    host.overview = true;
    ASSERT_TRUE(redraw(false));
    // As the pane's clipping view does after its children.
    pane.GetOverviewInset().Draw();
    peer.GetWindow()->Update();
    const XPixelBuffer& shown = peer.GetBuffer();
    EXPECT_TRUE(WritePNG(ViewOf(shown),
                         (OutputFolder() / "OverviewBesideGridLabels.png").string().c_str()));
    const QRect inset = pane.GetOverviewInset().GetInsetRect();
    ASSERT_FALSE(inset.IsEmpty()) << "the inset is still shown";
    EXPECT_EQ(QPoint(inset.right, inset.bottom), QPoint(320, 240)) << "in its corner";
    QRect withBorder = inset;
    withBorder.Inset(-2, -2);
    int covered = 0;
    for (const QRect& band : bands)
    {
        EXPECT_TRUE(withBorder.Intersected(band).IsEmpty());
        const QRect inside =
            band.Intersected(QRect(0, 0, shown.GetWidth() - 1, shown.GetHeight() - 1));
        for (int y = inside.top; y <= inside.bottom; ++y)
            for (int x = inside.left; x <= inside.right; ++x)
                if (shown.Get(x, y) != plain[std::size_t(y) * shown.GetWidth() + x] &&
                    ++covered <= 5)
                    ADD_FAILURE() << "label pixel " << x << "," << y << " covered";
    }
    EXPECT_EQ(covered, 0);
    pane.SetParent(nullptr);
    clip.SetParent(nullptr);
}
