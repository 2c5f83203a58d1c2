/*
 * Draws through XBufferDrawContext into a small in-memory XPixelBuffer and reads the pixels back,
 * so that rectangles, lines, polygons, pixmaps, saved areas, chain codes and text are pinned down
 * to the pixel. Some tests list the expected pixels or count them. Others draw the same figure a
 * second way, through a context of its own, and demand equal buffers, which is how pixel runs,
 * masks, rectangles and text boxes are held to plain lines or to fill-then-draw. The fixtures keep
 * one buffer and one context bound to it; Resize wipes the buffer between cases while pen, clip,
 * origin and raster mode stay set in the context. Colours given by number go through
 * GlobalColorTable, which is shared by the whole process, so tests set the entries whose colour
 * they check before drawing.
 */
#include "native/XBufferDrawContext.h"

#include "base/NString.h"
#include "native/QPixmap.h"
#include "native/TextRaster.h"
#include "native/XPixelBuffer.h"
#include "numeric/NChainCode.h"
#include "view/GlobalColorTable.h"
#include "view/NBaseView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
// Pixels read back as red, green, blue from the high byte down: kRedColor drawn on the buffer
// reads 0xFF0000.
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kGrey = 0x808080;
constexpr std::uint32_t kBlack = 0x000000;
const QColor kBlackColor(0, 0, 0);
const QColor kRedColor(255, 0, 0);

class XBufferDrawContextTest : public ::testing::Test
{
protected:
    // The context draws into this very buffer, so tests may resize, refill or assign the buffer
    // and go on using dc without building it again.
    XBufferDrawContextTest() : buffer(40, 40, kWhite), dc(buffer, nullptr) {}

    /// The pixels that differ from background, as "x,y" in row order.
    std::vector<std::string> Changed(std::uint32_t background = kWhite) const
    {
        // Row order means sorted by y, then by x, whatever way a figure was drawn. A line from
        // (5,1) to (1,1) is therefore listed from "2,1" to "5,1". A pixel painted in the
        // background colour itself does not show up here.
        std::vector<std::string> out;
        for (int y = 0; y < buffer.GetHeight(); ++y)
            for (int x = 0; x < buffer.GetWidth(); ++x)
                if (buffer.Get(x, y) != background)
                    out.push_back(std::to_string(x) + "," + std::to_string(y));
        return out;
    }

    /// Draws rects on a grey buffer under pen, and checks that every pixel is what drawing each
    /// one as its strokes leaves (a line pixel by pixel for one row or column, else a closed
    /// polyline). Answers the pixels changed.
    template <std::size_t N, class PenFn>
    std::size_t ExpectRectanglesLeaveTheirStrokes(const QRect (&rects)[N], const PenFn& pen)
    {
        // The reference picture gets its own buffer and context, so nothing left over in dc can
        // reach it; pen is applied to both sides and must set all the state that matters.
        XPixelBuffer expected(40, 40, kGrey);
        XBufferDrawContext strokes(expected, nullptr);
        pen(strokes);
        for (const QRect& r : rects)
        {
            // A rectangle of one row or column has no outline to walk round: a closed polyline
            // would go along the same pixels twice, which xor would undo.
            if (r.left == r.right || r.top == r.bottom)
            {
                // DrawLine leaves out its end pixel, so the end is put one past the inclusive
                // edge: QRect(8, 18, 10, 18) becomes a line from (8,18) to (11,18) and covers x 8
                // to 10. A single pixel counts as a row and gets a line of length one.
                strokes.DrawLine(QPoint(r.left, r.top), r.top == r.bottom
                                                            ? QPoint(r.right + 1, r.top)
                                                            : QPoint(r.left, r.bottom + 1));
                continue;
            }
            // Five points close the outline. Each leg leaves its end pixel to the next leg, and
            // the last one ends on the first corner, which the first leg has drawn, so with a
            // one-pixel pen every corner is drawn once.
            const QPoint corners[] = {{r.left, r.top},     {r.right, r.top}, {r.right, r.bottom},
                                      {r.left, r.bottom}, {r.left, r.top}};
            strokes.DrawPolyline(corners, 5);
        }
        // Resizing to the same size is used for its refill: it puts every pixel back to grey
        // before the second drawing.
        buffer.Resize(40, 40, kGrey);
        pen(dc);
        for (const QRect& r : rects)
            dc.DrawRectangle(r);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
            {
                // ASSERT_EQ cannot be used in a function that returns a value, so the mismatch is
                // reported with EXPECT_EQ and the return below stops at the first one. The 0 also
                // fails the caller's check for a least number of changed pixels.
                EXPECT_EQ(buffer.Get(x, y), expected.Get(x, y)) << x << "," << y;
                if (buffer.Get(x, y) != expected.Get(x, y))
                    return 0;
            }
        return Changed(kGrey).size();
    }

    // Must stay declared before dc: members are built in this order, and dc is built from the
    // buffer.
    XPixelBuffer buffer;
    XBufferDrawContext dc;
};

TEST_F(XBufferDrawContextTest, OnePixelRectangleDrawsExactlyThatPixel)
{
    dc.SetPenRGB(kBlackColor, 1);
    // QRect holds inclusive edges, so equal left and right with equal top and bottom is one pixel,
    // not an empty rectangle.
    dc.DrawRectangle(QRect(5, 7, 5, 7));
    EXPECT_EQ(Changed(), std::vector<std::string>{"5,7"});
}

TEST_F(XBufferDrawContextTest, RectangleOutlineLiesOnItsInclusiveEdges)
{
    dc.SetPenRGB(kBlackColor, 1);
    dc.DrawRectangle(QRect(2, 3, 10, 8));
    // The four corners and one pixel within each edge must be drawn.
    for (const QPoint p : {QPoint(2, 3), QPoint(10, 3), QPoint(10, 8), QPoint(2, 8), QPoint(6, 3),
                           QPoint(10, 5), QPoint(6, 8), QPoint(2, 5)})
        EXPECT_EQ(buffer.Get(p.x, p.y), kBlack) << p.x << "," << p.y;
    // These lie one step beyond the right, bottom and left edges, then one step inside two
    // opposite corners, so an outline that is shifted, too large or too thick is caught.
    for (const QPoint p : {QPoint(11, 3), QPoint(2, 9), QPoint(1, 3), QPoint(3, 4), QPoint(9, 7)})
        EXPECT_EQ(buffer.Get(p.x, p.y), kWhite) << p.x << "," << p.y;
    EXPECT_EQ(Changed().size(), 2u * (9 + 6) - 4); // 9 x 6 pixels, the corners once each
}

TEST_F(XBufferDrawContextTest, EmptyRectanglesDrawNothing)
{
    dc.SetPenRGB(kBlackColor, 1);
    // With inclusive edges a rectangle is empty when right is left - 1: QRect(5, 5, 4, 9) is 4 - 5
    // + 1 = 0 columns wide, and the next but one is 0 rows high. Neither may be turned round and
    // filled.
    dc.DrawRectangle(kEmptyRect);
    dc.FillRectRGB(QRect(5, 5, 4, 9), kBlackColor);
    dc.FillRectRGB(QRect(5, 5, 9, 4), kBlackColor);
    EXPECT_TRUE(Changed().empty());
}

struct LineCase
{
    const char* name;
    QPoint from;
    QPoint to;
    // In the order Changed gives, by row and then by column, not in drawing order: the up-right
    // line starts at (0,3) but lists it last.
    std::vector<std::string> pixels;
};

// A line from (1,1) to (5,1) covers x 1 to 4. Leaving out the end lets the legs of a polyline meet
// without drawing the shared point twice, which matters under xor. A line whose ends are equal
// therefore draws nothing.
TEST_F(XBufferDrawContextTest, LinesLeaveOutTheirEndPixel)
{
    const LineCase cases[] = {
        {"right", QPoint(1, 1), QPoint(5, 1), {"1,1", "2,1", "3,1", "4,1"}},
        {"left", QPoint(5, 1), QPoint(1, 1), {"2,1", "3,1", "4,1", "5,1"}},
        {"down", QPoint(3, 0), QPoint(3, 3), {"3,0", "3,1", "3,2"}},
        {"diagonal", QPoint(0, 0), QPoint(3, 3), {"0,0", "1,1", "2,2"}},
        {"up-right", QPoint(0, 3), QPoint(3, 0), {"2,1", "1,2", "0,3"}},
        {"single point", QPoint(4, 4), QPoint(4, 4), {}},
    };
    for (const LineCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        buffer.Resize(40, 40, kWhite);
        dc.SetPenRGB(kBlackColor, 1);
        dc.DrawLine(c.from, c.to);
        EXPECT_EQ(Changed(), c.pixels);
    }
}

