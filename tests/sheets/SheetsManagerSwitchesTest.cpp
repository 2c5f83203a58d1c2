/*
 * Checks that a display switch set on the sheets manager takes effect when the matching Apply call
 * follows, across panes of several sheets, including a sheet that is not current. The fixture
 * builds one manager with two sheets over saved MS image files, and the tests install process-wide
 * hooks (ruler maker, pane host, scroll control maker) to observe what the panes are asked to do.
 * Other tests reopen a run in the image pool, move the spot visibility factor and send pointer
 * events to the overview inset. Since the hooks outlive a single test object, their installers put
 * the previous one back or the fixture clears them.
 */
#include "sheets/SheetsManager.h"

#include "base/NStr.h"
#include "command/NUndoList.h"
#include "display/GelPane.h"
#include "display/GelPaneGridRuler.h"
#include "display/GelPaneHost.h"
#include "display/OverviewInset.h"
#include "display/SpotOverlayManager.h"
#include "msrun/Gel.h"
#include "native/XBufferDrawContext.h"
#include "native/XPixelBuffer.h"
#include "project/FileContainer.h"
#include "project/ImportFileManager.h"
#include "sheets/GelGridCell.h"
#include "sheets/ImagePool.h"
#include "sheets/Sheet.h"
#include "sheets/SpotsVisibilityDialog.h"
#include "ui/QCommander.h"
#include "ui/QDelayedCallbackManager.h"

// The view fakes' root pane is not needed here and shares its name with the pane tests' pane.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include "MSImageReference.h"
#include "GelPaneWorld.h"
#include "PaneMouseScript.h"
#include "NoticeRecorder.h"
#include "PaneWorld.h"
#include "WorkspaceFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The sheets manager's display switches applied to the panes and cells of every sheet, and a
// file shown again in the image pool.
namespace
{
/// A ruler that draws nothing; the maker counts what it was handed.
class PlainRuler : public GelPaneGridRuler
{
public:
    void Draw(QDrawContext&, const QRect&) override {}
};

// Both counters are shared by the whole test program and the fixture does not reset them, so a
// test has to zero them before it counts.
int s_made = 0;
int s_kept = 0;

// The pane passes in the ruler it holds, or null when it has none. Returning that same object
// keeps it; dropping it and returning another would replace it. Ownership travels through the call
// both ways.
std::unique_ptr<GelPaneGridRuler> MakeRuler(GelPane&, std::unique_ptr<GelPaneGridRuler> current)
{
    if (current != nullptr)
    {
        ++s_kept;
        return current;
    }
    ++s_made;
    return std::make_unique<PlainRuler>();
}

/// The sheets' host that counts the erasures of the profiles.
class ProfileHost : public GelPaneHost
{
public:
    // Install hands back the host that was active, which the destructor installs again, so the
    // override ends with the scope of the object. Copying is ruled out because two copies would
    // each restore.
    ProfileHost() : m_previous(Install(this)) {}
    ProfileHost(const ProfileHost&) = delete;
    ProfileHost& operator=(const ProfileHost&) = delete;
    ~ProfileHost() override { (void)Install(m_previous); }

    void EraseProfiles() override { ++erased; }

