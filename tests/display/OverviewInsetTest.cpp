#include "display/OverviewInset.h"

#include "command/CommandContext.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "display/GelPane.h"
#include "display/MoveGelParam.h"
#include "msrun/Gel.h"
#include "native/QGrayPixmap.h"
#include "native/XBufferDrawContext.h"
#include "native/XPixelBuffer.h"

#include "GelPaneWorld.h"
#include "PaneMouseScript.h"
#include "PaneWorld.h"
#include "TempFolder.h"
#include "UiFakes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The overview inset over a pane's clipping view: its placement and thumbnail, the two
// mappings, the rebuild rule, the drawing, and the drag of its frame recorded as "Move Image".
namespace
{
constexpr int kWidth = 200;
constexpr int kHeight = 150;

class RecordingCmd : public NCmd
{
public:
    explicit RecordingCmd(int number)
        : NCmd(NStr("Recording"), 16, CommandContext::kAlways, 15, number, -1, true),
          m_number(number)
    {
        NCommandManager::Instance().AddCommand(this);
    }
    ~RecordingCmd() override { NCommandManager::Instance().RemoveCommand(this); }
    int GetId() const override { return m_number; }
    bool Execute(CommandContext&) override { return false; }

private:
    int m_number;
};

/// The raster colour of a colour-table entry.
std::uint32_t TableColour(int entry)
{
    XPixelBuffer one(1, 1, 0);
    XBufferDrawContext context(one, nullptr);
    context.FillRect(QRect(0, 0, 0, 0), entry);
    return one.Get(0, 0);
}

/// Two panes of one 200 x 150 run, each in a 400 x 300 clip of its own, shown at zoom 4 with
/// the overview on; a is pressed.
class OverviewInsetTest : public ::testing::Test
{
protected:
    OverviewInsetTest()
    {
        WriteIms(m_folder / "run.ims", kWidth, kHeight);
        m_gel = OpenRun(m_folder / "run.ims");
        SetContrast(*m_gel, 0, 60000, 1.0f, 0);
        a = ShowPane(*m_gel, m_clipA, m_pump, ZoomScale{4.0f, 4.0f}, QPoint(-200, -150));
        b = ShowPane(*m_gel, m_clipB, m_pump, ZoomScale{4.0f, 4.0f}, QPoint(-200, -150));
        m_host.sheetPanes = {a.get(), b.get()};
        m_host.state.sheet = FakeSheet();
        m_host.overview = true;
    }

    /// The clip of pane drawn with its inset into a raster of the clip's size.
    XPixelBuffer DrawInset(GelPane& pane, ClipView& clip)
    {
        const QPoint size = clip.GetSize();
        XPixelBuffer buffer(size.x, size.y, 0);
        XBufferDrawContext context(buffer, &clip);
        pane.GetOverviewInset().Draw(context);
        return buffer;
    }

    /// Brings the frame requested by a move in.
    void Settle()
    {
        m_pump.Pump();
        m_pump.WaitForWorker({a.get(), b.get()});
        m_pump.Pump();
    }

    ProgramPalettes m_palettes;
    IdlePump m_pump;
    TempFolder m_folder;
    Ptr<Gel> m_gel;
    ClipView m_clipA{QPoint(400, 300)};
    ClipView m_clipB{QPoint(400, 300)};
    TestSheetHost m_host;
    FakeTimeline m_timeline;
    ScriptedInput m_input{m_timeline};
    RecordingCmd m_move{GelPane::kMoveImageCommand};
    std::unique_ptr<GelPane> a;
    std::unique_ptr<GelPane> b;
};
} // namespace