TEST_F(XBufferDrawContextTest, FiguresXorDrawnTwiceLeaveTheBufferUnchanged)
{
    // Half the buffer is coloured and an ellipse crosses the border, so the undoing is checked
    // over different pixel values and not just over plain white.
    dc.FillRectRGB(QRect(0, 0, 19, 39), QColor(10, 200, 30));
    dc.SetPenRGB(kBlackColor, 1);
    dc.DrawEllipse(QRect(4, 4, 30, 20));
    const std::vector<std::uint32_t> before = buffer.GetPixels();
    GlobalColorTable::Set(QDrawContext::kColorDefaultXor, kRedColor);
    const QPoint star[] = {QPoint(20, 2), QPoint(31, 35), QPoint(3, 14), QPoint(37, 14),
                           QPoint(9, 35)};
    // Xor cancels only if both passes touch the same pixels with the same values equally often.
    // That includes the dashed rectangle at the end: its pattern has to begin at the same place in
    // each pass.
    auto drawAll = [&]()
    {
        dc.SetDefaultXorPen();
        dc.DrawRectangle(QRect(3, 3, 30, 30));
        dc.DrawLine(QPoint(0, 39), QPoint(39, 0));
        dc.DrawEllipse(QRect(5, 10, 25, 20));
        dc.DrawCross(QPoint(20, 20), 6);
        dc.FillRectRop(QPoint(8, 8), QPoint(16, 12), QColor(0, 255, 255), QDrawContext::kModeXor);
        dc.XorFillPolygon(star, 5, QDrawContext::kColorDefaultXor);
        dc.SetXorPenRGB(QColor(1, 2, 3), 3);
        dc.DrawPolyline(star, 5);
        dc.SetStyledXorPen(QDrawContext::kColorDefaultXor, 1, QDrawContext::kPenDashDot);
        dc.DrawRectangle(QRect(1, 1, 38, 38));
    };
    drawAll();
    // Without this check the test would also pass if drawAll drew nothing.
    EXPECT_NE(buffer.GetPixels(), before);
    drawAll();
    EXPECT_EQ(buffer.GetPixels(), before);
}

// XorFillPolygon changes the raster mode and does not put it back, so whatever is drawn next is
// still xored until a pen is set; SetPenRGB returns the mode to copy.
TEST_F(XBufferDrawContextTest, XorFillLeavesTheXorModeSetUntilTheNextPen)
{
    const QPoint triangle[] = {QPoint(0, 0), QPoint(10, 0), QPoint(0, 10)};
    dc.XorFillPolygon(triangle, 3, QDrawContext::kColorDefaultXor);
    EXPECT_EQ(dc.GetRasterMode(), QDrawContext::kModeXor);
    dc.SetPenRGB(kBlackColor, 1);
    EXPECT_EQ(dc.GetRasterMode(), QDrawContext::kModeCopy);
}

TEST_F(XBufferDrawContextTest, SelfIntersectingPolygonFillsEvenOdd)
{
    GlobalColorTable::Set(QDrawContext::kColorDefaultXor, kRedColor);
    // An outer square and an inner one in one outline: the inner one is a hole.
    const QPoint ring[] = {QPoint(2, 2),  QPoint(18, 2), QPoint(18, 18), QPoint(2, 18),
                           QPoint(2, 2),  QPoint(6, 6),  QPoint(14, 6),  QPoint(14, 14),
                           QPoint(6, 14), QPoint(6, 6)};
    // The outline goes from the outer square to the inner one along (2,2) to (6,6) and closes
    // along the same line backwards. Under the even-odd rule these two crossings cancel, so the
    // bridge leaves no mark.
    dc.XorFillPolygon(ring, 10, QDrawContext::kColorDefaultXor);
    // Pixels whose centres lie inside: 2..17 outside the hole 6..13.
    EXPECT_EQ(Changed().size(), 16u * 16u - 8u * 8u);
    // A polygon covers pixels by their centres, unlike DrawRectangle with its inclusive edges:
    // corners at 2 and 18 fill pixels 2 to 17, and pixel 18 stays white. The hole follows the same
    // rule, so pixel 5 is filled and pixels 6 to 13 are not.
    EXPECT_NE(buffer.Get(2, 2), kWhite);
    EXPECT_NE(buffer.Get(17, 17), kWhite);
    EXPECT_NE(buffer.Get(5, 10), kWhite);
    EXPECT_EQ(buffer.Get(18, 10), kWhite);
    EXPECT_EQ(buffer.Get(6, 6), kWhite);
    EXPECT_EQ(buffer.Get(13, 13), kWhite);

    // A pentagram: its centre pentagon is crossed twice and stays empty.
    buffer.Resize(40, 40, kWhite);
    const QPoint star[] = {QPoint(20, 2), QPoint(31, 35), QPoint(3, 14), QPoint(37, 14),
                           QPoint(9, 35)};
    // The first colour fills, the second draws the outline with the given width. The outline
    // covers the fill where both meet, as the vertex check at the end shows.
    dc.FillPolygonRGB(star, 5, kBlackColor, kRedColor, 1);
    EXPECT_EQ(buffer.Get(20, 20), kWhite);
    EXPECT_EQ(buffer.Get(22, 22), kWhite);
    EXPECT_EQ(buffer.Get(20, 6), kBlack);    // top arm
    EXPECT_EQ(buffer.Get(8, 15), kBlack);    // left arm
    EXPECT_EQ(buffer.Get(20, 2), 0xFF0000u); // outline vertex in the pen colour
}

struct DashCase
{
    const char* name;
    int style;
    QColor background;
    // What a pixel between two dashes must read: the background colour when it is opaque, or what
    // the buffer held before when the gaps are transparent.
    std::uint32_t gap;
    // Pixels drawn at the start of each period; the rest of the period is gap. A dash pen has 18
    // of 24, a dot pen 3 of 6.
    int dash;
    int period;
};

// A clipped line must be the unclipped one with pixels removed. The skipped part still counts for
// the dashes: the dotted line from x 0 draws 0 to 2 and 6 to 8, so inside the clip only x 6 is
// left. A pattern started afresh at the clip edge would draw x 3 to 5 instead.
TEST_F(XBufferDrawContextTest, ClippedLinesKeepTheirPixelsAndTheirDashPhase)
{
    struct ClipCase
    {
        const char* name;
        int style;
        std::vector<QPoint> points; // a polyline
        std::vector<std::string> pixels;
    };
    // Clip x 3..6, y 2..5.
    const ClipCase cases[] = {
        {"horizontal through", QDrawContext::kPenSolid, {{0, 3}, {10, 3}},
         {"3,3", "4,3", "5,3", "6,3"}},
        {"leftwards ending inside", QDrawContext::kPenSolid, {{10, 4}, {4, 4}},
         {"5,4", "6,4"}},
        {"vertical through", QDrawContext::kPenSolid, {{5, 0}, {5, 9}},
         {"5,2", "5,3", "5,4", "5,5"}},
        {"upwards ending at the edge", QDrawContext::kPenSolid, {{4, 9}, {4, 5}}, {}},
        {"outside", QDrawContext::kPenSolid, {{0, 0}, {9, 0}}, {}},
        // Dots of 3 on 3 off: the two legs outside move the pattern on by 15, so the last leg
        // (y 9 down to 3) is off for 3, on for y 6..4, off at 3.
        {"dotted after legs outside", QDrawContext::kPenDot, {{0, 0}, {0, 9}, {6, 9}, {6, 2}},
         {"6,4", "6,5"}},
        {"dotted through", QDrawContext::kPenDot, {{0, 4}, {10, 4}}, {"6,4"}},
    };
    for (const ClipCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        buffer.Resize(40, 40, kWhite);
        dc.SetClip(QRect(3, 2, 6, 5));
        // A fourth QColor value of 1 makes the gaps transparent, so the list of changed pixels
        // holds the dashes alone.
        dc.SetStyledPenRGB(kBlackColor, QColor(0, 0, 0, 1), c.style);
        dc.DrawPolyline(c.points.data(), int(c.points.size()));
        EXPECT_EQ(Changed(), c.pixels);
    }
}