    int erased = 0;

private:
    GelPaneHost* m_previous;
};

/// Two sheets over a workspace: "First" with one pane of a.ims, "Second" with panes of a.ims
/// and b.ims.
class ManagerSwitches : public ::testing::Test
{
protected:
    // The pane factory has to be installed before AddPane is called. The size and the visible
    // state are set before sheets exist, so the cells are laid out in a real 800 x 600 area.
    // "Second" is created last and is therefore the current sheet, which leaves "First" hidden;
    // a.ims is shown on both, so one run has two panes.
    ManagerSwitches()
    {
        GelPane::InstallFactory();
        manager->SetSize(QPoint(800, 600));
        manager->ChangeState(NVisualObject::kVisibleNotSelected);
        // Saved MS-Runs, so that the image pool can read them anew.
        for (const char* name : {"a.ims", "b.ims"})
        {
            WriteIms(w.temp / name, 16, 12);
            Ptr<Gel> gel;
            CreateGelForNewFile(msimage_test::PathOf(w.temp / name), gel);
            EXPECT_TRUE(gel->EnsureImage());
            EXPECT_TRUE(gel->Save(Gel::kDefaultParts));
            gels.push_back(gel);
        }
        first = manager->CreateSheet(NStr("First"), SheetsManager::kRawDataSheet);
        (void)first->AddPane(*gels[0], NStr("A"), 0);
        second = manager->CreateSheet(NStr("Second"), SheetsManager::kRawDataSheet);
        (void)second->AddPane(*gels[0], NStr("A"), 0);
        (void)second->AddPane(*gels[1], NStr("B"), 0);
        pump.Pump();
    }
    // The manager goes first, while the workspace, the peers and the runs its panes use are still
    // alive. Delayed calls are then run, the remaining ones deleted, and the command target and
    // ruler maker cleared, so that nothing reaches the next test.
    ~ManagerSwitches() override
    {
        pump.Pump();
        manager.reset();
        RunDelayedCallbacks();
        QDelayedCallbackManager::Get().DeleteAll();
        SetCommandTarget(nullptr);
        (void)GelPaneGridRuler::InstallMaker(nullptr);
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
    // Declared after the peer factory and the workspace, because members are built in this order
    // and the manager needs its fake peer from the factory.
    std::unique_ptr<SheetsManager> manager = std::make_unique<SheetsManager>();
    std::vector<Ptr<Gel>> gels;
    // Plain pointers to sheets the manager owns; they dangle once the manager is reset or the
    // sheet is closed.
    Sheet* first = nullptr;
    Sheet* second = nullptr;
};
} // namespace

TEST_F(ManagerSwitches, GridLinesGoToEveryPaneOfEverySheet)
{
    // One pane on "First" plus two on "Second".
    ASSERT_EQ(Panes().size(), 3u);
    // Without grid rulers the switch draws nothing.
    manager->SetShowGridLines(true);
    manager->ApplyGridLines();
    for (GelPane* pane : Panes())
        EXPECT_FALSE(pane->HasGridRuler());

    (void)GelPaneGridRuler::InstallMaker(&MakeRuler);
    // Zeroed here, so the next call gives 3 made (each pane passes null) and the one after it 3
    // kept (each pane passes its own ruler).
    s_made = s_kept = 0;
    manager->ApplyGridLines();
    for (GelPane* pane : Panes())
        EXPECT_TRUE(pane->HasGridRuler()) << "the hidden sheet's panes too";
    EXPECT_EQ(s_made, 3);
    manager->ApplyGridLines();
    EXPECT_EQ(s_kept, 3) << "shown again, the rulers are handed back to be kept or replaced";

    manager->SetShowGridLines(false);
    manager->ApplyGridLines();
    for (GelPane* pane : Panes())
        EXPECT_FALSE(pane->HasGridRuler());
}

TEST_F(ManagerSwitches, ProfilesOffAreErasedByThePaneThatDrewThem)
{
    ProfileHost host;
    manager->SetShowProfiles(true);
    manager->ApplyProfiles();
    EXPECT_EQ(host.erased, 0);
    manager->SetShowProfiles(false);
    manager->ApplyProfiles();
    // The count is 1 and not 3, although there are three panes: the profiles are erased once for
    // the whole switch.
    EXPECT_EQ(host.erased, 1);
}

TEST_F(ManagerSwitches, AReopenedRunIsListedWithItsStateAndShownInThePool)
{
    // Copied out now, because the run is let go below and the path is still needed for the lookups
    // afterwards.
    const NFilePath path = gels[1]->GetId().GetPath();
    GelPane* pane = second->FindPaneOfGel(*gels[1]);
    ASSERT_NE(pane, nullptr);
    // The test's own handle is moved into this one variable, so that after ReopenRun has emptied
    // it the test no longer keeps the old run alive.
    Ptr<Gel> reference = gels[1];
    gels[1].Release();

    manager->ReopenRun(pane, reference, 5);
    EXPECT_FALSE(reference.IsValid()) << "the reference is released";
    EXPECT_EQ(second->FindPaneOfFile(path), nullptr) << "the pane was closed";
    Sheet* pool = GetImagePoolSheet();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(manager->GetCurrentSheet(), pool);
    NDynamicArray<GelPane*> shown;
    pool->FindPanesOfFile(path, shown);
    EXPECT_EQ(shown.GetCount(), 1) << notices.Describe();
    std::vector<FileWithState*> files;
    w.workspace.GetImportFileManager().GetAllFiles(files);
    // Just the reopened run is listed; a.ims is open in two panes but was not added to the import
    // files. The state 5 passed to ReopenRun comes back from the entry.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0]->GetState(), 5);
    EXPECT_STREQ(w.workspace.GetImportFileManager().FindContainerOfFile(path)->GetName().GetText(),
                 "Files");
}

TEST_F(ManagerSwitches, APaneThatRefusesToCloseIsNotReopened)
{
    GelPane* pane = second->FindPaneOfGel(*gels[1]);
    ASSERT_NE(pane, nullptr);
    // Vetoes the close of this one pane while it lives. It is destroyed at the end of the test
    // body, before the fixture tears the manager down, so the teardown meets no veto.
    struct Refusal : NModificationNotifier::Listener
    {
        explicit Refusal(NModificationNotifier::Object& object) : Listener(&object) {}
        bool Agrees() override { return false; }
    } refusal(pane->GetCloseNotifier());
    Ptr<Gel> reference = gels[1];

    // The refusal has to stop the call before any side effect: the reference stays held, the same
    // pane remains, no image pool is created and no file is listed.
    manager->ReopenRun(pane, reference, 5);
    EXPECT_TRUE(reference.IsValid());
    EXPECT_EQ(second->FindPaneOfGel(*gels[1]), pane);
    EXPECT_EQ(GetImagePoolSheet(), nullptr);
    std::vector<FileWithState*> files;
    w.workspace.GetImportFileManager().GetAllFiles(files);
    EXPECT_TRUE(files.empty());
}

namespace
{
/// A scroll control that only takes its place.
class PlainControl : public NView, public GelGridCell::ScrollPart
{
public:
    explicit PlainControl(NBaseView* parent) : NView(parent) {}
    NView& GetView() override { return *this; }
};

// The same plain view serves for all three kinds, because the test looks at placement and not at
// behaviour. Making the cell its parent lets GetRectIn give positions relative to the cell.
std::unique_ptr<GelGridCell::ScrollPart> MakeControl(GelGridCell& cell, GelPane*,
                                                     GelGridCell::ScrollControl)
{
    return std::make_unique<PlainControl>(&cell);
}

/// Installs the control maker while it lives.
struct ScrollControls
{
    // The previous maker is kept and put back on destruction, so later tests again start without
    // scroll controls.
    ScrollControls() : previous(GelGridCell::InstallScrollControlMaker(&MakeControl)) {}
    ScrollControls(const ScrollControls&) = delete;
    ScrollControls& operator=(const ScrollControls&) = delete;
    ~ScrollControls() { (void)GelGridCell::InstallScrollControlMaker(previous); }
    GelGridCell::ScrollControlMaker previous;
};

std::vector<GelGridCell*> CellsOf(SheetsManager& manager)
{
    NDynamicArray<GelPane*> panes;
    manager.GetAllPanes(panes);
    std::vector<GelGridCell*> cells;
    for (GelPane* pane : panes)
        cells.push_back(pane->GetGridCell());
    return cells;
}
} // namespace

TEST_F(ManagerSwitches, ScrollbarsComeAndGoInEveryCellOfEverySheet)
{
    using Kind = GelGridCell::ScrollControl;
    // Without range controls no cell has scroll controls, and none takes room.
    manager->ApplyScrollbars();
    for (GelGridCell* cell : CellsOf(*manager))
        EXPECT_EQ(cell->GetScrollControl(Kind::Horizontal), nullptr);

    ScrollControls controls;
    manager->ApplyScrollbars();
    for (GelGridCell* cell : CellsOf(*manager))
    {
        // Framed: the free area is the cell inset by 2; its bars are 7 pixels thick.
        const QRect cellRect = cell->GetRectIn(cell);
        // Edges are inclusive. A cell from 0 to 99 gives a free area from 2 to 97, 96 pixels wide;
        // the vertical bar takes 91 to 97, which is 7 pixels, and the horizontal bar 2 to 90,
        // leaving the corner to the third control. The clipping pane is then 96 - 7 = 89 wide.
        const QRect r(cellRect.left + 2, cellRect.top + 2, cellRect.right - 2,
                      cellRect.bottom - 2);
        ASSERT_GE(r.GetSize().x, 40);
        ASSERT_GE(r.GetSize().y, 40);
        NView* horizontal = cell->GetScrollControl(Kind::Horizontal);
        NView* vertical = cell->GetScrollControl(Kind::Vertical);
        NView* corner = cell->GetScrollControl(Kind::Corner);
        ASSERT_NE(horizontal, nullptr);
        ASSERT_NE(vertical, nullptr);
        ASSERT_NE(corner, nullptr);
        EXPECT_EQ(horizontal->GetRectIn(cell), QRect(r.left, r.bottom - 6, r.right - 7, r.bottom));
        EXPECT_EQ(vertical->GetRectIn(cell), QRect(r.right - 6, r.top, r.right, r.bottom - 7));
        EXPECT_EQ(corner->GetRectIn(cell), QRect(r.right - 6, r.bottom - 6, r.right, r.bottom));
        EXPECT_EQ(cell->GetClippingPane().GetSize(), r.GetSize() - QPoint(7, 7));
    }

    manager->SetShowScrollbars(false);
    manager->ApplyScrollbars();
    for (GelGridCell* cell : CellsOf(*manager))
    {
        EXPECT_EQ(cell->GetScrollControl(Kind::Horizontal), nullptr);
        EXPECT_EQ(cell->GetScrollControl(Kind::Corner), nullptr);
        const QRect cellRect = cell->GetRectIn(cell);
        // Only the 2 pixel frame on both sides is left to subtract: a cell 100 wide gives 96 again
        // instead of 89.
        EXPECT_EQ(cell->GetClippingPane().GetSize(), cellRect.GetSize() - QPoint(4, 4))
            << "the clipping pane takes the room back";
    }
}

TEST_F(ManagerSwitches, AVisibilityChangeRedrawsTheImageAreaAndResolvesTheAdaptiveShapeAgain)
{
    // The cast is unchecked and relies on the fixture's fake factory having made the manager's
    // peer.
    auto* area = static_cast<FakeRootPanePeer*>(manager->GetPeer());
    ASSERT_NE(area, nullptr);
    GelPane* pane = second->FindPaneOfGel(*gels[1]);
    ASSERT_NE(pane, nullptr);
    pane->GetSpotOverlays().SetShapeMode(SpotOverlayManager::kModeAdaptive);
    struct Step
    {
        int position;
        bool redrawn;
        int effectiveMode;
    };
    // The steps depend on their order: a position equal to the one before must not redraw, so the
    // second 100 and the second 0 expect nothing. The factor is static and outlives the test,
    // which is why the last step returns it to 50, that is 0.5.
    const Step steps[] = {
        {100, true, SpotOverlayManager::kModeOutlined}, // every threshold 0
        {100, false, SpotOverlayManager::kModeOutlined},
        {0, true, SpotOverlayManager::kModeNone},
        {0, false, SpotOverlayManager::kModeNone},
        {50, true, -2}, // back at the start value
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.position);
        // Emptied before each step, so that a redraw from an earlier step cannot be taken for this
        // one's.
        area->invalidated.clear();
        SpotsVisibilityDialog::ApplyPosition(step.position);
        EXPECT_DOUBLE_EQ(SpotOverlayManager::GetVisibilityFactor(), step.position / 100.0);
        EXPECT_EQ(!area->invalidated.empty(), step.redrawn);
        // The value -2 marks a step whose effective mode is not checked.
        if (step.effectiveMode != -2)
        {
            EXPECT_EQ(pane->GetSpotOverlays().GetEffectiveShapeMode(), step.effectiveMode);
        }
    }
}

