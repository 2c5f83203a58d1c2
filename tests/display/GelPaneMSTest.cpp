/*
 * Tests how a pane works out the part of the image it needs, has it read and shows it. A request
 * goes to RefreshMSImageManager, a pump passes it to the worker, the worker reads the frame, and a
 * further pump installs it as the display image. The tests follow the pane's state along this path
 * and use a ReadGate to hold the worker inside a read, so that states between the steps can be
 * checked without depending on timing. Frame geometry and state changes are checked from tables of
 * cases.
 */
#include "display/GelPaneMS.h"

#include "display/RefreshMSImageManager.h"
#include "msrun/GalvImage.h"
#include "msrun/Gel.h"
#include "msrun/MSDataAccess.h"
#include "numeric/NImage.h"

#include "LinearWarp.h"
#include "PaneWorld.h"
#include "TempFolder.h"
#include "TestPalette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
/// One MS image file of each size the tests use, written once.
class GelPaneMSTest : public ::testing::Test
{
protected:
    // GoogleTest calls this once for each test suite, so the fixtures derived from this one get a
    // folder of their own in turn. The files are shared by a suite's tests, which must not change
    // or delete them.
    static void SetUpTestSuite()
    {
        s_folder = new TempFolder();
        WriteIms(*s_folder / "large.ims", 1000, 500);
        WriteIms(*s_folder / "wide.ims", 100, 20);
        WriteIms(*s_folder / "small.ims", 40, 30);
        // Values below 0 and above 65535, which the display image clamps.
        WriteIms(*s_folder / "clamped.ims", 1000, 500,
                 [](int x, int y) { return (x * 977 + y * 131) % 140000 - 20000; });
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        // The pointer is cleared because the next suite built on this fixture fills it again.
        s_folder = nullptr;
    }
    static std::string File(const char* name) { return *s_folder / name; }

    TestPalette m_palette;
    IdlePump m_pump;
    static TempFolder* s_folder;
};

TempFolder* GelPaneMSTest::s_folder = nullptr;

struct GeometryCase
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    const char* file;
    QPoint parent;
    ZoomScale zoom;
    QPoint offset;
    bool transposed;
    bool aligned; // the warp covers image columns 100 to 899 only
    // A case that gives {} expects an empty geometry: no image part, no size and no margins.
    GelPaneMS::FrameGeometry expected;
};

class FrameGeometry : public GelPaneMSTest, public ::testing::WithParamInterface<GeometryCase>
{
};
} // namespace

TEST_P(FrameGeometry, FollowsZoomOffsetAndParent)
{
    const GeometryCase& c = GetParam();
    Ptr<Gel> gel = OpenRun(File(c.file));
    ClipView clip(c.parent);
    TestPane pane(&clip, *gel);
    pane.SetTransposed(c.transposed, false);
    if (c.aligned)
        pane.SetWarp(std::make_unique<LinearWarp>(1, 0, 1, 0, QRect(100, 0, 899, 499)), nullptr);
    // Zoom and offset are passed in rather than taken from the pane, so no frame has to be
    // requested or read.
    const GelPaneMS::FrameGeometry g = pane.ComputeFrameGeometry(c.zoom, c.offset);
    EXPECT_EQ(g.visible, c.expected.visible);
    EXPECT_EQ(g.extraction, c.expected.extraction);
    EXPECT_EQ(g.size, c.expected.size);
    EXPECT_EQ(g.origin, c.expected.origin);
    EXPECT_EQ(g.margins, c.expected.margins);
}