TEST_F(XBufferDrawContextTest, PixelRunsLeaveWhatTheirOwnLinesLeave)
{
    // Runs in every direction, single pixels, runs cut by the clip or outside it, one diagonal.
    const std::vector<QDrawContext::PixelRun> runs = {
        {{2, 3}, {12, 3}},  {{12, 5}, {2, 5}},  {{4, 1}, {4, 14}},  {{6, 14}, {6, 1}},
        {{9, 9}, {9, 9}},   {{0, 20}, {30, 20}}, {{20, 0}, {20, 30}}, {{25, 30}, {25, 2}},
        {{-5, 8}, {3, 8}},  {{31, 4}, {39, 4}},  {{30, 22}, {38, 22}}, {{10, 10}, {16, 16}},
        {{14, 12}, {14, 12}},
        // Short runs within and just past a pattern's first dash, either way, one cut by the
        // clip at its start, and a run drawn twice.
        {{3, 24}, {5, 24}},   {{8, 24}, {6, 24}},  {{11, 23}, {11, 25}}, {{13, 26}, {13, 24}},
        {{-1, 25}, {2, 25}},  {{15, 25}, {18, 25}}, {{21, 26}, {20, 26}}, {{16, 22}, {16, 19}},
        {{3, 24}, {5, 24}}};
    struct RunCase
    {
        const char* name;
        int style;
        QColor background;
        int width;
        QPoint origin;
        // Cases that name no mode draw in copy mode.
        int mode = QDrawContext::kModeCopy;
    };
    const RunCase cases[] = {
        {"solid", QDrawContext::kPenSolid, kBlackColor, 1, QPoint(0, 0)},
        {"dotted, transparent gaps", QDrawContext::kPenDot, QColor(0, 0, 0, 1), 1, QPoint(1, 2)},
        {"dashed, opaque gaps", QDrawContext::kPenDashDot, QColor(0, 0, 255), 1, QPoint(-2, 1)},
        {"dotted, xor", QDrawContext::kPenDot, QColor(0, 0, 0, 1), 1, QPoint(2, -1),
         QDrawContext::kModeXor},
        {"dash-dot-dot, opaque gaps, xor", QDrawContext::kPenDashDotDot, QColor(0, 255, 0), 1,
         QPoint(0, 1), QDrawContext::kModeXor},
        {"wide", QDrawContext::kPenSolid, kBlackColor, 3, QPoint(0, 0)},
    };
    for (const RunCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both contexts get their state from this one function, so the two pictures can differ
        // only by the way they are drawn.
        const auto pen = [&](QDrawContext& context)
        {
            context.SetOrigin(c.origin);
            context.SetClip(QRect(1, 2, 29, 27));
            if (c.width > 1)
                context.SetPenRGB(kRedColor, c.width);
            else
                context.SetStyledPenRGB(kRedColor, c.background, c.style);
            // Must come after the pen, because SetPenRGB puts the mode back to copy.
            context.SetRasterMode(c.mode);
        };
        XPixelBuffer expected(40, 40, kGrey);
        XBufferDrawContext lines(expected, nullptr);
        pen(lines);
        for (const QDrawContext::PixelRun& run : runs)
        {
            const QPoint& a = run.a;
            const QPoint& b = run.b;
            // A run includes both its ends while a line leaves out its last pixel, so the end is
            // moved one step on in the run's own direction: {12,5} to {2,5} becomes a line ending
            // at (1,5), and the diagonal to (16,16) ends at (17,17). A run of one pixel has no
            // direction and goes one to the right.
            lines.DrawLine(a, a == b ? QPoint(a.x + 1, a.y)
                                     : QPoint(b.x + (b.x > a.x) - (b.x < a.x),
                                              b.y + (b.y > a.y) - (b.y < a.y)));
        }
        buffer.Resize(40, 40, kGrey);
        pen(dc);
        dc.DrawPixelRuns(runs.data(), int(runs.size()));
        // Two contexts that both drew nothing would agree as well; this makes sure that a fair
        // number of pixels was drawn.
        EXPECT_GT(Changed(kGrey).size(), 40U);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(buffer.Get(x, y), expected.Get(x, y)) << x << "," << y;
    }
}

TEST_F(XBufferDrawContextTest, APixelMaskLeavesWhatItsPixelsAsLinesOfTheirOwnLeave)
{
    // Masks of random bits over all 64 columns, reaching past the clip and the buffer on every
    // side, in each pen and mode.
    std::mt19937_64 random(3);
    // Fifty rows of 64 columns are larger than the 40 x 40 buffer, so from any position some part
    // of the mask is cut off.
    std::vector<std::uint64_t> rows(50);
    // The generator starts from a fixed seed, so the mask is the same in every run. Combining two
    // numbers with "and" leaves about a quarter of the bits set, which gives short runs with gaps
    // between them.
    for (std::uint64_t& row : rows)
        row = random() & random();
    // The two extremes that random rows would hardly bring: one unbroken run across all 64
    // columns, and a row with nothing to draw.
    rows[3] = ~std::uint64_t(0);
    rows[4] = 0;
    struct MaskCase
    {
        const char* name;
        int style;
        int width;
        int mode;
        QPoint topLeft;
        QPoint origin;
        // Two cases replace this with a clip that reaches far beyond the buffer, where the
        // buffer's own edges have to stop the drawing.
        QRect clip = QRect(1, 2, 33, 36);
    };
    const MaskCase cases[] = {
        {"solid", QDrawContext::kPenSolid, 1, QDrawContext::kModeCopy, QPoint(-12, -5),
         QPoint(0, 0)},
        {"dotted, inside", QDrawContext::kPenDot, 1, QDrawContext::kModeCopy, QPoint(3, 4),
         QPoint(1, 2)},
        {"dashed, xor", QDrawContext::kPenDashDot, 1, QDrawContext::kModeXor, QPoint(-30, 10),
         QPoint(-2, 1)},
        {"solid, or, far right", QDrawContext::kPenSolid, 1, QDrawContext::kModeOr,
         QPoint(25, -20), QPoint(0, 3)},
        {"wide", QDrawContext::kPenSolid, 3, QDrawContext::kModeCopy, QPoint(-2, -2),
         QPoint(0, 0)},
        {"solid, clip past the buffer", QDrawContext::kPenSolid, 1, QDrawContext::kModeCopy,
         QPoint(-20, -6), QPoint(-1, 2), QRect(-50, -50, 90, 90)},
        {"dotted, clip past the buffer, right", QDrawContext::kPenDot, 1,
         QDrawContext::kModeCopy, QPoint(10, 5), QPoint(1, -2), QRect(-50, -50, 90, 90)},
    };
    for (const MaskCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto pen = [&](QDrawContext& context)
        {
            context.SetOrigin(c.origin);
            context.SetClip(c.clip);
            if (c.width > 1)
                context.SetPenRGB(kRedColor, c.width);
            else
                context.SetStyledPenRGB(kRedColor, QColor(0, 0, 255), c.style);
            // Set last for the same reason as in the test of the pixel runs: choosing a pen can
            // change the mode.
            context.SetRasterMode(c.mode);
        };
        XPixelBuffer expected(40, 40, kGrey);
        XBufferDrawContext lines(expected, nullptr);
        pen(lines);
        for (int y = 0; y < int(rows.size()); ++y)
            for (int x = 0; x < 64; ++x)
                if ((rows[std::size_t(y)] >> x & 1) != 0)
                {
                    // Bit 0, the lowest, is the leftmost column of a row. In the first case the
                    // mask starts at (-12,-5), so bit 13 of row 7 falls on (1,2), the first pixel
                    // inside the clip.
                    const QPoint p = c.topLeft + QPoint(x, y);
                    // Each pixel is a line of its own, so a dashed pen starts its pattern anew
                    // every time and no mask pixel falls into a gap. A mask drawn as longer dashed
                    // runs would leave holes here.
                    lines.DrawLine(p, QPoint(p.x + 1, p.y));
                }
        buffer.Resize(40, 40, kGrey);
        pen(dc);
        dc.DrawPixelMask(c.topLeft, rows.data(), int(rows.size()));
        EXPECT_GT(Changed(kGrey).size(), 50U);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(buffer.Get(x, y), expected.Get(x, y)) << x << "," << y;
    }
}