// With the overview on, the clipping pane takes the pointer over the inset: cursor 14, and a
// press there goes to the inset, never to the pane; with it off the pane gets the corner.
TEST_F(ManagerSwitches, TheOverviewInsetTakesThePointerInItsCorner)
{
    WriteIms(w.temp / "c.ims", 40, 30);
    Ptr<Gel> run = OpenRun(w.temp / "c.ims");
    Sheet* third = manager->CreateSheet(NStr("Third"), SheetsManager::kRawDataSheet);
    GelPane* pane = third->AddPane(*run, NStr("C"), 0);
    ASSERT_NE(pane, nullptr);
    pump.Pump();
    // Zoomed in: the frame covers the thumbnail's top-left corner only.
    pane->SetZoomAndOffset(ZoomScale{64.0f, 64.0f}, QPoint(0, 0));
    pump.Pump();
    pump.WaitForWorker({pane});
    pump.Pump();
    // RuntimeCast finds the clipping pane around the pane by its runtime class; the assertion
    // below catches a parent of another class.
    auto* clip = static_cast<GelClippingPane*>(
        pane->GetParentView()->RuntimeCast(GelClippingPane::s_runtimeInfo));
    ASSERT_NE(clip, nullptr);
    ProgramPalettes palettes;
    MappingImageToPixmap contrast;
    contrast.SetMapping(ColorMapping(0, 60000, 1.0f, 0, false));
    (void)run->SetContrastMapping(contrast, false);
    StatusLog status;
    FakeTimeline timeline;
    ScriptedInput input(timeline);
    manager->SetShowOverview(true);
    // The pixels are not examined. The inset is drawn so that its rectangle and frame can be read
    // afterwards, and the inner scope ends the drawing context first.
    XPixelBuffer buffer(800, 600, 0);
    {
        XBufferDrawContext context(buffer, clip);
        pane->GetOverviewInset().Draw(context);
    }
    const QRect inset = pane->GetOverviewInset().GetInsetRect();
    ASSERT_FALSE(inset.IsEmpty());
    // In the inset, more than 10 pixels from the frame.
    const QPoint local(inset.right - 1, inset.bottom - 1);
    QRect grab = pane->GetOverviewInset().GetFrame();
    // A negative inset grows the frame by the grab margin on all sides, so the assertion proves
    // that the chosen point lies outside the zone where the frame could be grabbed.
    grab.Inset(-OverviewInset::kGrabMargin, -OverviewInset::kGrabMargin);
    ASSERT_FALSE(grab.Contains(local));
    // The inset's rectangles are relative to the clipping pane, while hit tests and mouse events
    // take window coordinates.
    const QPoint window = local + clip->GetOrigin();
    EXPECT_EQ(clip->FindViewAt(window, 0), clip);

    bool handled = false;
    clip->OnMouseMove(NMouseEvent(window, 0, clip), handled);
    EXPECT_TRUE(handled);
    ASSERT_FALSE(status.tableCursors.empty());
    EXPECT_EQ(status.tableCursors.back(), GelClippingPane::kInsetCursor);

    // Taken before the press: a drag that reached the pane could show up as a new undo step or a
    // changed offset.
    const int undos = pane->GetUndoList().GetUndoStack().GetCount();
    const QPoint offset = pane->GetOffset();
    // The drag is scripted before the press is sent, and moves 30 pixels up and left, far enough
    // to be noticed if the pane handled it.
    input.Drag(window, {window - QPoint(30, 30)});
    EXPECT_TRUE(clip->OnMouseDown(NMouseEvent(window, 0, clip, NMouseEvent::kLeft, false)));
    EXPECT_EQ(pane->GetUndoList().GetUndoStack().GetCount(), undos);
    EXPECT_EQ(pane->GetOffset(), offset);

    manager->SetShowOverview(false);
    EXPECT_NE(clip->FindViewAt(window, 0), clip);
}
