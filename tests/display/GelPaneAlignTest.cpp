/*
 * Tests aligning one pane on another: when a warp is kept, made or dropped, which messages appear,
 * and which point of the image stays in place on screen. The fixture installs MakeWarp as the warp
 * maker, so AlignImages receives a CountedWarp built from the current s_plan; a test therefore
 * changes s_plan before it aligns. Frames are read by a worker, and Settle must run before a test
 * looks at the installed image. The previous maker is put back when the fixture goes.
 */
#include "display/GelPane.h"

#include "display/WarpingManager.h"
#include "msrun/Gel.h"

#include "GelPaneWorld.h"
#include "LinearWarp.h"
#include "MessageRecorder.h"
#include "PaneWorld.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

// Panes aligned on the sheet's display reference through a linear test warp.
namespace
{
constexpr int kWidth = 64;
constexpr int kHeight = 48;

/// What the installed maker gives: a shift by 2 rows, or one that makes no image, with the
/// foldover count told; rows from bendRow on move bend rows further.
struct WarpPlan
{
    int factorX = 1;
    int foldovers = 0;
    // Counts the calls of MakeWarp, which tells a kept warp from one that was made again.
    int made = 0;
    // 1 << 20 is 1048576, far below the last of the 48 rows, so by default no row is bent.
    int bendRow = 1 << 20;
    int bend = 0;
};
// The maker gets nothing but the two panes, so a test's wishes reach it through this variable.
WarpPlan s_plan;

class CountedWarp : public LinearWarp
{
public:
    // The plan is copied, so changing s_plan later leaves a warp that is already made as it was.
    CountedWarp(const WarpPlan& plan, const QRect& image)
        : LinearWarp(plan.factorX, 0, 1, 2, image), m_plan(plan)
    {
    }
    int GetFoldoverCount() const override { return m_plan.foldovers; }
    QPoint ImageToReference(const QPoint& p) const override
    {
        QPoint r = LinearWarp::ImageToReference(p);
        // The row compared is the image's, not the one on the reference. With bendRow 27 and bend
        // 4, image row 26 gets the plain shift and row 27 gets 4 more.
        if (p.y >= m_plan.bendRow)
            r.y += m_plan.bend;
        return r;
    }

private:
    WarpPlan m_plan;
};

std::unique_ptr<WarpingManager> MakeWarp(WarpZoomPane&, WarpZoomPane&)
{
    ++s_plan.made;
    // The rectangle includes its right and bottom edges, hence 63 and 47 for 64 by 48 pixels.
    return std::make_unique<CountedWarp>(s_plan, QRect(0, 0, kWidth - 1, kHeight - 1));
}

class GelPaneAlignTest : public ::testing::Test
{
protected:
    GelPaneAlignTest()
    {
        // The plan outlives a test, so its settings and its count are reset before each one.
        s_plan = WarpPlan();
        m_previous = WarpingManager::InstallMaker(MakeWarp);
        WriteIms(m_folder / "run.ims", kWidth, kHeight);
        WriteIms(m_folder / "other.ims", kWidth, kHeight);
        m_gel = OpenRun(m_folder / "run.ims");
        m_other = OpenRun(m_folder / "other.ims");
        SetContrast(*m_gel, 0, 6000, 1.0f, 0);
        SetContrast(*m_other, 0, 6000, 1.0f, 0);
        reference = ShowPane(*m_gel, m_clipA, m_pump, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
        pane = ShowPane(*m_other, m_clipB, m_pump, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
        reference->SetName(NStr("B"));
        pane->SetName(NStr("A"));
        m_host.sheetPanes = {reference.get(), pane.get()};
        m_host.state.reference = reference.get();
    }
    ~GelPaneAlignTest() override { WarpingManager::InstallMaker(m_previous); }

    /// The frames the alignments asked for are read and installed.
    void Settle()
    {
        // The first pump hands the requests to the worker, the wait lets the reads finish, and the
        // second pump installs what was read. Without the second one the panes would still show
        // their old frames.
        m_pump.Pump();
        m_pump.WaitForWorker({reference.get(), pane.get()});
        m_pump.Pump();
    }

    ProgramPalettes m_palettes;
    IdlePump m_pump;
    TempFolder m_folder;
    Ptr<Gel> m_gel;
    Ptr<Gel> m_other;
    ClipView m_clipA{QPoint(kWidth, kHeight)};
    ClipView m_clipB{QPoint(kWidth, kHeight)};
    TestSheetHost m_host;
    MessageRecorder m_messages;
    WarpingManager::Maker m_previous = nullptr;
    // The panes are declared last and so destroyed first, while the runs and clipping views they
    // were made with still exist.
    std::unique_ptr<GelPane> reference;
    std::unique_ptr<GelPane> pane;
};
} // namespace

TEST_F(GelPaneAlignTest, ASecondAlignmentOnTheSameReferenceKeepsTheWarp)
{
    ASSERT_TRUE(pane->AlignImages(reference.get(), false));
    WarpingManager* warp = pane->GetWarp();
    ASSERT_NE(warp, nullptr);
    EXPECT_EQ(pane->GetWarpReference(), reference.get());
    const NTime first = pane->GetWarpTime();
    EXPECT_TRUE(pane->AlignImages(reference.get(), false));
    EXPECT_EQ(pane->GetWarp(), warp);
    // A warp built and then thrown away would also raise this count, so the maker was not even
    // called a second time.
    EXPECT_EQ(s_plan.made, 1);
    // The time may be renewed or kept by the second call, but it must not go back.
    EXPECT_FALSE(pane->GetWarpTime() < first);
    EXPECT_TRUE(m_messages.Messages().empty());
}

TEST_F(GelPaneAlignTest, NoReferenceUnalignsAndUnaligningTwiceDoesNothing)
{
    ASSERT_TRUE(pane->AlignImages(reference.get(), false));
    EXPECT_TRUE(pane->AlignImages(nullptr, false));
    EXPECT_EQ(pane->GetWarp(), nullptr);
    EXPECT_EQ(pane->GetWarpReference(), nullptr);
    const NTime cleared = pane->GetWarpTime();
    EXPECT_TRUE(pane->UnalignImages(true));
    EXPECT_EQ(pane->GetWarpTime(), cleared) << "nothing was cleared again";
    EXPECT_TRUE(m_messages.Messages().empty());
}

TEST_F(GelPaneAlignTest, FoldoversWarnAndAFailedWarpLeavesThePaneUnaligned)
{
    s_plan.foldovers = 3;
    ASSERT_TRUE(pane->AlignImages(reference.get(), false));
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    EXPECT_EQ(m_messages.Messages()[0].kind, NMessageKind::Warning);
    EXPECT_EQ(m_messages.Messages()[0].title, "Align Images");
    EXPECT_EQ(m_messages.Messages()[0].text,
              "The resulting warping from A to B has 3 foldover triangles.");
    EXPECT_NE(pane->GetWarp(), nullptr) << "foldovers only warn";

    Settle();
    ASSERT_TRUE(pane->UnalignImages(false));
    Settle();
    s_plan.factorX = 2; // makes no warped image
    s_plan.foldovers = 0;
    // The result is true although the warp failed; the failure shows in the error message and in
    // the missing warp. Only the case without a maker, tested below, returns false.
    EXPECT_TRUE(pane->AlignImages(reference.get(), false));
    // One message from the foldovers above and one error, so the failed warp adds exactly one.
    ASSERT_EQ(m_messages.Messages().size(), 2u);
    EXPECT_EQ(m_messages.Messages()[1].kind, NMessageKind::Error);
    EXPECT_EQ(m_messages.Messages()[1].text, "An error has occured during the warping.");
    EXPECT_EQ(pane->GetWarp(), nullptr);
}

TEST_F(GelPaneAlignTest, WithoutAWarpMakerNothingIsAligned)
{
    // The fixture's destructor installs the previous maker whatever is installed here.
    WarpingManager::InstallMaker(nullptr);
    EXPECT_FALSE(pane->AlignImages(reference.get(), false));
    EXPECT_EQ(pane->GetWarp(), nullptr);
}

TEST_F(GelPaneAlignTest, PanesAlignedOnAGoingRunAreUnaligned)
{
    ASSERT_TRUE(pane->AlignImages(reference.get(), false));
    m_host.state.aligned = true;
    NDynamicArray<GelPane*> panes;
    panes.Add(reference.get());
    panes.Add(pane.get());
    // The pane itself shows m_other, but what counts is the run of its warp reference, which is
    // m_gel. This call must therefore leave the warp alone.
    UnalignPanesOnReference(*m_other, panes);
    EXPECT_NE(pane->GetWarp(), nullptr) << "its reference shows another run";
    UnalignPanesOnReference(*m_gel, panes);
    EXPECT_EQ(pane->GetWarp(), nullptr);
}

TEST_F(GelPaneAlignTest, AligningKeepsTheVisibleCentreWhereItShows)
{
    // Zoomed in on the middle of the run; the warp moves its rows by 2 on the reference.
    pane->SetZoomAndOffset(ZoomScale{2.0f, 2.0f}, QPoint(-32, -24));
    Settle();
    const QPoint centre = pane->GetVisibleCenter();
    // The position is taken in the clipping view and before aligning, since the pane's own
    // geometry changes with the warp while the clip stays put.
    const QPoint before = pane->MapPointTo(pane->ModelToViewPoint(centre), &m_clipB);
    ASSERT_TRUE(pane->AlignImages(reference.get(), false));
    Settle();
    ASSERT_NE(pane->GetWarp(), nullptr);
    // An aligned pane's zoom and offset place the reference grid, where the warp puts the point.
    ASSERT_EQ(pane->GetPaneZoom(), (ZoomScale{2.0f, 2.0f}));
    const QPoint onGrid = pane->GetWarp()->ImageToReference(centre);
    // The centre of a grid pixel lies at offset + (index + 0.5) * zoom: offset -32 and column 32
    // at zoom 2 give 33. One pixel of tolerance allows for rounding to whole pixels.
    EXPECT_NEAR(pane->GetOffset().x + (onGrid.x + 0.5) * 2.0, before.x, 1.0);
    EXPECT_NEAR(pane->GetOffset().y + (onGrid.y + 0.5) * 2.0, before.y, 1.0);
    // The new frame was read for the warped geometry.
    EXPECT_EQ(pane->GetState(), GelPaneMS::kIdle);
    EXPECT_NE(pane->GetDisplayImage(), nullptr);
    // The frame read must belong to the present zoom and offset, not to those from before
    // aligning.
    EXPECT_EQ(pane->GetExtractionRect(),
              pane->ComputeFrameGeometry(pane->GetPaneZoom(), pane->GetOffset()).extraction);
}

TEST_F(GelPaneAlignTest, AligningKeepsTheNearestLandmarkWhereItShows)
{
    pane->SetZoomAndOffset(ZoomScale{2.0f, 2.0f}, QPoint(-32, -24));
    Settle();
    const QPoint centre = pane->GetVisibleCenter();
    // Rows below the centre move further than the centre's: keeping the centre would not keep
    // the landmark.
    const QPoint landmark(centre.x - 5, centre.y + 7);
    // The bend starts between the centre and the landmark 7 rows below it, so only the landmark
    // moves 4 rows further. At zoom 2 that is 8 pixels on screen, well beyond the tolerance of 1,
    // so keeping the centre instead would fail the checks below.
    s_plan.bendRow = centre.y + 3;
    s_plan.bend = 4;
    m_host.landmark = landmark;
    const QPoint before = pane->MapPointTo(pane->ModelToViewPoint(landmark), &m_clipB);
    ASSERT_TRUE(pane->AlignImages(reference.get(), false));
    Settle();
    ASSERT_NE(pane->GetWarp(), nullptr);
    ASSERT_TRUE(m_host.landmarkQuery.has_value());
    EXPECT_EQ(*m_host.landmarkQuery, centre) << "searched around the visible centre";
    const QPoint onGrid = pane->GetWarp()->ImageToReference(landmark);
    EXPECT_NEAR(pane->GetOffset().x + (onGrid.x + 0.5) * 2.0, before.x, 1.0);
    EXPECT_NEAR(pane->GetOffset().y + (onGrid.y + 0.5) * 2.0, before.y, 1.0);
}

TEST_F(GelPaneAlignTest, AligningSetsTheDisplayAreaThatUnaligningKeeps)
{
    // The reference is a larger run: the area is its image, not the pane's.
    WriteIms(m_folder / "large.ims", kWidth * 2, kHeight + 10);
    Ptr<Gel> large = OpenRun(m_folder / "large.ims");
    SetContrast(*large, 0, 6000, 1.0f, 0);
    ClipView clip{QPoint(kWidth, kHeight)};
    std::unique_ptr<GelPane> wide =
        ShowPane(*large, clip, m_pump, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
    m_host.state.reference = wide.get();
    EXPECT_TRUE(pane->GetDisplayArea().IsEmpty()) << "never aligned";
    ASSERT_TRUE(pane->AlignImages(wide.get(), false));
    // The large run is 128 by 58 pixels, which gives inclusive edges of 127 and 57; the pane's own
    // image would give 63 and 47.
    const QRect area(0, 0, kWidth * 2 - 1, kHeight + 9);
    EXPECT_EQ(pane->GetDisplayArea(), area);
    ASSERT_TRUE(pane->UnalignImages(false));
    EXPECT_EQ(pane->GetWarp(), nullptr);
    EXPECT_EQ(pane->GetDisplayArea(), area);
    Settle();
    // This pane and its clipping view are locals that go before the fixture's members, so its read
    // has to be finished here.
    m_pump.WaitForWorker({wide.get()});
}