// A dotted outline carries its pattern round the corners, starting at the top left and going
// right. For QRect(2, 3, 12, 9) the top leg takes 10 pixels, and 10 modulo 6 is 4, so the right
// leg begins with two gap pixels before its first dot.
TEST_F(XBufferDrawContextTest, ThinRectanglesLeaveWhatTheirStrokesLeave)
{
    // Outlines, one-row and one-column rectangles short and long, single pixels, clipped ones.
    const QRect rects[] = {QRect(2, 3, 12, 9),  QRect(5, 14, 6, 15),  QRect(8, 18, 10, 18),
                           QRect(14, 18, 17, 18), QRect(20, 2, 20, 4), QRect(22, 2, 22, 9),
                           QRect(25, 25, 25, 25), QRect(0, 28, 4, 33), QRect(27, 20, 27, 31),
                           QRect(3, 30, 7, 30),  QRect(34, 1, 36, 1)};
    struct PenCase
    {
        const char* name;
        int style;
        QColor background;
        int mode;
    };
    const PenCase cases[] = {
        {"solid", QDrawContext::kPenSolid, kBlackColor, QDrawContext::kModeCopy},
        {"solid, xor", QDrawContext::kPenSolid, kBlackColor, QDrawContext::kModeXor},
        {"dotted, transparent gaps", QDrawContext::kPenDot, QColor(0, 0, 0, 1),
         QDrawContext::kModeCopy},
        {"dotted, opaque gaps, xor", QDrawContext::kPenDot, QColor(0, 0, 255),
         QDrawContext::kModeXor},
    };
    for (const PenCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto pen = [&](QDrawContext& context)
        {
            // A moved origin together with a clip that cuts some rectangles makes sure that dashes
            // are counted from the rectangle's corner and not from the first visible pixel.
            context.SetOrigin(QPoint(1, -1));
            context.SetClip(QRect(1, 2, 33, 29));
            context.SetStyledPenRGB(kRedColor, c.background, c.style);
            context.SetRasterMode(c.mode);
        };
        EXPECT_GT(ExpectRectanglesLeaveTheirStrokes(rects, pen), 40U);
    }
}

TEST_F(XBufferDrawContextTest, StyledPensDashWithOpaqueOrTransparentGaps)
{
    const DashCase cases[] = {
        {"dash opaque", QDrawContext::kPenDash, QColor(0, 0, 255), 0x0000FF, 18, 24},
        {"dash transparent", QDrawContext::kPenDash, QColor(0, 0, 255, 1), kGrey, 18, 24},
        {"dot opaque", QDrawContext::kPenDot, QColor(255, 255, 255), kWhite, 3, 6},
    };
    // The line starts at x 0, so x modulo the period is the place in the pattern. With the dash
    // pen, x 0 to 17 are drawn, 18 to 23 are gap, and 24 to 38 are drawn again.
    for (const DashCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        buffer.Resize(40, 40, kGrey);
        dc.SetStyledPenRGB(kBlackColor, c.background, c.style);
        dc.DrawLine(QPoint(0, 5), QPoint(39, 5));
        for (int x = 0; x < 39; ++x)
        {
            SCOPED_TRACE(x);
            EXPECT_EQ(buffer.Get(x, 5), x % c.period < c.dash ? kBlack : c.gap);
        }
        EXPECT_EQ(buffer.Get(39, 5), kGrey); // end pixel
        EXPECT_EQ(buffer.Get(0, 4), kGrey);
    }
}

TEST_F(XBufferDrawContextTest, WidePenCoversASquareAndXorsEachPixelOnce)
{
    // White xored onto white gives black, and a second time gives white again. The squares of
    // neighbouring pixels overlap, so a pen that xored each square by itself would leave fewer
    // than 15 changed pixels.
    dc.SetXorPenRGB(QColor(255, 255, 255), 3);
    dc.DrawLine(QPoint(5, 5), QPoint(8, 5));
    // Pixels 5..7 with one row above and below and one column either side: 5 x 3.
    EXPECT_EQ(Changed().size(), 15u);
    EXPECT_EQ(buffer.Get(4, 4), kBlack);
    EXPECT_EQ(buffer.Get(8, 6), kBlack);
    EXPECT_EQ(buffer.Get(9, 5), kWhite);
}

TEST_F(XBufferDrawContextTest, WideRectanglesLeaveWhatTheirStrokesLeave)
{
    // Outlines large and small, one-row and one-column ones, single pixels, clipped ones, with
    // pens of even and odd widths in the modes that may draw a pixel again.
    const QRect rects[] = {QRect(2, 3, 12, 9),  QRect(5, 14, 6, 15),   QRect(8, 18, 10, 18),
                           QRect(20, 2, 20, 9), QRect(25, 25, 25, 25), QRect(0, 28, 4, 33),
                           QRect(27, 20, 30, 31), QRect(31, 1, 39, 6), QRect(14, 22, 16, 24)};
    struct PenCase
    {
        const char* name;
        int width;
        int mode;
    };
    // Copy, or and and give the same result when a pixel is drawn a second time; xor does not. The
    // last case therefore also fixes whether pixels under overlapping squares are touched an odd
    // or an even number of times.
    const PenCase cases[] = {
        {"2, copy", 2, QDrawContext::kModeCopy}, {"3, copy", 3, QDrawContext::kModeCopy},
        {"4, or", 4, QDrawContext::kModeOr},     {"5, and", 5, QDrawContext::kModeAnd},
        {"3, xor", 3, QDrawContext::kModeXor},
    };
    for (const PenCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto pen = [&](QDrawContext& context)
        {
            context.SetOrigin(QPoint(1, -1));
            context.SetClip(QRect(1, 2, 33, 29));
            context.SetPenRGB(QColor(200, 40, 90), c.width);
            context.SetRasterMode(c.mode);
        };
        EXPECT_GT(ExpectRectanglesLeaveTheirStrokes(rects, pen), 100U);
    }
}

TEST_F(XBufferDrawContextTest, WideCopyPenCoversItsSquaresInsideTheClip)
{
    // The outline of 4..9 x 4..9 with a 3-pixel pen covers 3..10 x 3..10 but the inside
    // 6..7 x 6..7; the clip keeps the columns up to 7.
    dc.SetClip(QRect(0, 0, 7, 39));
    dc.SetPenRGB(kBlackColor, 3);
    dc.DrawRectangle(QRect(4, 4, 9, 9));
    // Built row by row to match the order of Changed. Rows 3 to 10 and columns 3 to 7 make 40
    // pixels, less the 4 of the inside, so 36 are expected.
    std::vector<std::string> expected;
    for (int y = 3; y <= 10; ++y)
        for (int x = 3; x <= 7; ++x)
            if (x < 6 || y < 6 || y > 7)
                expected.push_back(std::to_string(x) + "," + std::to_string(y));
    EXPECT_EQ(Changed(), expected);
}