// Rectangles include both edges, so a 400 by 300 parent at zoom 1 gives 401 by 301 pixels. In
// MovedIntoTheImage, columns 199 to 999 are 801 * 0.5 = 400.5, rounded to 401, and the origin is
// -100 + 199 * 0.5 = -0.5, rounded to -1. When transposed, image columns run down the view: offset
// -20 and zoom 2 put view rows 0 to 300 at columns 10 to 160, and these 151 columns become 302
// pixels.
INSTANTIATE_TEST_SUITE_P(
    Panes, FrameGeometry,
    ::testing::Values(
        // V (200, 80, 1000, 680) moves into the image by (-1, -181) and is clipped; 400.5
        // rounds away from zero.
        GeometryCase{"MovedIntoTheImage", "large.ims", {400, 300}, {0.5f, 0.5f}, {-100, -40},
                     false, false,
                     {{199, 0, 999, 499}, {199, 0, 999, 499}, {401, 250}, {-1, -40}, {}}},
        GeometryCase{"WholeParentAtZoom1", "large.ims", {400, 300}, {1.0f, 1.0f}, {0, 0}, false,
                     false, {{0, 0, 400, 300}, {0, 0, 400, 300}, {401, 301}, {0, 0}, {}}},
        GeometryCase{"TransposedExchangesTheAxes", "large.ims", {400, 300}, {1.0f, 2.0f},
                     {0, -20}, true, false,
                     {{10, 0, 160, 400}, {10, 0, 160, 400}, {401, 302}, {0, 0}, {}}},
        // Clamped to the warp's columns 100..; the frame's empty left 50 pixels are filled
        // from the image.
        GeometryCase{"AlignedGrowsIntoTheEmptyParent", "large.ims", {400, 300}, {1.0f, 1.0f},
                     {-50, 0}, false, true,
                     {{100, 0, 450, 300}, {50, 0, 450, 300}, {401, 301}, {0, 0}, {50, 0, 0, 0}}},
        // Fitted before its first layout: no scale yet, so no part of the image is shown.
        GeometryCase{"NoScaleBeforeTheFirstLayout", "large.ims", {0, 0}, {0.0f, 0.0f}, {0, 0},
                     false, false, {}},
        GeometryCase{"InfiniteZoom", "small.ims", {400, 300}, {INFINITY, 1.0f}, {0, 0}, false,
                     false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GelPaneMSTest, NavigationSetsZoomAndOffset)
{
    Ptr<Gel> wide = OpenRun(File("wide.ims"));
    ClipView clip(QPoint(401, 300));
    TestPane pane(&clip, *wide);

    // The zoom is brought to a whole number of 128ths: 0.3 * 128 = 38.4 becomes 38.
    pane.ZoomAtPoint(QPoint(0, 0), ZoomScale{0.3f, 0.3f});
    EXPECT_EQ(pane.GetPaneZoom(), (ZoomScale{0.296875f, 0.296875f})); // 38 / 128

    // The centre of the image pixel is put at the view point: 100 - 10.5 * 2 = 79 and 50 - 20.5 *
    // 2 = 9.
    pane.ShowImagePointAt(QPoint(10, 20), QPoint(100, 50), ZoomScale{2.0f, 2.0f});
    EXPECT_EQ(pane.GetOffset(), QPoint(79, 9));

    // One step is half the parent's size in whole pixels: 401 / 2 = 200 across, and 300 / 2 = 150
    // down in the next call.
    pane.Scroll(1);
    EXPECT_EQ(pane.GetOffset(), QPoint(79 - 200, 9));
    pane.Scroll(2);
    EXPECT_EQ(pane.GetOffset(), QPoint(79 - 200, 9 + 150));
    // The offset moves by the second point minus the first, here (-3, 4).
    pane.ScrollBy(QPoint(5, 5), QPoint(2, 9));
    EXPECT_EQ(pane.GetOffset(), QPoint(79 - 203, 9 + 154));

    ClipView tall(QPoint(200, 400));
    TestPane transposed(&tall, *wide);
    transposed.SetTransposed(true, false);
    // The 20 rows now run across the 200 pixels and the 100 columns down the 400, so the zoom is
    // 10 by 4. Its x and y belong to the view's axes, not the image's.
    transposed.ExtractWholeImage(false);
    EXPECT_EQ(transposed.GetPaneZoom(), (ZoomScale{10.0f, 4.0f}));
    EXPECT_EQ(transposed.GetOffset(), QPoint(0, 0));
}

TEST_F(GelPaneMSTest, ReadsAndInstallsAFrameOnlyWhenItChanged)
{
    Ptr<Gel> gel = OpenRun(File("small.ims"));
    ClipView clip(QPoint(40, 30));
    ReadGate gate;
    // The gate also records the reads, which are counted further down.
    TestPane pane(&clip, *gel, &gate);
    // Zoom 1 and offset (0, 0) are the pane's first values: only a forced request asks.
    pane.ExtractWholeImage(false);
    EXPECT_EQ(pane.GetState(), GelPaneMS::kIdle);
    pane.RequestFrame();
    EXPECT_EQ(pane.GetState(), GelPaneMS::kRequested);
    m_pump.Pump();
    m_pump.WaitForWorker({&pane});
    // The worker has read the frame, but the pane shows it only after the next pump, which runs on
    // this thread.
    EXPECT_EQ(pane.GetState(), GelPaneMS::kExtracted);
    m_pump.Pump();
    ASSERT_EQ(pane.GetState(), GelPaneMS::kIdle);
    const GalvImage* image = pane.GetDisplayImage();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->GetSize(), QPoint(40, 30));
    // The image is indexed by row and then column, while PixelValue takes x first.
    EXPECT_EQ((*image)[29][39], PixelValue(39, 29));
    EXPECT_EQ((*image)[7][3], PixelValue(3, 7));
    EXPECT_EQ(pane.GetInstalledRect(), QRect(0, 0, 39, 29));
    EXPECT_EQ(pane.GetZoom(), (ZoomScale{1.0f, 1.0f}));
    EXPECT_EQ(pane.GetPixmapSize(), QPoint(40, 30));
    EXPECT_EQ(pane.GetMergeFactor(), 1.0f);

    // The same request again, not forced: read, found shown, nothing pending.
    RefreshMSImageManager::Get().RequestFrame(pane, pane.GetPaneZoom(), pane.GetOffset(),
                                              false);
    m_pump.Pump();
    m_pump.WaitForWorker({&pane});
    // The second request was really read, not dropped beforehand; the repeat is noticed only after
    // the read, so the pane is idle without another pump.
    EXPECT_EQ(gate.Read().size(), 2u);
    EXPECT_EQ(pane.GetState(), GelPaneMS::kIdle);
    EXPECT_FALSE(pane.HasPendingFrame());
    EXPECT_TRUE(RefreshMSImageManager::Get().GetDone().empty());
}

// Whatever way a frame comes to the display image (rows clamped as they are read or resampled,
// or the read frame copied after), it is the read frame clamped to 0 .. 65535, transposed with
// the pane, in the same display image object from frame to frame.
TEST_F(GelPaneMSTest, DisplayImageIsTheReadFrameClamped)
{
    Ptr<Gel> gel = OpenRun(File("clamped.ims"));
    ClipView clip(QPoint(300, 200));
    TestPane pane(&clip, *gel);
    MSDataAccess& access = *gel->GetDataAccess();
    struct Case
    {
        const char* name;
        ZoomScale zoom;
        QPoint offset;
        bool transposed;
        int threads;
    };
    // Remembers the image object of the first case, since later frames must reuse it even when
    // size or orientation changes.
    const GalvImage* first = nullptr;
    for (const Case& c : {Case{"1:1", {1.0f, 1.0f}, {-20, -30}, false, 1},
                          Case{"1:1 on 3 threads", {1.0f, 1.0f}, {-600, -250}, false, 3},
                          Case{"2:1", {2.0f, 2.0f}, {-100, -40}, false, 3},
                          Case{"at the image's corner", {1.0f, 1.0f}, {-800, -400}, false, 1},
                          Case{"reduced", {0.25f, 0.25f}, {0, 0}, false, 1},
                          Case{"reduced and resampled", {0.3f, 0.3f}, {-10, -5}, false, 1},
                          Case{"reduced on 3 threads", {0.3f, 0.3f}, {-10, -5}, false, 3},
                          Case{"transposed", {1.0f, 1.0f}, {-10, -50}, true, 1},
                          Case{"1:1 again", {1.0f, 1.0f}, {-5, -7}, false, 3}})
    {
        SCOPED_TRACE(c.name);
        // The thread count is a setting for the whole process, which is why it is set back to 0
        // after the loop.
        MSImageFile::ReaderInfo::SetReadThreads(c.threads);
        pane.SetTransposed(c.transposed, false);
        const GelPaneMS::FrameGeometry g = pane.ComputeFrameGeometry(c.zoom, c.offset);
        GelPaneMS::ExtractFrameParam request;
        request.pane = &pane;
        request.rect = g.extraction;
        request.size = g.size;
        request.origin = g.origin;
        request.force = true;
        // Reading and installing are called directly on this thread, without the manager or the
        // worker, so that each case runs to its end before the next.
        ASSERT_TRUE(pane.ExtractFrame(request));
        ASSERT_TRUE(pane.InstallFrame(g.extraction, g.size, g.origin));
        QRect rect;
        QPoint size;
        QPoint origin;
        // The expected frame is read again with the rectangle and size the pane reports, so both
        // reads cover the same pixels.
        pane.GetExtracted(rect, size, origin);
        NImage<int> frame;
        ASSERT_TRUE(access.ReadRegion(rect.left, rect.top, rect.right, rect.bottom, size, frame,
                                      nullptr));
        NImage<std::uint16_t> expected;
        // The copy into 16-bit pixels limits the values to 0 to 65535 and exchanges the axes when
        // asked, which gives the image the pane must show.
        NImage<int>::CopyTransposed(frame, expected, c.transposed);
        const GalvImage* image = pane.GetDisplayImage();
        ASSERT_NE(image, nullptr);
        if (first == nullptr)
            first = image;
        EXPECT_EQ(image, first);
        ASSERT_EQ(image->GetSize(), expected.GetSize());
        int clampedLow = 0;
        int clampedHigh = 0;
        for (int y = 0; y < expected.GetHeight(); ++y)
            for (int x = 0; x < expected.GetWidth(); ++x)
            {
                ASSERT_EQ((*image)[y][x], expected[y][x]) << "pixel " << x << ", " << y;
                // A comparison adds 1 when true, so these sums count the pixels at either limit.
                clampedLow += expected[y][x] == 0;
                clampedHigh += expected[y][x] == 65535;
            }
        // The file's values run from -20000 to 119999. A case without pixels at both limits would
        // prove nothing about clamping, so each has to contain some.
        EXPECT_GT(clampedLow, 0);
        EXPECT_GT(clampedHigh, 0);
    }
    MSImageFile::ReaderInfo::SetReadThreads(0);
}

TEST_F(GelPaneMSTest, AFailedReadLeavesThePaneIdleWithItsImage)
{
    // A folder of its own, because the file is deleted below and the suite's shared files must
    // stay.
    TempFolder folder;
    const std::string path = folder / "gone.ims";
    WriteIms(path, 40, 30);
    Ptr<Gel> gel = OpenRun(path);
    ClipView clip(QPoint(40, 30));
    TestPane pane(&clip, *gel);
    pane.RequestFrame();
    m_pump.Pump();
    m_pump.WaitForWorker({&pane});
    m_pump.Pump();
    ASSERT_NE(pane.GetDisplayImage(), nullptr);

    std::filesystem::remove(path);
    pane.RequestFrame();
    m_pump.Pump();
    m_pump.WaitForWorker({&pane});
    m_pump.Pump();
    EXPECT_EQ(pane.GetState(), GelPaneMS::kIdle);
    EXPECT_NE(pane.GetDisplayImage(), nullptr);
    EXPECT_FALSE(pane.HasPendingFrame());
}

namespace
{
enum class Event
{
    Request,    // a request is made
    ManagerRun, // after a request, the manager hands it over
    Flag,       // FlagForDeletion
};

struct TransitionCase
{
    const char* name;
    int from;
    Event event;
    int to;
    // True only where the manager itself has queued the pane. SetState changes the state alone, so
    // a pane merely put into the queued state has no node.
    bool queued; // the pane has a node in the worker's queue afterwards
};

class StateTransitions : public GelPaneMSTest, public ::testing::WithParamInterface<TransitionCase>
{
};
} // namespace

TEST_P(StateTransitions, OnTheUserInterfaceThread)
{
    // The worker is held reading another pane, so that it takes nothing else meanwhile.
    const TransitionCase& c = GetParam();
    Ptr<Gel> gel = OpenRun(File("small.ims"));
    ClipView clip(QPoint(40, 30));
    ReadGate gate;
    gate.Close();
    TestPane blocker(&clip, *gel, &gate);
    blocker.RequestFrame();
    m_pump.Pump();
    // Returns once the worker is inside the blocker's read. Without this wait the worker could
    // still be free to take the tested pane from the queue.
    gate.WaitForReads(1);

    auto pane = std::make_unique<TestPane>(&clip, *gel);
    RefreshMSImageManager& manager = RefreshMSImageManager::Get();
    switch (c.event)
    {
    case Event::Request:
        // The state is forced rather than reached by earlier steps, so each case starts directly
        // from the state it is about.
        pane->SetState(c.from);
        manager.RequestFrame(*pane, ZoomScale{1.0f, 1.0f}, QPoint(0, 0), false);
        break;
    case Event::ManagerRun:
        // The request comes before the forced state, as making it may itself change the state, and
        // the case needs its own starting state when the manager runs.
        manager.RequestFrame(*pane, ZoomScale{1.0f, 1.0f}, QPoint(0, 0), false);
        pane->SetState(c.from);
        RunDelayedCallbacks();
        // The request is used up in every case, also when the pane is being deleted and is not
        // queued.
        EXPECT_EQ(manager.GetRequestCount(), 0);
        break;
    case Event::Flag:
        pane->SetState(c.from);
        pane->FlagForDeletion();
        break;
    }
    EXPECT_EQ(pane->GetState(), c.to);
    const std::vector<GelPaneMS*> queue = manager.GetQueue();
    // Expecting a count of exactly 1 also rules out a pane queued twice.
    EXPECT_EQ(std::count(queue.begin(), queue.end(), pane.get()), c.queued ? 1 : 0);

    // The gate has to open before the wait at the end, since the blocker's read cannot finish
    // while it is closed.
    gate.Open();
    pane.reset();
    m_pump.WaitForWorker({&blocker});
}

// The states are single bits: 1 idle, 2 requested, 4 queued, 8 extracting, 16 extracted, then 32
// and 64 for deletion. A pane flagged while queued or being read goes to 32, and from 1, 2 or 16
// it goes straight to 64. A new request takes a pane back to 2 from idle, extracting or extracted,
// but leaves a queued one at 4.
INSTANTIATE_TEST_SUITE_P(
    Panes, StateTransitions,
    ::testing::Values(TransitionCase{"IdleRequested", 1, Event::Request, 2, false},
                      TransitionCase{"ExtractingRequested", 8, Event::Request, 2, false},
                      TransitionCase{"ExtractedRequested", 16, Event::Request, 2, false},
                      TransitionCase{"QueuedStaysQueued", 4, Event::Request, 4, false},
                      TransitionCase{"RequestedQueued", 2, Event::ManagerRun, 4, true},
                      TransitionCase{"ExtractingRequeued", 8, Event::ManagerRun, 4, true},
                      TransitionCase{"ExtractedRequeued", 16, Event::ManagerRun, 4, true},
                      TransitionCase{"HeldDeletionForgotten", 32, Event::ManagerRun, 64, false},
                      TransitionCase{"ReleasedForgotten", 64, Event::ManagerRun, 64, false},
                      TransitionCase{"QueuedFlagged", 4, Event::Flag, 32, false},
                      TransitionCase{"ExtractingFlagged", 8, Event::Flag, 32, false},
                      TransitionCase{"IdleFlagged", 1, Event::Flag, 64, false},
                      TransitionCase{"RequestedFlagged", 2, Event::Flag, 64, false},
                      TransitionCase{"ExtractedFlagged", 16, Event::Flag, 64, false}),
    [](const auto& info) { return std::string(info.param.name); });

// While the frame of a new zoom is read, a pane keeps its picture, aligned or not: it is never
// left blank in between.
TEST_F(GelPaneMSTest, APaneKeepsItsPictureWhileTheNextFrameIsRead)
{
    Ptr<Gel> gel = OpenRun(File("small.ims"));
    for (const bool aligned : {false, true})
    {
        SCOPED_TRACE(aligned ? "aligned" : "not aligned");
        ClipView clip(QPoint(40, 30));
        // A new gate for each round, so that its count of reads starts afresh and the second read
        // below is the zoomed one.
        ReadGate gate;
        TestPane pane(&clip, *gel, &gate);
        if (aligned)
            pane.SetWarp(std::make_unique<LinearWarp>(1, 0, 1, 0, QRect(0, 0, 39, 29)), nullptr);
        // The first frame must pass freely, for the test needs a picture to keep.
        gate.Open();
        pane.RequestFrame();
        m_pump.Pump();
        m_pump.WaitForWorker({&pane});
        m_pump.Pump();
        ASSERT_EQ(pane.GetState(), GelPaneMS::kIdle);
        const GalvImage* shown = pane.GetDisplayImage();
        ASSERT_NE(shown, nullptr);

        gate.Close();
        pane.ZoomAtPoint(QPoint(20, 15), ZoomScale{2.0f, 2.0f});
        m_pump.Pump();
        // Now the worker is held inside the second read, so the check below falls between the
        // request and its frame.
        gate.WaitForReads(2);
        EXPECT_EQ(pane.GetDisplayImage(), shown) << "while the next frame is read";

        gate.Open();
        // The worker has to finish before the round ends, because the pane, gate and clipping view
        // are locals of the loop.
        m_pump.WaitForWorker({&pane});
        m_pump.Pump();
        EXPECT_EQ(pane.GetState(), GelPaneMS::kIdle);
        EXPECT_NE(pane.GetDisplayImage(), nullptr);
    }
}