TEST_F(OverviewInsetTest, AQuarterSizedThumbnailSitsInTheBottomRightCorner)
{
    const OverviewInset& inset = a->GetOverviewInset();
    (void)DrawInset(*a, m_clipA);
    // 400 x 300: 100 x 75 from (301, 226); the last column and row lie beyond the clip.
    EXPECT_EQ(inset.GetInsetRect(), QRect(301, 226, 400, 300));
    ASSERT_NE(inset.GetPixmap(), nullptr);
    EXPECT_EQ(inset.GetPixmap()->GetSize(), QPoint(100, 75));
    EXPECT_FALSE(inset.IsBuiltSwapped());
    // The visible area, image (50, 37) to (150, 112), as a frame on the thumbnail.
    EXPECT_EQ(inset.GetFrame(), QRect(326, 245, 376, 282));
    EXPECT_EQ(inset.GetFrameCenter(), inset.GetFrame().GetCenter());
}

TEST_F(OverviewInsetTest, TheMappingsRoundAtPixelCentres)
{
    OverviewInset& inset = a->GetOverviewInset();
    (void)DrawInset(*a, m_clipA);
    struct Case
    {
        QPoint image;
        QPoint inset;
    };
    // x' = round(301 + 100 (x + 0.499999) / 200), y' = round(226 + 75 (y + 0.499999) / 150).
    const Case cases[] = {
        {{0, 0}, {301, 226}},
        {{99, 74}, {351, 263}},
        {{199, 149}, {401, 301}},
        {{1, 1}, {302, 227}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(inset.ImageToInset(k.image), k.inset) << k.image.x << "," << k.image.y;
    // Back: x = round((x' - 301) 200 / 100 - 0.499999).
    EXPECT_EQ(inset.InsetToImage(QPoint(301, 226)), QPoint(0, 0));
    EXPECT_EQ(inset.InsetToImage(QPoint(351, 263)), QPoint(100, 74));
    EXPECT_EQ(inset.InsetToImage(QPoint(400, 300)), QPoint(198, 148));

    // Exchanged axes: the image's y runs across the thumbnail.
    a->SetTransposed(true, false);
    (void)DrawInset(*a, m_clipA);
    EXPECT_EQ(inset.ImageToInset(QPoint(0, 149)), QPoint(401, 226));
    EXPECT_EQ(inset.InsetToImage(QPoint(400, 226)), QPoint(0, 148));
}

TEST_F(OverviewInsetTest, AResizeRebuildsTheThumbnailUnlessAnAxisHoldsTheWholeRun)
{
    OverviewInset& inset = a->GetOverviewInset();
    struct Case
    {
        const char* name;
        QPoint clip;
        bool rebuilt;
        QPoint size;
    };
    const Case cases[] = {
        {"first drawing", {400, 300}, true, {100, 75}},
        {"same size", {400, 300}, false, {100, 75}},
        {"narrower", {200, 300}, true, {50, 75}},
        // 1000 x 800 asks for 250 x 200: the run has 200 x 150, read at full size.
        {"larger than the run", {1000, 800}, true, {200, 150}},
        {"larger still: both axes are whole", {1200, 1000}, false, {200, 150}},
        {"wider only: the height stays whole", {1000, 1000}, false, {200, 150}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        m_clipA.SetBounds(QRect(0, 0, k.clip.x - 1, k.clip.y - 1));
        Settle();
        const int before = inset.GetBuildCount();
        (void)DrawInset(*a, m_clipA);
        ASSERT_NE(inset.GetPixmap(), nullptr);
        EXPECT_EQ(inset.GetBuildCount() != before, k.rebuilt);
        EXPECT_EQ(inset.GetPixmap()->GetSize(), k.size);
    }
}

// The thumbnail follows the run's contrast as the pane does: raising the contrast after the
// first drawing shows the raised contrast in the thumbnail, pixel for pixel as a thumbnail made
// afresh with it; the same contrast again keeps the thumbnail.
TEST_F(OverviewInsetTest, TheThumbnailFollowsTheRunsContrast)
{
    OverviewInset& inset = a->GetOverviewInset();
    SetContrast(*m_gel, 0, 65535, 1.0f, 0, true);
    const XPixelBuffer low = DrawInset(*a, m_clipA);
    const int builds = inset.GetBuildCount();

    SetContrast(*m_gel, 0, 3000, 1.0f, 0, true);
    const XPixelBuffer raised = DrawInset(*a, m_clipA);
    EXPECT_EQ(inset.GetBuildCount(), builds + 1);
    inset.ReleasePixmap();
    const XPixelBuffer fresh = DrawInset(*a, m_clipA);
    const QRect r = inset.GetInsetRect();
    int stale = 0;
    int differing = 0;
    for (int y = r.top; y <= std::min(r.bottom, 299); ++y)
        for (int x = r.left; x <= std::min(r.right, 399); ++x)
        {
            stale += raised.Get(x, y) != fresh.Get(x, y) ? 1 : 0;
            differing += raised.Get(x, y) != low.Get(x, y) ? 1 : 0;
        }
    EXPECT_EQ(stale, 0);
    EXPECT_GT(differing, 100) << "the raised contrast shows";

    const int again = inset.GetBuildCount();
    SetContrast(*m_gel, 0, 3000, 1.0f, 0, true);
    (void)DrawInset(*a, m_clipA);
    EXPECT_EQ(inset.GetBuildCount(), again);
}

TEST_F(OverviewInsetTest, ExchangedAxesRebuildTheThumbnailTransposed)
{
    OverviewInset& inset = a->GetOverviewInset();
    // 200 x 200 asked: the whole run either way.
    m_clipA.SetBounds(QRect(0, 0, 799, 799));
    Settle();
    const XPixelBuffer plain = DrawInset(*a, m_clipA);
    ASSERT_NE(inset.GetPixmap(), nullptr);
    EXPECT_FALSE(inset.IsBuiltSwapped());
    EXPECT_EQ(inset.GetPixmap()->GetSize(), QPoint(200, 150));
    const QPoint samples[] = {QPoint(3, 140), QPoint(120, 7), QPoint(0, 0), QPoint(199, 149),
                              QPoint(57, 88)};
    std::vector<std::uint32_t> expected;
    for (const QPoint& p : samples)
    {
        const QPoint at = inset.ImageToInset(p);
        expected.push_back(plain.Get(at.x, at.y));
    }

    a->SetTransposed(true, false);
    const XPixelBuffer swapped = DrawInset(*a, m_clipA);
    ASSERT_NE(inset.GetPixmap(), nullptr);
    EXPECT_TRUE(inset.IsBuiltSwapped());
    EXPECT_EQ(inset.GetPixmap()->GetSize(), QPoint(150, 200));
    // Each run pixel shows in the same colour, across where it ran down.
    for (std::size_t i = 0; i < std::size(samples); ++i)
    {
        const QPoint at = inset.ImageToInset(samples[i]);
        EXPECT_EQ(swapped.Get(at.x, at.y), expected[i]) << samples[i].x << "," << samples[i].y;
    }
}

TEST_F(OverviewInsetTest, TheFrameCrossAndSelectionBoxAreDrawnInTheirColours)
{
    a->SetSelectionBox(QRect(10, 10, 49, 29), QPoint(10, 10));
    const XPixelBuffer drawn = DrawInset(*a, m_clipA);
    const OverviewInset& inset = a->GetOverviewInset();
    const QRect frame = inset.GetFrame();
    const QPoint c = inset.GetFrameCenter();
    EXPECT_EQ(drawn.Get(frame.left, frame.top + 3), TableColour(OverviewInset::kFrameColor));
    EXPECT_EQ(drawn.Get(c.x - 8, c.y), TableColour(OverviewInset::kFrameColor));
    EXPECT_EQ(drawn.Get(c.x, c.y), TableColour(OverviewInset::kCrossColor));
    EXPECT_EQ(drawn.Get(c.x + 2, c.y), TableColour(OverviewInset::kCrossColor));
    EXPECT_EQ(drawn.Get(inset.GetInsetRect().left - 1, c.y),
              TableColour(OverviewInset::kBorderColor));
    const QPoint box = inset.ImageToInset(QPoint(30, 10));
    EXPECT_EQ(drawn.Get(box.x, box.y), TableColour(OverviewInset::kSelectionColor));
}

TEST_F(OverviewInsetTest, NoInsetWhileTheOverviewIsOffOrTheCellTooSmall)
{
    OverviewInset& inset = a->GetOverviewInset();
    (void)DrawInset(*a, m_clipA);
    ASSERT_NE(inset.GetPixmap(), nullptr);
    m_host.overview = false;
    const XPixelBuffer off = DrawInset(*a, m_clipA);
    EXPECT_EQ(inset.GetPixmap(), nullptr);
    EXPECT_FALSE(inset.Contains(QPoint(350, 250)));
    EXPECT_FALSE(inset.OnMouseDown(0, inset.GetFrameCenter()));
    for (int x = 290; x < 400; x += 7)
        EXPECT_EQ(off.Get(x, 280), 0u);

    // A quarter of a side under 2 pixels: nothing is read or drawn, nothing divides by zero.
    m_host.overview = true;
    for (const QPoint size : {QPoint(5, 5), QPoint(4, 400), QPoint(400, 1)})
    {
        m_clipA.SetBounds(QRect(0, 0, size.x - 1, size.y - 1));
        const XPixelBuffer small = DrawInset(*a, m_clipA);
        EXPECT_TRUE(inset.GetInsetRect().IsEmpty());
        EXPECT_FALSE(inset.Contains(QPoint(size.x - 1, size.y - 1)));
        for (const std::uint32_t pixel : small.GetPixels())
            EXPECT_EQ(pixel, 0u);
    }
}

TEST_F(OverviewInsetTest, APressGrabsTheFrameWithinTenPixels)
{
    OverviewInset& inset = a->GetOverviewInset();
    (void)DrawInset(*a, m_clipA);
    const QRect frame = inset.GetFrame();
    ASSERT_LE(frame.right + 11, inset.GetInsetRect().right);
    const int undos = a->GetUndoList().GetUndoStack().GetCount();
    m_input.Drag(QPoint(frame.right + 11, frame.top), {QPoint(frame.right + 11, frame.top)});
    EXPECT_FALSE(inset.OnMouseDown(0, QPoint(frame.right + 11, frame.top)));
    EXPECT_TRUE(inset.Contains(QPoint(frame.right + 11, frame.top)));
    m_input.steps.clear();
    m_input.Drag(QPoint(frame.right + 10, frame.top), {QPoint(frame.right + 10, frame.top)});
    EXPECT_TRUE(inset.OnMouseDown(0, QPoint(frame.right + 10, frame.top)));
    // Pressed and released in place: nothing moved and no record is left.
    EXPECT_EQ(a->GetUndoList().GetUndoStack().GetCount(), undos);
    EXPECT_EQ(m_move.GetRecordedParameters().GetCount(), 0);
    EXPECT_EQ(a->GetOffset(), QPoint(-200, -150));
}

TEST_F(OverviewInsetTest, ADragStopsAtTheEdgeAndTheReleaseShowsTheDraggedArea)
{
    OverviewInset& inset = a->GetOverviewInset();
    (void)DrawInset(*a, m_clipA);
    const QRect frame = inset.GetFrame();
    const QPoint grab = inset.GetFrameCenter() + QPoint(3, 2);
    m_input.Drag(grab, {grab + QPoint(20, 5), grab + QPoint(200, 200)});
    const int undos = a->GetUndoList().GetUndoStack().GetCount();
    EXPECT_TRUE(inset.OnMouseDown(0, grab));
    // Pushed to the thumbnail's bottom-right corner, its size kept.
    const QRect dragged = inset.GetFrame();
    EXPECT_EQ(dragged.right, inset.GetInsetRect().right);
    EXPECT_EQ(dragged.bottom, inset.GetInsetRect().bottom);
    EXPECT_EQ(dragged.GetSize(), frame.GetSize());
    EXPECT_EQ(a->GetUndoList().GetUndoStack().GetCount(), undos + 1);
    ASSERT_EQ(m_move.GetRecordedParameters().GetCount(), 1);
    QPoint image;
    QPoint screen;
    MoveGelParam::GetValues(*m_move.GetRecordedParameters()[0], image, screen);
    // Replayed, the pixel under the press lands there again.
    EXPECT_EQ(screen, grab);

    // The pane shows exactly the image area under the dragged frame.
    QRect area;
    area.SetFromPoints(inset.InsetToImage(QPoint(dragged.left, dragged.top)),
                       inset.InsetToImage(QPoint(dragged.right, dragged.bottom)));
    // The area fills the clip: its width and height scaled to 400 x 300, its corner at (0, 0).
    const ZoomScale zoom = a->GetPaneZoom();
    const QPoint offset = a->GetOffset();
    EXPECT_FLOAT_EQ(zoom.x, 400.0f / float(area.GetSize().x));
    EXPECT_FLOAT_EQ(zoom.y, 300.0f / float(area.GetSize().y));
    EXPECT_NEAR(offset.x, -area.left * zoom.x, 0.5);
    EXPECT_NEAR(offset.y, -area.top * zoom.y, 0.5);
    EXPECT_EQ(QPoint(int((screen.x - offset.x) / zoom.x), int((screen.y - offset.y) / zoom.y)),
              image);
    // Untouched without a modifier key.
    EXPECT_EQ(b->GetOffset(), QPoint(-200, -150));
}

TEST_F(OverviewInsetTest, AGrabAtTheFrameCentreMovesItToo)
{
    OverviewInset& inset = a->GetOverviewInset();
    (void)DrawInset(*a, m_clipA);
    const QRect frame = inset.GetFrame();
    const QPoint grab = inset.GetFrameCenter();
    m_input.Drag(grab, {grab + QPoint(-6, 0), grab + QPoint(-10, -4)});
    EXPECT_TRUE(inset.OnMouseDown(0, grab));
    EXPECT_EQ(inset.GetFrame(), QRect::Translated(frame, QPoint(-10, -4)));
}

TEST_F(OverviewInsetTest, AModifierShiftsTheOtherPanesByThePanesPixelDisplacement)
{
    OverviewInset& inset = a->GetOverviewInset();
    (void)DrawInset(*a, m_clipA);
    const QPoint grab = inset.GetFrameCenter();
    const QPoint before = a->MapPointTo(QPoint(0, 0), &m_clipA);
    const int undosB = b->GetUndoList().GetUndoStack().GetCount();

    // In place with Ctrl: b gets its record all the same, and nothing moves.
    m_input.Drag(grab, {grab});
    EXPECT_TRUE(inset.OnMouseDown(NMouseEvent::kControl, grab));
    EXPECT_EQ(b->GetUndoList().GetUndoStack().GetCount(), undosB + 1);
    EXPECT_EQ(b->GetOffset(), QPoint(-200, -150));

    m_input.steps.clear();
    m_input.Drag(grab, {grab + QPoint(-4, -3), grab + QPoint(-8, -6)});
    EXPECT_TRUE(inset.OnMouseDown(NMouseEvent::kControl, grab));
    Settle();
    const QPoint after = a->MapPointTo(QPoint(0, 0), &m_clipA);
    EXPECT_NE(after, before);
    EXPECT_EQ(b->GetOffset(), QPoint(-200, -150) + (after - before));
    EXPECT_EQ(b->GetUndoList().GetUndoStack().GetCount(), undosB + 2);
}