TEST_F(XBufferDrawContextTest, FramesStayInsideTheirRectangle)
{
    GlobalColorTable::Set(3, kBlackColor);
    // The 3 is a number in the colour table, set to black just above, and the 2 is the thickness.
    // A frame grows inwards from its rectangle, while a wide pen in DrawRectangle spreads to both
    // sides of the edge.
    dc.DrawFrame(QRect(2, 2, 9, 9), 3, 2);
    for (const QPoint p :
         {QPoint(2, 2), QPoint(3, 3), QPoint(9, 9), QPoint(8, 8), QPoint(9, 5), QPoint(5, 2)})
        EXPECT_EQ(buffer.Get(p.x, p.y), kBlack) << p.x << "," << p.y;
    for (const QPoint p : {QPoint(1, 1), QPoint(4, 4), QPoint(7, 7), QPoint(10, 5)})
        EXPECT_EQ(buffer.Get(p.x, p.y), kWhite) << p.x << "," << p.y;
    // The rectangle 2 to 9 is 8 pixels wide and high; two pixels of frame on each side leave 4 to
    // 7 empty, so 64 - 16 = 48 pixels are drawn.
    EXPECT_EQ(Changed().size(), 8u * 8u - 4u * 4u);

    buffer.Resize(40, 40, kWhite);
    dc.DrawEllipseFrame(QRect(2, 2, 20, 12), 3, 2);
    for (const std::string& p : Changed())
    {
        // stoi stops at the comma, so the whole text "12,7" gives the x value 12; the y value is
        // read from behind the comma.
        const int x = std::stoi(p);
        const int y = std::stoi(p.substr(p.find(',') + 1));
        EXPECT_TRUE(x >= 2 && x <= 20 && y >= 2 && y <= 12) << p;
    }
    // The middle of the rectangle must stay empty, since only a frame is drawn and no filled
    // ellipse.
    EXPECT_EQ(buffer.Get(11, 7), kWhite);
}

TEST_F(XBufferDrawContextTest, EllipseTouchesTheMiddleOfEachEdge)
{
    dc.SetPenRGB(kBlackColor, 1);
    // Edges 0 to 10 and 0 to 6 give 11 x 7 pixels, so each edge has a single middle pixel, at x 5
    // or y 3, for the outline to touch.
    dc.DrawEllipse(QRect(0, 0, 10, 6));
    for (const QPoint p : {QPoint(5, 0), QPoint(5, 6), QPoint(0, 3), QPoint(10, 3)})
        EXPECT_EQ(buffer.Get(p.x, p.y), kBlack) << p.x << "," << p.y;
    for (const QPoint p : {QPoint(0, 0), QPoint(10, 6), QPoint(5, 3), QPoint(11, 3)})
        EXPECT_EQ(buffer.Get(p.x, p.y), kWhite) << p.x << "," << p.y;
    // Mirror symmetric about both axes.
    for (int y = 0; y <= 6; ++y)
        for (int x = 0; x <= 10; ++x)
        {
            // Mirroring maps x to 10 - x and y to 6 - y, the inclusive far edges; rounding that
            // favours one side would show here.
            EXPECT_EQ(buffer.Get(x, y), buffer.Get(10 - x, y)) << x << "," << y;
            EXPECT_EQ(buffer.Get(x, y), buffer.Get(x, 6 - y)) << x << "," << y;
        }
}

TEST_F(XBufferDrawContextTest, ClipAndOriginApplyToEveryOperation)
{
    QPixmap pixmap;
    ASSERT_TRUE(pixmap.Create(40, 40, 40));
    const QPoint triangle[] = {QPoint(-20, -20), QPoint(60, -20), QPoint(-20, 60)};
    dc.SetOrigin(QPoint(2, 3));
    // The clip does not move with the origin, whereas drawing coordinates do. It keeps columns 5
    // to 9 and rows 6 to 8, which are the 15 pixels counted below.
    dc.SetClip(QRect(5, 6, 9, 8)); // device coordinates
    dc.FillRectRGB(QRect(-100, -100, 100, 100), kBlackColor);
    EXPECT_EQ(Changed().size(), 15u);
    buffer.Resize(40, 40, kWhite);
    dc.SetPenRGB(kBlackColor, 5);
    // With the origin at (2,3) this line runs along row 7, and its 5-pixel pen reaches rows 5 to
    // 9, so it covers the clip and would spill above and below it.
    dc.DrawLine(QPoint(-10, 4), QPoint(50, 4));
    dc.DrawEllipse(QRect(-5, -5, 30, 30));
    dc.FillPolygonRGB(triangle, 3, kBlackColor);
    dc.DrawPixmap(pixmap, QRect(0, 0, 39, 39), 1.0, 1.0);
    const std::vector<std::string> changed = Changed();
    // Together with the first and last pixel, the count shows that the changed pixels span the
    // clip and fill it completely.
    EXPECT_EQ(changed.size(), 15u);
    EXPECT_EQ(changed.front(), "5,6");
    EXPECT_EQ(changed.back(), "9,8");

    buffer.Resize(40, 40, kWhite);
    dc.SetClip(kMaximalRect);
    dc.DrawRectangle(QRect(0, 0, 0, 0));
    dc.SetPenRGB(kBlackColor, 1);
    dc.DrawRectangle(QRect(1, 1, 1, 1));
    EXPECT_EQ(buffer.Get(3, 4), kBlack);
}

class PixmapDrawingTest : public XBufferDrawContextTest
{
protected:
    /// 2 x 2: red, green / blue, black.
    void MakeQuad()
    {
        ASSERT_TRUE(quad.Create(2, 2, DibRowWidth(2)));
        // Four different colours, none of them white, so a swapped row or column shows up and
        // every drawn pixel counts as changed.
        quad.GetRow(0)[0] = 0xFF0000;
        quad.GetRow(0)[1] = 0x00FF00;
        quad.GetRow(1)[0] = 0x0000FF;
        quad.GetRow(1)[1] = 0x000000;
    }

    QPixmap quad;
};

TEST_F(PixmapDrawingTest, StretchRepeatsTheNearestSourcePixel)
{
    MakeQuad();
    QRect out;
    dc.DrawPixmap(quad, QRect(0, 0, 1, 1), 3.0, 3.0, QPoint(4, 5), &out);
    EXPECT_EQ(out, QRect(4, 5, 9, 10));
    // Each source pixel becomes a block of 3 x 3: x 4 to 6 take source column 0 and x 7 to 9 take
    // column 1, by integer division. Two blocks each way make the 36 pixels counted below.
    for (int y = 5; y <= 10; ++y)
        for (int x = 4; x <= 9; ++x)
            EXPECT_EQ(buffer.Get(x, y), quad.GetRow((y - 5) / 3)[(x - 4) / 3]) << x << "," << y;
    EXPECT_EQ(Changed().size(), 36u);

    // Without a position the destination is the source scaled: pixel (1, 0) at 2x lands on
    // (2, 0)..(3, 1); the source is cut to the pixmap.
    buffer.Resize(40, 40, kWhite);
    dc.DrawPixmap(quad, QRect(1, 0, 5, 0), 2.0, 2.0, kUnsetPoint, &out);
    EXPECT_EQ(out, QRect(2, 0, 3, 1));
    EXPECT_EQ(Changed(), (std::vector<std::string>{"2,0", "3,0", "2,1", "3,1"}));
    EXPECT_EQ(buffer.Get(3, 1), 0x00FF00u);
}

TEST_F(PixmapDrawingTest, OneToOneCopyTakesEachRowFromItsSourceColumnUnderTheClip)
{
    // 29 columns with a byte above the colour in every pixel; drawn from column 3 of row 1,
    // clipped on both sides, so that runs start off their first column and end off a block.
    QPixmap wide;
    ASSERT_TRUE(wide.Create(29, 4, DibRowWidth(29)));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 29; ++x)
            wide.GetRow(y)[x] = 0xAB000000u | std::uint32_t(y << 16 | x << 8 | (x ^ y));
    dc.SetClip(QRect(6, 0, 27, 39));
    // Source columns 3 to 28 go to x 2 to 27, so the pixel at x comes from column x - 2 + 3. The
    // clip starts at 6, where the copy must begin with source column 7 and not with column 3.
    dc.DrawPixmap(wide, QRect(3, 1, 28, 3), 1.0, 1.0, QPoint(2, 7));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const bool inside = x >= 6 && x <= 27 && y >= 7 && y <= 9;
            // The extra byte on top of each source pixel must not show in the colour read back, so
            // it is masked off the expected value.
            const std::uint32_t expected =
                inside ? wide.GetRow(y - 7 + 1)[x - 2 + 3] & 0xFFFFFFu : kWhite;
            EXPECT_EQ(buffer.Get(x, y), expected) << x << "," << y;
        }
}

// A copy of more than a megabyte takes another path than a small one (its stores bypass the
// cache): the same pixels, with runs starting off a 16-byte boundary and ending off a block.
TEST_F(PixmapDrawingTest, LargeOneToOneCopyTakesEachPixelUnderTheClip)
{
    // After clipping, 1016 columns by 299 rows of 4 bytes are copied, 1215136 bytes in all, which
    // is still more than a megabyte. Smaller sizes or a tighter clip could take the test off the
    // large path without any failure to show it.
    constexpr int kWidth = 1031;
    constexpr int kHeight = 300;
    QPixmap wide;
    ASSERT_TRUE(wide.Create(kWidth, kHeight, DibRowWidth(kWidth)));
    // The unsigned product wraps round and scatters the bits, so neighbouring pixels differ and a
    // copy shifted by a column or a row cannot match by chance.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            wide.GetRow(y)[x] = 0xAB000000u | std::uint32_t(y << 12 ^ x * 2654435761u);
    buffer.Resize(1100, 320, kWhite);
    dc.SetClip(QRect(5, 0, 1020, 319));
    dc.DrawPixmap(wide, QRect(3, 1, kWidth - 1, kHeight - 1), 1.0, 1.0, QPoint(2, 7));
    // Mismatches are counted and only the first five printed; a failure for each of the 352000
    // pixels would bury the report.
    int wrong = 0;
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 1100; ++x)
        {
            const bool inside = x >= 5 && x <= 1020 && y >= 7 && y <= 7 + kHeight - 2;
            const std::uint32_t expected =
                inside ? wide.GetRow(y - 7 + 1)[x - 2 + 3] & 0xFFFFFFu : kWhite;
            if (buffer.Get(x, y) != expected && ++wrong <= 5)
                ADD_FAILURE() << x << "," << y << ": " << buffer.Get(x, y) << " not " << expected;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(PixmapDrawingTest, ConstantAlphaBlendsSourceOver)
{
    MakeQuad();
    quad.rasterOperation = QPixmap::kAlphaBlend;
    // Alpha runs from 0 to 255. Red over white gives 127 + 128 = 255 in the red channel and 127,
    // or 0x7F, in the other two.
    quad.alpha = 128;
    dc.DrawPixmap(quad, QRect(0, 0, 1, 1), 1.0, 1.0);
    // white x 127 / 255 + colour x 128 / 255, rounded
    EXPECT_EQ(buffer.Get(0, 0), 0xFF7F7Fu);
    EXPECT_EQ(buffer.Get(1, 0), 0x7FFF7Fu);
    EXPECT_EQ(buffer.Get(1, 1), 0x7F7F7Fu);
}

TEST_F(PixmapDrawingTest, MaskAndImageCombineThroughAndThenOr)
{
    buffer.Resize(40, 40, kGrey);
    QPixmap mask;
    QPixmap image;
    ASSERT_TRUE(mask.Create(2, 1, 4));
    ASSERT_TRUE(image.Create(2, 1, 4));
    mask.GetRow(0)[0] = 0x000000; // opaque
    mask.GetRow(0)[1] = 0xFFFFFF; // see-through
    // The image has to be black where the mask is white, because or would otherwise add its bits
    // to the background that should show through.
    image.GetRow(0)[0] = 0x00FF00;
    image.GetRow(0)[1] = 0x000000;
    mask.rasterOperation = QPixmap::kSrcAnd;
    image.rasterOperation = QPixmap::kSrcPaint;
    // The mask goes first: and with 0 clears the first pixel to black, and with 0xFFFFFF keeps the
    // second. Then or puts the image into the cleared place, 0 | 0x00FF00, and leaves 0x808080 | 0
    // as it was. In the other order the mask would wipe out the image.
    dc.DrawPixmap(mask, QRect(0, 0, 1, 0), 1.0, 1.0, QPoint(10, 10));
    dc.DrawPixmap(image, QRect(0, 0, 1, 0), 1.0, 1.0, QPoint(10, 10));
    EXPECT_EQ(buffer.Get(10, 10), 0x00FF00u);
    EXPECT_EQ(buffer.Get(11, 10), kGrey);
    EXPECT_EQ(Changed(kGrey), std::vector<std::string>{"10,10"});
}

TEST_F(XBufferDrawContextTest, SavedAreaRepairsTheBackgroundAfterDrawing)
{
    dc.FillRectRGB(QRect(0, 0, 39, 19), QColor(1, 2, 3));
    dc.SetPenRGB(kBlackColor, 1);
    dc.DrawLine(QPoint(0, 0), QPoint(39, 39));
    const std::vector<std::uint32_t> before = buffer.GetPixels();
    QPixmap store;
    dc.SetOrigin(QPoint(1, 1));
    // Saving and restoring use drawing coordinates, so the origin must be the same for both calls.
    // The fill in between stays within the saved area; anything outside it would not be repaired.
    dc.SaveArea(QRect(10, 15, 19, 24), store);
    EXPECT_EQ(store.GetSize(), QPoint(10, 10));
    dc.FillRectRGB(QRect(12, 17, 17, 22), QColor(200, 0, 0));
    EXPECT_NE(buffer.GetPixels(), before);
    dc.RestoreArea(QRect(10, 15, 19, 24), store);
    EXPECT_EQ(buffer.GetPixels(), before);

    // Saving an empty area must also empty a store that was used before, so that no pixels of an
    // earlier area remain in it.
    dc.SaveArea(kEmptyRect, store);
    EXPECT_EQ(store.GetSize(), QPoint(0, 0));
    EXPECT_FALSE(store.HasBitmap());
}

TEST_F(XBufferDrawContextTest, SavedAreaAcrossTheBufferEdgesReadsZeroOutsideAndRestoresOnlyInside)
{
    // Every pixel gets a value of its own, since x stays below 64, and the + 1 keeps (0,0) from
    // being zero. Zero in the store can therefore only mean a place outside the buffer.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            buffer.GetRow(y)[x] = std::uint32_t(y * 64 + x + 1);
    const XPixelBuffer pattern = buffer;
    const QPoint origin(2, -3);
    dc.SetOrigin(origin);
    // One store, first filled with nonzero pixels that each area must overwrite.
    QPixmap store;
    dc.SaveArea(QRect(0, 5, 29, 34), store);
    // Areas in drawing coordinates: over the top-left corner, the bottom-right corner, one
    // row inside, and wholly outside.
    for (const QRect area : {QRect(-6, -1, 4, 7), QRect(33, 38, 45, 50), QRect(-10, 10, 50, 10),
                             QRect(60, 0, 70, 5)})
    {
        SCOPED_TRACE(std::to_string(area.left) + "," + std::to_string(area.top));
        buffer = pattern;
        // The store takes the size of the whole area, even where it lies outside the buffer, so
        // that its rows and columns keep matching the area. The pattern is read outside its bounds
        // for comparison, where Get has to answer zero.
        dc.SaveArea(area, store);
        ASSERT_EQ(store.GetSize(), area.GetSize());
        for (int y = 0; y < store.GetSize().y; ++y)
            for (int x = 0; x < store.GetSize().x; ++x)
                ASSERT_EQ(store.GetRow(y)[x],
                          pattern.Get(area.left + origin.x + x, area.top + origin.y + y))
                    << x << "," << y;

        // Put back 3 right and 5 down under a clip: only the clipped part changes.
        const QRect clip(4, 4, 30, 33);
        dc.SetClip(clip);
        const QRect moved = QRect::Translated(area, QPoint(3, 5));
        // Zeros saved from outside are written too when they land inside the clip. For the first
        // area, pixel (4,4) takes column 5 of row 3 of the store, which was saved from (1,-1), and
        // so becomes 0.
        dc.RestoreArea(moved, store);
        // Takes the narrow clip away again before the next area is saved.
        dc.SetClip(buffer.GetBounds());
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
            {
                // The clip is in device coordinates but moved is in drawing coordinates, so the
                // pixel is tested against each in its own system.
                const QPoint at(x - origin.x, y - origin.y);
                const bool written = clip.Contains(QPoint(x, y)) && moved.Contains(at);
                const std::uint32_t expected =
                    written ? store.GetRow(at.y - moved.top)[at.x - moved.left]
                            : pattern.Get(x, y);
                ASSERT_EQ(buffer.Get(x, y), expected) << x << "," << y;
            }
    }
}

/// Maps model points by halving them (a zoomed-out image pane), or not at all.
class HalvingView : public NBaseView
{
public:
    explicit HalvingView(bool halve) : NBaseView(nullptr), m_halve(halve) {}
    QPoint ModelToViewPoint(const QPoint& p) const override
    {
        // Integer division sends two neighbouring points to one view pixel: 6 and 7 both become 3.
        // The chain codes here use no negative coordinates, where the division would round towards
        // zero.
        return m_halve ? QPoint(p.x / 2, p.y / 2) : p;
    }

private:
    bool m_halve;
};

TEST_F(XBufferDrawContextTest, ChainCodesDrawAndFillTheirOutline)
{
    GlobalColorTable::Set(3, kBlackColor);
    const NChainCode chain(QRect(2, 2, 5, 4));
    HalvingView identity(false);
    dc.SetPenRGB(kBlackColor, 1);
    dc.DrawChainCode(chain, identity);
    // The ten border pixels of the 4 x 3 rectangle, each once.
    EXPECT_EQ(Changed(), (std::vector<std::string>{"2,2", "3,2", "4,2", "5,2", "2,3", "5,3", "2,4",
                                                   "3,4", "4,4", "5,4"}));

    buffer.Resize(40, 40, kWhite);
    dc.FillChainCode(chain, 3, identity);
    // Filling includes the border, so all 4 x 3 pixels are drawn, two more than the outline has.
    EXPECT_EQ(Changed().size(), 12u);

    // Zoomed out, model points fall together on view pixels: still the view rectangle's border.
    buffer.Resize(40, 40, kWhite);
    HalvingView halving(true);
    // Xor with white shows repeated drawing: a view pixel touched twice would be white again. The
    // model points (0,0), (1,0) and (0,1) all fall on view pixel (0,0), which must still be drawn
    // just once.
    dc.SetXorPenRGB(QColor(255, 255, 255), 1);
    dc.DrawChainCode(NChainCode(QRect(0, 0, 7, 3)), halving);
    EXPECT_EQ(Changed(),
              (std::vector<std::string>{"0,0", "1,0", "2,0", "3,0", "0,1", "1,1", "2,1", "3,1"}));
}

TEST_F(XBufferDrawContextTest, CoverageBlendsInCopyModeAndThresholdsInXor)
{
    // Full, just above half, none, and just below half: the two middle values lie on either side
    // of the limit that xor drawing uses.
    const std::uint8_t coverage[] = {255, 128, 0, 127};
    dc.SetPenRGB(kBlackColor, 1);
    dc.CompositeCoverage(QPoint(3, 3), 4, 1, coverage, 4, kBlackColor);
    EXPECT_EQ(buffer.Get(3, 3), kBlack);
    EXPECT_EQ(buffer.Get(4, 3), 0x7F7F7Fu); // white x 127 / 255
    EXPECT_EQ(buffer.Get(5, 3), kWhite);

    buffer.Resize(40, 40, kWhite);
    // Xor cannot mix in part of a colour and still be undone by drawing again, so coverage becomes
    // all or nothing: 128 draws the pixel and 127 leaves it.
    dc.SetXorPenRGB(kBlackColor, 1);
    dc.CompositeCoverage(QPoint(3, 3), 4, 1, coverage, 4, QColor(255, 255, 255));
    EXPECT_EQ(Changed(), (std::vector<std::string>{"3,3", "4,3"}));
}

TEST(XBufferDrawContextScene, SameSceneGivesTheSamePixels)
{
    GlobalColorTable::Set(QDrawContext::kColorDefaultXor, kRedColor);
    // Buffer, context and pixmap are made anew in each call, so a difference between the two
    // pictures could only come from state kept elsewhere or from memory that was never set.
    auto render = []()
    {
        XPixelBuffer buffer(64, 48, kWhite);
        XBufferDrawContext dc(buffer, nullptr);
        QPixmap pixmap;
        (void)pixmap.Create(3, 3, 4);
        pixmap.GetRow(1)[1] = 0x123456;
        pixmap.rasterOperation = QPixmap::kAlphaBlend;
        pixmap.alpha = 77;
        const QPoint star[] = {QPoint(20, 2), QPoint(31, 35), QPoint(3, 14), QPoint(37, 14),
                               QPoint(9, 35)};
        dc.SetPenRGB(kBlackColor, 1);
        dc.DrawRectangle(QRect(0, 0, 63, 47));
        dc.FillPolygonRGB(star, 5, QColor(0, 0, 200), kBlackColor, 2);
        dc.DrawEllipse(QRect(30, 10, 60, 40));
        dc.SetStyledPenRGB(kBlackColor, QColor(0, 0, 0, 1), QDrawContext::kPenDashDotDot);
        dc.DrawLine(QPoint(0, 45), QPoint(63, 20));
        dc.DrawPixmap(pixmap, QRect(0, 0, 2, 2), 4.0, 4.0, QPoint(40, 30));
        dc.SetDefaultXorPen();
        dc.DrawCross(QPoint(32, 24), 10);
        // The lambda returns by value, so the pixels are copied out before the local buffer is
        // gone.
        return buffer.GetPixels();
    };
    EXPECT_EQ(render(), render());
}

// Text through the context: the context's font, the box with its one-pixel left margin, the
// origin and the clip.
class ContextTextTest : public ::testing::Test
{
protected:
    ContextTextTest() : buffer(60, 40, kWhite), dc(buffer, nullptr) { dc.SetFont(font); }

    static NString Text(const char* text)
    {
        NString out;
        out.SetText(text, int(std::strlen(text)));
        return out;
    }

    /// Pixels of buffer that differ from the white background, inside rect.
    static int ChangedIn(const XPixelBuffer& pixels, const QRect& rect)
    {
        // Ink is counted wherever a pixel is not exactly white, so the pale edge pixels of
        // smoothed letters count as well.
        int count = 0;
        for (int y = 0; y < pixels.GetHeight(); ++y)
            for (int x = 0; x < pixels.GetWidth(); ++x)
                if (rect.Contains(QPoint(x, y)) && pixels.Get(x, y) != kWhite)
                    ++count;
        return count;
    }

    QFont font{QFont::kSansSerif, 18, QFont::kNormal};
    XPixelBuffer buffer;
    XBufferDrawContext dc;
    // Draws and measures without a context, to give the result that dc must reach by its own way.
    TextRaster raster;
};

TEST_F(ContextTextTest, TextSizeUsesTheContextFont)
{
    const QFontRecord& record = font.GetRecord();
    const int lineHeight = raster.GetLineHeight(record);
    // A line break at the end counts as the start of another line, so the height is two lines
    // although the second has no text. The width is two pixels more than the bare extent of the
    // letter.
    const QPoint size = dc.GetTextSize(Text("W\n"));
    EXPECT_EQ(size.x, raster.GetTextExtent(record, "W", 1) + 2);
    EXPECT_EQ(size.y, 2 * lineHeight);

    // The QFont is a temporary that is gone before the size is asked for, so the context has to
    // hold on to what it needs from it.
    dc.SetFont(QFont(QFont::kSansSerif, 36, QFont::kNormal));
    EXPECT_GT(dc.GetTextSize(Text("W")).y, lineHeight);
    // After ReleaseFont the context goes on measuring with its default font; neither of the fonts
    // set before may still count.
    dc.ReleaseFont();
    const QFontRecord fallback = XBufferDrawContext::DefaultFont();
    EXPECT_EQ(dc.GetTextSize(Text("W")).y, raster.GetLineHeight(fallback));
}

TEST_F(ContextTextTest, TextGoesOnePixelRightOfTheBoxMovedByTheOrigin)
{
    dc.SetOrigin(QPoint(4, 3));
    dc.DrawTextRGB(QPoint(2, 1), QPoint(40, 25), Text("Hi"), kBlackColor, QColor(255, 255, 255, 1),
                   0);

    // The box starts at (2,1) + (4,3) = (6,4) and, being 40 x 25, ends at (45,28). The text
    // rectangle begins one column later, at 7, for the left margin, while its right edge stays
    // where it is.
    XPixelBuffer expected(60, 40, kWhite);
    raster.DrawTextInBox(expected, expected.GetBounds(), QRect(7, 4, 45, 28), Text("Hi"),
                         font.GetRecord(), kBlackColor, 0);
    // Shows that the reference holds ink at all, or two blank buffers would count as equal.
    EXPECT_GT(ChangedIn(expected, expected.GetBounds()), 0);
    EXPECT_EQ(buffer.GetPixels(), expected.GetPixels());
}

TEST_F(ContextTextTest, OpaqueBackgroundFillsTheWholeBoxTransparentLeavesIt)
{
    struct Case
    {
        const char* name;
        QColor background;
        bool filled;
    };
    for (const Case& c : {Case{"opaque", QColor(128, 128, 128), true},
                          Case{"transparent", QColor(128, 128, 128, 1), false}})
    {
        SCOPED_TRACE(c.name);
        buffer.Resize(60, 40, kWhite);
        dc.DrawTextRGB(QPoint(5, 6), QPoint(30, 20), Text("Ag"), kBlackColor, c.background, 0);
        const QRect box(5, 6, 34, 25);
        // The left margin column never gets ink.
        for (int y = box.top; y <= box.bottom; ++y)
            EXPECT_EQ(buffer.Get(5, y), c.filled ? kGrey : kWhite) << y;
        if (c.filled)
        {
            // Every pixel of the opaque box differs from white, be it background, ink or a mix of
            // the two, so the count is the whole area.
            EXPECT_EQ(ChangedIn(buffer, box), 30 * 20);
        }
        EXPECT_GT(ChangedIn(buffer, box), 0);
        // Equal counts for the box and for the whole buffer mean that nothing was drawn outside
        // the box.
        EXPECT_EQ(ChangedIn(buffer, buffer.GetBounds()), ChangedIn(buffer, box));
    }
}

TEST_F(ContextTextTest, ClipBoundsTextAndBackground)
{
    dc.SetOrigin(QPoint(10, 0));
    dc.SetClip(QRect(14, 8, 30, 20));
    GlobalColorTable::Set(1, QColor(0, 0, 0));
    GlobalColorTable::Set(64, QColor(128, 128, 128));
    // The numbers 1 and 64 are the table entries set above, for text and background. The box
    // begins at device (10,5), above and to the left of the clip, so both are cut on those sides.
    dc.DrawText(QPoint(0, 5), Text("Wide text here"), 1, 64, 0);
    EXPECT_EQ(buffer.Get(14, 8), kGrey);
    EXPECT_GT(ChangedIn(buffer, QRect(14, 8, 30, 20)), 0);
    EXPECT_EQ(ChangedIn(buffer, buffer.GetBounds()), ChangedIn(buffer, QRect(14, 8, 30, 20)));

    // Drawn over the clipped text without a refill; the counts still agree only if the rotated
    // text keeps to the clip as well.
    dc.DrawRotatedText(QPoint(10, 30), 90, Text("Up"), 1);
    EXPECT_EQ(ChangedIn(buffer, buffer.GetBounds()), ChangedIn(buffer, QRect(14, 8, 30, 20)));
}

TEST_F(ContextTextTest, RotatedTextTurnsACopyOfTheFontAroundThePoint)
{
    GlobalColorTable::Set(1, QColor(0, 0, 0));
    dc.SetOrigin(QPoint(2, 0));
    dc.DrawRotatedText(QPoint(10, 35), 90, Text("Up"), 1);

    XPixelBuffer expected(60, 40, kWhite);
    QFontRecord turned = font.GetRecord();
    // Ninety degrees are 900 here, as the escapement counts in tenths of a degree. Only this copy
    // is turned; the check further down makes sure that the context did not turn the font it was
    // given.
    turned.escapement = 900;
    raster.DrawTextAtPoint(expected, expected.GetBounds(), QPoint(12, 35), Text("Up"), turned,
                           kBlackColor);
    EXPECT_EQ(buffer.GetPixels(), expected.GetPixels());
    EXPECT_EQ(font.GetRecord().escapement, 0);
    // Turned upwards: ink taller than wide.
    int top = 40, bottom = -1, left = 60, right = -1;
    // Finds the smallest box around the ink. The starting values lie beyond the buffer's edges, so
    // the first ink pixel replaces all four.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            if (buffer.Get(x, y) != kWhite)
            {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_GT(bottom - top, right - left);
}

// Text on an opaque box leaves what filling the box and then drawing the text without one
// leaves: every pixel of the box, clipped, moved by the origin, over pixels with a top byte.
TEST_F(ContextTextTest, OpaqueBoxGivesTheBoxFilledThenTheText)
{
    struct Case
    {
        const char* name;
        const char* text;
        QPoint origin;
        QRect clip;
        QPoint point;
        QPoint size;
        unsigned format;
    };
    // Larger than the buffer on every side, so that in these cases the buffer's edges are the only
    // limit.
    const QRect all(-100, -100, 200, 200);
    const Case cases[] = {
        {"label", "1234", QPoint(0, 0), all, QPoint(3, 4), QPoint(40, 18), 0},
        {"moved and clipped", "1234", QPoint(5, -2), QRect(0, 0, 30, 14), QPoint(3, 4),
         QPoint(40, 18), 0},
        {"off the buffer", "1234", QPoint(0, 0), all, QPoint(-9, 30), QPoint(40, 18), 0},
        {"lines", "gjy\nAb", QPoint(0, 0), all, QPoint(3, 2), QPoint(50, 36), 0},
        {"text let out", "WWWWW\nWWWWW", QPoint(0, 0), all, QPoint(3, 4), QPoint(20, 10),
         TextFormat::kNoClip},
        {"empty box", "1234", QPoint(0, 0), all, QPoint(3, 4), QPoint(0, 18), 0},
    };
    const QColor box(40, 200, 90);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Draws the same case in one of two ways on a fresh target: the box filled first with
        // transparent text on top, or both in a single call.
        const auto draw = [&](bool filledFirst)
        {
            XPixelBuffer target(60, 40, 0);
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 60; ++x)
                    target.GetRow(y)[x] = 0xA5000000u | std::uint32_t(x * 4 << 8 | y * 6);
            XBufferDrawContext context(target, nullptr);
            context.SetFont(font);
            context.SetOrigin(c.origin);
            context.SetClip(c.clip);
            if (filledFirst)
            {
                // The far edges are inclusive, hence the - 1. For the case with width 0 the right
                // edge comes out at 2, left of the left edge 3, and nothing is filled.
                context.FillRectRGB(QRect(c.point.x, c.point.y, c.point.x + c.size.x - 1,
                                          c.point.y + c.size.y - 1),
                                    box);
                context.DrawTextRGB(c.point, c.size, Text(c.text), kRedColor,
                                    QColor(0, 0, 0, 1), c.format);
            }
            else
                context.DrawTextRGB(c.point, c.size, Text(c.text), kRedColor, box, c.format);
            return target.GetPixels();
        };
        const std::vector<std::uint32_t> expected = draw(true);
        EXPECT_EQ(draw(false), expected);
    }
}

TEST_F(ContextTextTest, SameTextGivesTheSamePixels)
{
    // A fresh context each time, with only the font shared, so the second drawing must not depend
    // on what the first one left behind.
    const auto render = [this]
    {
        XPixelBuffer target(60, 40, kWhite);
        XBufferDrawContext context(target, nullptr);
        context.SetFont(font);
        context.DrawTextRGB(QPoint(1, 1), QPoint(50, 30), Text("Peak 1\n42.5"), kRedColor,
                            QColor(0, 0, 255), 0);
        return target.GetPixels();
    };
    EXPECT_EQ(render(), render());
}
} // namespace
