/*
 * Checks kept drawings by reaching the same pixels along two paths and comparing the buffers.
 * Pixels go into a scratch filled with kUnwritten, Take keeps them in a drawing, and Replay writes
 * them through a draw context, either directly or by way of a KeptReplayBatch with or without a
 * KeptComposition. The plainer path serves as the reference: one replay after another, one take of
 * the whole picture, a composition built anew, or a run on one thread. Later tests also compare
 * byte counts and the kept rows and colour tables, since equal pixels alone would not show a
 * different encoding. Random input comes from generators with constant seeds, so adding or moving
 * a call to random() changes all the data after it.
 */
#include "display/KeptLayerDrawing.h"

#include "native/XBufferDrawContext.h"
#include "native/XPixelBuffer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
/// A drawing of size pixels: runs long and short, far-apart single pixels, a few colours.
KeptLayerDrawing MakeDrawing(const QPoint& size, std::mt19937& random)
{
    // Starts as kUnwritten throughout, so that the gaps left between runs are pixels the drawing
    // does not keep.
    XPixelBuffer scratch(size.x, size.y, KeptLayerDrawing::kUnwritten);
    for (int y = 0; y < size.y; ++y)
    {
        std::uint32_t* row = scratch.GetRow(y);
        int x = int(random() % 7);
        while (x < size.x)
        {
            // One run in four is 8 to 37 pixels long, the others 1 to 3, which gives both long
            // runs and nearly single pixels in the same row.
            const int length = random() % 4 == 0 ? 8 + int(random() % 30) : 1 + int(random() % 3);
            const std::uint32_t colour = 0x10101 * (1 + random() % 5);
            // The run is cut at the right edge, since x + length may pass it: at x 690 in a row of
            // 700, a run of 30 writes 10 pixels.
            for (int i = x; i < std::min(x + length, size.x); ++i)
                row[i] = colour;
            // Gaps past 255 pixels now and then.
            x += length + (random() % 8 == 0 ? 300 : 1 + int(random() % 12));
        }
    }
    KeptLayerDrawing drawing;
    // Reset gives the drawing its size before the first Take. QRect corners are inclusive here,
    // hence the size less one.
    drawing.Reset(size);
    // EXPECT rather than ASSERT, because a fatal gtest assertion returns without a value and so
    // compiles in void functions only.
    EXPECT_TRUE(drawing.Take(scratch, QPoint(0, 0), QRect(0, 0, size.x - 1, size.y - 1)));
    return drawing;
}

// Where and how much of a drawing shows in a buffer.
struct Placement
{
    // Buffer position of the drawing's pixel (0, 0): with origin (-30, 7), drawing pixel (30, 0)
    // lands on buffer pixel (0, 7).
    QPoint origin;
    // Inclusive corners in buffer pixels, not in those of the drawing, so moving the origin does
    // not move the clip.
    QRect clip;
};
} // namespace

// Replays the drawings one by one into one buffer and through a batch into another, then expects
// equal buffers. No composition is passed, so this covers the batch alone.
TEST(KeptLayerDrawingTest, DrawingsWrittenTogetherGiveWhatEachInTurnGives)
{
    std::mt19937 random(5);
    const QPoint size(700, 60);
    // The elements of a braced list are evaluated from left to right, so the three drawings take
    // their numbers from the generator in a set order. The third is smaller, so rows 40 to 59 and
    // columns from 650 on come from the first two at origin (0, 0).
    const KeptLayerDrawing drawings[] = {MakeDrawing(size, random), MakeDrawing(size, random),
                                         MakeDrawing(QPoint(650, 40), random)};
    // The same origin and clip, shifted origins (a reference pane elsewhere), narrow clips,
    // a clip off the drawing.
    const std::vector<std::vector<Placement>> cases = {
        {{{0, 0}, {0, 0, 699, 59}}, {{0, 0}, {0, 0, 699, 59}}, {{0, 0}, {0, 0, 699, 59}}},
        {{{-30, 7}, {0, 0, 699, 59}}, {{0, 0}, {0, 0, 699, 59}}, {{12, -5}, {0, 0, 699, 59}}},
        {{{0, 0}, {40, 3, 333, 50}}, {{5, 2}, {0, 10, 699, 20}}, {{0, 0}, {300, 0, 301, 59}}},
        {{{0, 0}, {0, 0, 699, 59}}, {{0, 70}, {0, 0, 699, 59}}, {{-3, 0}, {0, 0, 699, 59}}},
    };
    for (std::size_t c = 0; c < cases.size(); ++c)
    {
        SCOPED_TRACE(testing::Message() << "case " << c);
        // The background 0x123456 is not among the colours MakeDrawing uses, so a pixel written
        // where a drawing holds nothing, or missed where it holds one, shows up in the comparison.
        XPixelBuffer oneByOne(size.x, size.y, 0x123456);
        XPixelBuffer together(size.x, size.y, 0x123456);
        {
            XBufferDrawContext a(oneByOne, nullptr);
            XBufferDrawContext b(together, nullptr);
            KeptReplayBatch batch;
            for (std::size_t i = 0; i < std::size(drawings); ++i)
            {
                // Both contexts get the same origin and clip before each drawing. They change
                // again before the flush, so the batch has to use the values that held at the time
                // of Add.
                for (XBufferDrawContext* context : {&a, &b})
                {
                    context->SetOrigin(cases[c][i].origin);
                    context->SetClip(cases[c][i].clip);
                }
                drawings[i].Replay(a);
                batch.Add(drawings[i], b);
            }
            // Nothing is written before the flush.
            EXPECT_EQ(together.GetPixels(), XPixelBuffer(size.x, size.y, 0x123456).GetPixels());
            batch.Flush();
            EXPECT_TRUE(batch.IsEmpty());
        }
        // Without this, two untouched buffers would pass the comparison below.
        EXPECT_NE(oneByOne.GetPixels(), XPixelBuffer(size.x, size.y, 0x123456).GetPixels());
        EXPECT_EQ(together.GetPixels(), oneByOne.GetPixels());
    }
}

namespace
{
/// New pixels of a few colours over area of drawing (some left unwritten, so that kept pixels
/// go), as a pass drawn again around changed overlays gives them.
void Retake(KeptLayerDrawing& drawing, const QRect& area, std::mt19937& random, int colours = 5,
            std::uint32_t base = 0x20406)
{
    const QPoint size = area.GetSize();
    XPixelBuffer scratch(size.x, size.y, KeptLayerDrawing::kUnwritten);
    // The scratch covers the area alone, so its pixel (0, 0) stands for (area.left, area.top), and
    // that corner is passed to Take as the position. About a third of the pixels stay unwritten,
    // and the drawing loses what it held there.
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            if (random() % 3 != 0)
                scratch.GetRow(y)[x] = base + 0x10203 * (1 + random() % std::uint32_t(colours));
    // A failure here leaves Retake only; the calling test goes on.
    ASSERT_TRUE(drawing.Take(scratch, QPoint(area.left, area.top), area));
}
} // namespace

// Runs a chain of changes against one long-lived composition. After each change the pixels must
// equal plain replays, and IsComposed must tell whether the composition could serve, so a
// composition that gave up silently would fail although the picture is right.
TEST(KeptLayerDrawingTest, ACompositionWritesWhatTheDrawingsWriteInTurn)
{
    std::mt19937 random(9);
    const QPoint size(700, 60);
    KeptLayerDrawing drawings[] = {MakeDrawing(size, random), MakeDrawing(size, random),
                                   MakeDrawing(QPoint(650, 40), random)};
    std::vector<Placement> places = {
        {{-30, 7}, {0, 0, 699, 59}}, {{0, 0}, {0, 0, 699, 59}}, {{12, -5}, {3, 0, 690, 59}}};
    KeptComposition composition;
    // Each step changes something, then repaints; composed: whether the composition serves.
    struct Step
    {
        const char* change;
        bool composed;
    };
    // The steps build on each other and cannot be reordered freely. "nothing" gives true once the
    // same drawings and places have been seen before, but false right after "too many colours",
    // where the refusal stands. "one anew" before "no budget" counts as the first sight, so the
    // next flush can compose.
    const Step steps[] = {
        {"nothing", false}, // seen once
        {"nothing", true},
        {"nothing", true},
        {"one retakes", true},
        {"two retake", true},
        {"one retakes twice", true},
        {"one retakes seventeen times", false},
        {"nothing", true},
        {"a clip", false},
        {"nothing", true},
        {"an origin", false},
        {"one retakes", true},
        {"one anew", false},
        {"one retakes", true},
        {"a wide retake", true},
        {"a band", true},
        {"too many colours", false},
        {"nothing", false},
        {"one anew", false},
        {"nothing", true},
        {"a small budget", false},
        {"nothing", false},
        {"one anew", false},
        {"no budget", true},
        // Hundreds of spans of one length in a row, and of one colour beside them.
        {"every other pixel", true},
        {"nothing", true},
        // Drawings past x 65535: written one by one.
        {"a wide buffer", false},
        {"nothing", false},
        {"a narrow buffer", false},
        {"nothing", true},
    };
    int width = size.x;
    // A copy from before any step, so "a narrow buffer" also undoes the clip and the origin
    // changed by earlier steps. The places then differ from the last flush, hence the false there
    // and the true one step later.
    const std::vector<Placement> narrow = places;
    for (std::size_t s = 0; s < std::size(steps); ++s)
    {
        const std::string change = steps[s].change;
        SCOPED_TRACE(testing::Message() << "step " << s << ": " << change);
        // Areas are 2 to 61 pixels wide and 1 to 8 rows high. The right edge reaches 659 at most,
        // inside the first two drawings but up to 10 columns past the last column, 649, of the
        // third, so takes over an edge occur as well.
        const auto area = [&]
        {
            const int x = int(random() % 600);
            const int y = int(random() % 30);
            return QRect(x, y, x + 1 + int(random() % 60), y + int(random() % 8));
        };
        if (change == "one retakes")
            Retake(drawings[random() % 3], area(), random);
        else if (change == "two retake")
        {
            Retake(drawings[0], area(), random);
            Retake(drawings[2], area(), random);
        }
        else if (change == "one retakes twice")
        {
            // Two takes between flushes, on areas that may or may not overlap: the composition has
            // to follow both, not just the latest.
            Retake(drawings[1], area(), random);
            Retake(drawings[1], area(), random);
        }
        else if (change == "one retakes seventeen times")
        {
            // More takes than a drawing tells of: composed again as a whole.
            for (int i = 0; i < 17; ++i)
                Retake(drawings[1], area(), random);
        }
        else if (change == "a wide retake")
            Retake(drawings[1], QRect(0, 2, 699, 57), random);
        else if (change == "a band")
        {
            // Runs of one colour longer than a fill holds, and short ones around them.
            XPixelBuffer band(700, 3, 0x405060);
            // The band stands at x -12, so scratch column 300 is drawing column 288: row 21
            // becomes runs of 288, 1 and 361 pixels. Likewise column 17 becomes column 5, which
            // splits row 22 into 5 and 644 pixels around a gap. Row 20 stays one run of 650.
            band.GetRow(1)[300] = 0x102030;
            band.GetRow(2)[17] = KeptLayerDrawing::kUnwritten;
            ASSERT_TRUE(drawings[2].Take(band, QPoint(-12, 20), QRect(0, 20, 649, 22)));
        }
        else if (change == "too many colours")
        {
            // Each drawing within its 256 colours, not the composition.
            Retake(drawings[0], QRect(0, 0, 699, 9), random, 200, 0x30001);
            Retake(drawings[1], QRect(0, 0, 699, 9), random, 200);
        }
        else if (change == "every other pixel")
        {
            XPixelBuffer comb(700, 3, KeptLayerDrawing::kUnwritten);
            // Every second pixel is written, 350 in each row. In row 0 neighbours differ in colour
            // (factors 1, 3, 2 for x 0, 2, 4); rows 1 and 2 use one colour, on even and odd
            // columns. The last x is 698, so x + 1 stays inside the row.
            for (int x = 0; x < 700; x += 2)
            {
                comb.GetRow(0)[x] = 0x10203 * (1 + std::uint32_t(x) % 3);
                comb.GetRow(1)[x] = 0x30201;
                comb.GetRow(2)[x + 1] = 0x30201;
            }
            ASSERT_TRUE(drawings[1].Take(comb, QPoint(0, 30), QRect(0, 30, 699, 32)));
        }
        else if (change == "a wide buffer")
        {
            width = 70000;
            // The origins are 65900, 65980 and 66060, so each drawing lies wholly past 65535. The
            // clips span the whole buffer and cut nothing away.
            for (std::size_t i = 0; i < places.size(); ++i)
                places[i] = {{65900 + 80 * int(i), int(i)}, {0, 0, width - 1, size.y - 1}};
        }
        else if (change == "a narrow buffer")
        {
            width = size.x;
            places = narrow;
        }
        else if (change == "a clip")
            places[1].clip = QRect(5, 4, 600, 50);
        else if (change == "an origin")
            places[0].origin = QPoint(-20, 3);
        else if (change == "one anew")
            drawings[1] = MakeDrawing(size, random);
        else if (change == "a small budget")
            composition.SetBudget(1000);
        else if (change == "no budget")
            composition.SetBudget(~std::size_t(0));

        XPixelBuffer oneByOne(width, size.y, 0x123456);
        XPixelBuffer together(width, size.y, 0x123456);
        {
            XBufferDrawContext a(oneByOne, nullptr);
            XBufferDrawContext b(together, nullptr);
            // Declared after the contexts, so it is destroyed before them. Flush is not called
            // here: the pixels have to be out when this block ends, ahead of the checks below.
            KeptReplayBatch batch;
            for (std::size_t i = 0; i < std::size(drawings); ++i)
            {
                for (XBufferDrawContext* context : {&a, &b})
                {
                    context->SetOrigin(places[i].origin);
                    context->SetClip(places[i].clip);
                }
                drawings[i].Replay(a);
                batch.Add(drawings[i], b, &composition);
            }
        }
        EXPECT_EQ(composition.IsComposed(), steps[s].composed);
        // Fatal, since each later step starts from the drawings and the composition this one
        // leaves.
        ASSERT_EQ(together.GetPixels(), oneByOne.GetPixels());
    }
}

namespace
{
/// Pixels over area of buffer as overlays give them: long runs of one colour, short runs of
/// a few, lone pixels, gaps (some past 255 pixels), and unwritten stretches.
void Scribble(XPixelBuffer& buffer, const QRect& area, std::mt19937& random)
{
    for (int y = area.top; y <= area.bottom; ++y)
    {
        std::uint32_t* row = buffer.GetRow(y);
        int x = area.left;
        while (x <= area.right)
        {
            const int kind = int(random() % 6);
            // Kind 0 gives runs of 8 to 47 pixels and kind 2 runs of 16 to 215. Kind 1 gives 1 to
            // 7 pixels coloured one by one, and kind 4 the same with 1 to 4. Kind 3 is a hole of 1
            // to 4, kind 5 a short run of one colour.
            const int length = kind == 0   ? 8 + int(random() % 40)
                               : kind == 1 ? 1 + int(random() % 7)
                               : kind == 2 ? 16 + int(random() % 200)
                                           : 1 + int(random() % 4);
            const bool written = kind != 3;
            const std::uint32_t colour = 0x10101 * (1 + random() % 4);
            for (int i = x; i < std::min(x + length, area.right + 1); ++i)
                row[i] = !written                ? KeptLayerDrawing::kUnwritten
                         : kind == 1 || kind == 4 ? 0x10101 * (1 + random() % 6)
                                                  : colour;
            x += length;
            if (random() % 10 == 0)
            {
                // One stretch in ten is followed by a gap, of either a single pixel or 260 to 559
                // pixels.
                const int gap = random() % 2 == 0 ? 260 + int(random() % 300) : 1;
                for (int i = x; i < std::min(x + gap, area.right + 1); ++i)
                    row[i] = KeptLayerDrawing::kUnwritten;
                x += gap;
            }
        }
    }
}

/// A drawing of the whole of truth, taken at once.
KeptLayerDrawing TakeWhole(const XPixelBuffer& truth)
{
    KeptLayerDrawing drawing;
    drawing.Reset(QPoint(truth.GetWidth(), truth.GetHeight()));
    EXPECT_TRUE(drawing.Take(truth, QPoint(0, 0), truth.GetBounds()));
    return drawing;
}

// The drawing written over a plain background, so that two drawings can be compared by what they
// show rather than by how they store it.
XPixelBuffer Replayed(const KeptLayerDrawing& drawing, const QPoint& size)
{
    XPixelBuffer out(size.x, size.y, 0x123456);
    XBufferDrawContext context(out, nullptr);
    drawing.Replay(context);
    return out;
}
} // namespace

// Keeps a plain buffer, truth, in step with a drawing that receives 400 partial takes. After each
// one the drawing must match one taken from truth in a single go, in pixels, pixel count and
// bytes. The byte count would betray a run left in two pieces at the edge of an area.
TEST(KeptLayerDrawingTest, TakesOverPartsOfRowsKeepWhatOneTakeOfTheWholeKeeps)
{
    std::mt19937 random(21);
    const QPoint size(700, 24);
    XPixelBuffer truth(size.x, size.y, KeptLayerDrawing::kUnwritten);
    Scribble(truth, truth.GetBounds(), random);
    KeptLayerDrawing drawing = TakeWhole(truth);
    for (int step = 0; step < 400; ++step)
    {
        SCOPED_TRACE(testing::Message() << "step " << step);
        // Narrow areas at edges and inside segments, wide ones, whole rows, single pixels.
        const int shape = int(random() % 5);
        const int width = shape == 0   ? 1
                          : shape == 1 ? 1 + int(random() % 12)
                          : shape == 2 ? 20 + int(random() % 300)
                          : shape == 3 ? size.x
                                       : 1 + int(random() % 60);
        // Width is at most size.x, so the divisor is at least 1 and the area ends at column 699 at
        // the latest.
        const int left = shape == 3 ? 0 : int(random() % std::uint32_t(size.x - width + 1));
        const int top = int(random() % std::uint32_t(size.y));
        const int bottom = std::min(size.y - 1, top + int(random() % 4));
        const QRect area(left, top, left + width - 1, bottom);
        // The new pixels stand in a scratch of their own around the area, now and then
        // short of it: where it holds nothing, nothing is written.
        const bool short_ = random() % 5 == 0;
        // A full scratch has a margin of 3 columns on both sides and a row above and below. A
        // short one starts 0 to 2 columns late and is 4 narrower: for columns 100 to 119 with a
        // shift of 2 it covers 102 to 117, so 100, 101, 118 and 119 become unwritten.
        const QPoint at(left - (short_ ? -int(random() % 3) : 3), top - (short_ ? 0 : 1));
        // A short scratch also lacks the last row of the area, so for an area of one row it has no
        // rows at all. Its width is held to at least 1, as areas can be narrower than 5.
        XPixelBuffer scratch(short_ ? std::max(1, width - 4) : width + 6,
                             short_ ? bottom - top : bottom - top + 3,
                             KeptLayerDrawing::kUnwritten);
        Scribble(scratch, scratch.GetBounds(), random);
        // States the rule for Take pixel by pixel: inside the area the scratch decides, and where
        // the scratch does not reach, the pixel becomes unwritten. Outside the area nothing
        // changes, whatever the margin of the scratch holds.
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= area.right; ++x)
                truth.GetRow(y)[x] = scratch.GetBounds().Contains(QPoint(x - at.x, y - at.y))
                                         ? scratch.GetRow(y - at.y)[x - at.x]
                                         : KeptLayerDrawing::kUnwritten;
        ASSERT_TRUE(drawing.Take(scratch, at, area));
        const KeptLayerDrawing whole = TakeWhole(truth);
        ASSERT_EQ(Replayed(drawing, size).GetPixels(), Replayed(whole, size).GetPixels());
        // The same runs and single pixels, without spare room.
        ASSERT_EQ(drawing.GetPixelCount(), whole.GetPixelCount());
        ASSERT_EQ(drawing.GetBytes(), whole.GetBytes());
    }
}

// One composition lives through 150 rounds of takes and is recomposed around them, while a second
// is built from nothing in each round. Equal pixels and equal byte counts show that updating in
// place leaves no stale or split spans behind.
TEST(KeptLayerDrawingTest, ACompositionRecomposedAroundTakesHoldsWhatComposingAnewHolds)
{
    std::mt19937 random(33);
    const QPoint size(700, 30);
    XPixelBuffer truths[] = {XPixelBuffer(size.x, size.y, KeptLayerDrawing::kUnwritten),
                             XPixelBuffer(size.x, size.y, KeptLayerDrawing::kUnwritten)};
    for (XPixelBuffer& truth : truths)
        Scribble(truth, truth.GetBounds(), random);
    KeptLayerDrawing drawings[] = {TakeWhole(truths[0]), TakeWhole(truths[1])};
    // The second drawing shifted and clipped, as the overlapped pass of a reference pane.
    const Placement places[] = {{{0, 0}, {0, 0, 699, 29}}, {{-9, 2}, {4, 1, 690, 29}}};
    // The batch ends with the lambda, and out belongs to the caller, so the pixels are written by
    // the time it returns. One context serves both drawings, with its origin and clip set anew
    // before each Add.
    const auto compose = [&](KeptComposition& composition, XPixelBuffer& out)
    {
        XBufferDrawContext context(out, nullptr);
        KeptReplayBatch batch;
        for (std::size_t i = 0; i < std::size(drawings); ++i)
        {
            context.SetOrigin(places[i].origin);
            context.SetClip(places[i].clip);
            batch.Add(drawings[i], context, &composition);
        }
    };
    KeptComposition kept;
    XPixelBuffer out(size.x, size.y, 0x123456);
    // The first pass only lets the composition see the drawings; it composes on the second. The
    // pixels of out are not looked at.
    compose(kept, out);
    compose(kept, out);
    ASSERT_TRUE(kept.IsComposed());
    for (int step = 0; step < 150; ++step)
    {
        SCOPED_TRACE(testing::Message() << "step " << step);
        // One or both drawings take new pixels over an area, now and then twice.
        for (std::size_t i = 0; i < std::size(drawings); ++i)
        {
            if (random() % 3 == 0)
                continue;
            for (int take = random() % 4 == 0 ? 2 : 1; take > 0; --take)
            {
                const int width = random() % 6 == 0 ? size.x : 1 + int(random() % 80);
                const int left = int(random() % std::uint32_t(size.x - width + 1));
                const int top = int(random() % std::uint32_t(size.y));
                const QRect area(left, top, left + width - 1,
                                 std::min(size.y - 1, top + int(random() % 5)));
                // Here truth serves as the scratch too: it already holds the new pixels at their
                // final place, hence the position (0, 0), and the area limits what the drawing
                // takes from it.
                Scribble(truths[i], area, random);
                ASSERT_TRUE(drawings[i].Take(truths[i], QPoint(0, 0), area));
            }
        }
        XPixelBuffer recomposed(size.x, size.y, 0x123456);
        // One pass must be enough, since the composition follows the takes. Were it to start over,
        // it would only have seen the drawings once and the check below would fail.
        compose(kept, recomposed);
        ASSERT_TRUE(kept.IsComposed());
        KeptComposition anew;
        XPixelBuffer fresh(size.x, size.y, 0x123456);
        compose(anew, fresh);
        compose(anew, fresh);
        ASSERT_TRUE(anew.IsComposed());
        ASSERT_EQ(recomposed.GetPixels(), fresh.GetPixels());
        // The same spans, without spare room.
        ASSERT_EQ(kept.GetBytes(), anew.GetBytes());
    }
}

// Runs Take on a copy of the scratch and TakeAndClear on the scratch itself, from equal drawings.
// Both must keep the same, and the scratch must end up unwritten in full, also outside the area
// and also when the take is refused.
TEST(KeptLayerDrawingTest, ATakeThatClearsKeepsWhatATakeKeepsAndLeavesTheScratchUnwritten)
{
    std::mt19937 random(33);
    const QPoint size(700, 24);
    XPixelBuffer truth(size.x, size.y, KeptLayerDrawing::kUnwritten);
    Scribble(truth, truth.GetBounds(), random);
    const KeptLayerDrawing before = TakeWhole(truth);
    struct Case
    {
        const char* name;
        QPoint at;   // where the scratch stands
        QPoint size; // of the scratch
        QRect area;
        bool colourful; // more colours than a drawing keeps
    };
    // The third scratch covers columns -40 to 719, past both edges of the drawing. The fourth
    // leaves a rim of 10 columns on each side, 3 rows above and 1 below the area, which has to be
    // cleared as well. The sixth area does not touch the drawing: the take succeeds and changes
    // nothing.
    const Case cases[] = {
        {"the whole drawing", {0, 0}, size, {0, 0, 699, 23}, false},
        {"parts of rows", {100, 3}, {300, 10}, {100, 3, 399, 12}, false},
        {"whole rows of a scratch past the left edge", {-40, 5}, {760, 6}, {0, 5, 699, 10}, false},
        {"an area short of the scratch", {90, 0}, {320, 14}, {100, 3, 399, 12}, false},
        {"a scratch past the drawing", {500, 20}, {400, 10}, {500, 20, 699, 23}, false},
        {"an area off the drawing", {0, 0}, {50, 5}, {800, 30, 900, 40}, false},
        {"past 256 colours", {0, 0}, size, {0, 0, 699, 23}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        XPixelBuffer scratch(c.size.x, c.size.y, KeptLayerDrawing::kUnwritten);
        Scribble(scratch, scratch.GetBounds(), random);
        // Text blended over unwritten pixels keeps their top byte: not kept, yet cleared.
        for (int y = 0; y < c.size.y; ++y)
            scratch.GetRow(y)[(y * 37) % c.size.x] = KeptLayerDrawing::kUnwritten | 0x3A2B1C;
        // 300 different colours, 0x10000 to 0x1012B, in a single row. This needs a scratch at
        // least 300 wide and 2 rows high, which the one colourful case has.
        if (c.colourful)
            for (int x = 0; x < 300; ++x)
                scratch.GetRow(1)[x] = 0x10000u + std::uint32_t(x);
        // A copy, because TakeAndClear empties the scratch that Take must see filled.
        const XPixelBuffer taken = scratch;
        KeptLayerDrawing expected = before;
        KeptLayerDrawing drawing = before;
        const bool kept = expected.Take(taken, c.at, c.area);
        EXPECT_EQ(kept, !c.colourful);
        ASSERT_EQ(drawing.TakeAndClear(scratch, c.at, c.area), kept);
        EXPECT_EQ(scratch.GetWidth(), c.size.x);
        EXPECT_EQ(scratch.GetHeight(), c.size.y);
        EXPECT_EQ(scratch.GetPixels(),
                  XPixelBuffer(c.size.x, c.size.y, KeptLayerDrawing::kUnwritten).GetPixels());
        EXPECT_EQ(drawing.IsKept(), expected.IsKept());
        // After a refusal only the result, IsKept and the cleared scratch are compared, not what
        // the drawing holds.
        if (!kept)
            continue;
        EXPECT_EQ(Replayed(drawing, size).GetPixels(), Replayed(expected, size).GetPixels());
        EXPECT_EQ(drawing.GetPixelCount(), expected.GetPixelCount());
        EXPECT_EQ(drawing.GetBytes(), expected.GetBytes());
    }
}

/// Sets how takes and compositions run and reads what a drawing or a composition keeps.
struct KeptLayerDrawingTestAccess
{
    // The values are static members, so they apply to takes on all drawings until set again. Tests
    // go through ParallelTakeSet, which puts them back.
    static void SetParallelTake(std::size_t pixels, unsigned threads)
    {
        KeptLayerDrawing::s_parallelTakePixels = pixels;
        KeptLayerDrawing::s_takeThreads = threads;
    }
    static void SetParallelCompose(std::size_t pixels, unsigned threads)
    {
        KeptReplayBatch::s_parallelComposePixels = pixels;
        KeptReplayBatch::s_composeThreads = threads;
    }
    /// The same state, colour table and rows, byte for byte.
    static void ExpectSameComposition(const KeptComposition& a, const KeptComposition& b)
    {
        EXPECT_EQ(a.m_composed, b.m_composed);
        EXPECT_EQ(a.m_refused, b.m_refused);
        EXPECT_EQ(a.m_first, b.m_first);
        EXPECT_EQ(a.m_bytes, b.m_bytes);
        EXPECT_EQ(a.m_palette, b.m_palette);
        // The sizes are checked fatally first, as the loop indexes both row lists by the size of
        // one. A fatal failure leaves this helper only, not the test that called it.
        ASSERT_EQ(a.m_rows.size(), b.m_rows.size());
        for (std::size_t r = 0; r < a.m_rows.size(); ++r)
            ASSERT_EQ(a.m_rows[r], b.m_rows[r]) << "row " << r;
    }
    /// The same colour table, in the same order, and the same rows, byte for byte.
    static void ExpectSameEncoding(const KeptLayerDrawing& a, const KeptLayerDrawing& b)
    {
        EXPECT_EQ(a.m_palette, b.m_palette);
        ASSERT_EQ(a.m_rows.size(), b.m_rows.size());
        for (std::size_t y = 0; y < a.m_rows.size(); ++y)
        {
            SCOPED_TRACE(testing::Message() << "row " << y);
            ASSERT_EQ(a.m_rows[y].runs, b.m_rows[y].runs);
            ASSERT_EQ(a.m_rows[y].colours, b.m_rows[y].colours);
            ASSERT_EQ(a.m_rows[y].singles, b.m_rows[y].singles);
            ASSERT_EQ(KeptLayerDrawing::RowBytes(a.m_rows[y]),
                      KeptLayerDrawing::RowBytes(b.m_rows[y]));
        }
    }
};

namespace
{
/// Takes run as they do outside tests again at the end of a scope.
struct ParallelTakeSet
{
    ParallelTakeSet(std::size_t pixels, unsigned threads)
    {
        KeptLayerDrawingTestAccess::SetParallelTake(pixels, threads);
    }
    ~ParallelTakeSet()
    {
        // Sets the defaults, not the values found on construction. Two of these must not be
        // nested: the end of the inner one would also end the setting of the outer one.
        KeptLayerDrawingTestAccess::SetParallelTake(KeptLayerDrawing::kParallelTakePixels, 0);
    }
    // A copy would put the defaults back at its own end, while the first one still counts on its
    // setting.
    ParallelTakeSet(const ParallelTakeSet&) = delete;
    ParallelTakeSet& operator=(const ParallelTakeSet&) = delete;
};
} // namespace

// Takes the same scratch on one thread and then on 2, 3, 8 and 12, and expects the same encoding
// down to the order of the colour table. Bands meet colours in orders of their own, so their
// tables have to be joined into the order a single pass over the rows gives.
TEST(KeptLayerDrawingTest, ATakeOnRowBandsKeepsWhatATakeOnOneThreadKeeps)
{
    std::mt19937 random(41);
    const QPoint size(640, 200);
    XPixelBuffer truth(size.x, size.y, KeptLayerDrawing::kUnwritten);
    Scribble(truth, truth.GetBounds(), random);
    // Colours kept before: the take adds to them.
    const KeptLayerDrawing before = TakeWhole(truth);
    enum class Fill
    {
        kColoursByBand,  // colours coming first in scrambled rows, each band its own order
        kEmptyBands,     // most rows unwritten
        kBlendedBand,    // rows of text blended over unwritten pixels only
        kColoursPastAll, // each band within 256 colours, not all of them
        kColoursPastOne, // one row past 256 colours
    };
    struct Case
    {
        const char* name;
        Fill fill;
        QPoint at;   // where the scratch stands
        QPoint size; // of the scratch
        QRect area;
        bool kept;
    };
    // In the sixth case the scratch covers rows 20 to 169 only, so the take must leave rows 0 to
    // 19 and 170 to 199 unwritten. In the seventh the scratch has rows on both sides of the area
    // that must not be taken.
    const Case cases[] = {
        {"colours by band", Fill::kColoursByBand, {0, 0}, size, {0, 0, 639, 199}, true},
        {"empty bands", Fill::kEmptyBands, {0, 0}, size, {0, 0, 639, 199}, true},
        {"a blended band", Fill::kBlendedBand, {0, 0}, size, {0, 0, 639, 199}, true},
        {"colours past 256 in all", Fill::kColoursPastAll, {0, 0}, size, {0, 0, 639, 199},
         false},
        {"colours past 256 in a row", Fill::kColoursPastOne, {0, 0}, size, {0, 0, 639, 199},
         false},
        {"whole rows of a scratch past the left edge and short of the area",
         Fill::kColoursByBand, {-40, 20}, {700, 150}, {0, 0, 639, 199}, true},
        {"some whole rows", Fill::kBlendedBand, {0, 30}, {640, 140}, {0, 40, 639, 159}, true},
        {"parts of rows", Fill::kColoursByBand, {0, 0}, size, {100, 10, 399, 190}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        XPixelBuffer scratch(c.size.x, c.size.y, KeptLayerDrawing::kUnwritten);
        // Scribbles whole scratch rows and cuts the bottom to the scratch, as some cases are lower
        // than the 200 rows the fills are laid out for.
        const auto rows = [&](int top, int bottom)
        {
            Scribble(scratch, QRect(0, top, c.size.x - 1, std::min(bottom, c.size.y - 1)),
                     random);
        };
        switch (c.fill)
        {
        case Fill::kColoursByBand:
            rows(0, c.size.y - 1);
            for (int y = 0; y < c.size.y; ++y)
            {
                // 200 colours, a few of each row new; runs long and short.
                std::uint32_t* row = scratch.GetRow(y);
                for (int k = 0; k < 3; ++k)
                {
                    const std::uint32_t colour =
                        0x400000u + std::uint32_t((y * 37 + k * 71) % 200) * 0x101;
                    // Row 0 brings colours 0, 71 and 142 of the 200, row 1 brings 37, 108 and 179.
                    // With the six of Scribble that makes at most 206, within the 256 allowed. The
                    // remainder by width less 12 keeps a run of 10 inside the row.
                    const int x = (y * 13 + k * 211) % (c.size.x - 12);
                    std::fill(row + x, row + x + (k == 0 ? 10 : 2), colour);
                }
            }
            break;
        case Fill::kEmptyBands:
            rows(40, 59);
            rows(150, 152);
            break;
        case Fill::kBlendedBand:
            rows(0, 79);
            for (int y = 80; y < std::min(130, c.size.y); ++y)
                for (int x = y % 5; x < c.size.x; x += 3)
                    scratch.GetRow(y)[x] = KeptLayerDrawing::kUnwritten | std::uint32_t(x * 97);
            // Rows 80 to 129 hold only kUnwritten with low bits set. The largest, 638 * 97, fits
            // in 16 bits, so the top byte stays that of kUnwritten and none of these pixels is
            // kept.
            rows(130, c.size.y - 1);
            break;
        case Fill::kColoursPastAll:
            rows(0, c.size.y - 1);
            for (int y = 0; y < c.size.y; ++y)
            {
                // Two colours for each row, 400 in all, while a band of 100 rows meets 200 and the
                // six of Scribble. The runs start at column 595 at the latest and end at 614, so
                // they never cover the pixel at 620.
                std::fill_n(scratch.GetRow(y) + 5 * y % 600, 20, 0x800000u + std::uint32_t(y));
                scratch.GetRow(y)[620] = 0x900000u + std::uint32_t(y);
            }
            break;
        case Fill::kColoursPastOne:
            rows(0, c.size.y - 1);
            for (int x = 0; x < 300; ++x)
                scratch.GetRow(150)[x] = 0x10000u + std::uint32_t(x);
            break;
        }
        for (const bool clear : {false, true})
        {
            SCOPED_TRACE(clear ? "take and clear" : "take");
            XPixelBuffer serialScratch = scratch;
            KeptLayerDrawing serial = before;
            bool serialKept = false;
            {
                // The largest threshold and one thread keep this take serial. The setting ends
                // with the block, before the banded takes make their own.
                const ParallelTakeSet oneThread(~std::size_t(0), 1);
                serialKept = clear ? serial.TakeAndClear(serialScratch, c.at, c.area)
                                   : serial.Take(serialScratch, c.at, c.area);
            }
            EXPECT_EQ(serialKept, c.kept);
            for (const unsigned threads : {2U, 3U, 8U, 12U})
            {
                SCOPED_TRACE(testing::Message() << threads << " threads");
                XPixelBuffer bandScratch = scratch;
                KeptLayerDrawing banded = before;
                bool bandKept = false;
                {
                    // A threshold of 0 sends even a small area through the bands, whatever its
                    // number of pixels.
                    const ParallelTakeSet bands(0, threads);
                    bandKept = clear ? banded.TakeAndClear(bandScratch, c.at, c.area)
                                     : banded.Take(bandScratch, c.at, c.area);
                }
                ASSERT_EQ(bandKept, serialKept);
                ASSERT_EQ(banded.IsKept(), serial.IsKept());
                // Taking leaves the scratch as it was, taking and clearing leaves it unwritten.
                EXPECT_EQ(bandScratch.GetPixels(),
                          clear ? XPixelBuffer(c.size.x, c.size.y, KeptLayerDrawing::kUnwritten)
                                      .GetPixels()
                                : scratch.GetPixels());
                // A refused take has no encoding worth comparing; that both runs refuse, and what
                // becomes of the scratch, is checked above.
                if (!serialKept)
                    continue;
                KeptLayerDrawingTestAccess::ExpectSameEncoding(banded, serial);
                EXPECT_EQ(banded.GetBytes(), serial.GetBytes());
                EXPECT_EQ(banded.GetPixelCount(), serial.GetPixelCount());
                EXPECT_EQ(Replayed(banded, size).GetPixels(), Replayed(serial, size).GetPixels());
            }
        }
    }
}

namespace
{
/// Compositions run as they do outside tests again at the end of a scope.
struct ParallelComposeSet
{
    ParallelComposeSet(std::size_t pixels, unsigned threads)
    {
        KeptLayerDrawingTestAccess::SetParallelCompose(pixels, threads);
    }
    ~ParallelComposeSet()
    {
        // As with takes, this puts back the defaults rather than the former values, so these must
        // not be nested either.
        KeptLayerDrawingTestAccess::SetParallelCompose(KeptReplayBatch::kParallelComposePixels,
                                                       0);
    }
    ParallelComposeSet(const ParallelComposeSet&) = delete;
    ParallelComposeSet& operator=(const ParallelComposeSet&) = delete;
};
} // namespace

// Feeds the same drawings to one composition run on a single thread and to others run on 2, 3 and
// 8. Pixels, state, colour table and rows must agree after each step, also where composing is
// refused for its colours or its budget.
TEST(KeptLayerDrawingTest, ACompositionOnRowBandsHoldsAndWritesWhatOneThreadComposes)
{
    std::mt19937 random(47);
    const QPoint size(640, 200);
    // Three passes of a pane: whole, shifted and clipped, short of the bottom rows.
    const Placement places[] = {
        {{0, 0}, {0, 0, 639, 199}}, {{-9, 2}, {4, 1, 630, 199}}, {{5, -3}, {0, 0, 639, 150}}};
    enum class Fill
    {
        kColoursByChunk, // colours coming first in scrambled rows, each chunk its own order
        kEmptyRows,      // most rows written by no drawing
        kColoursPastAll, // each chunk of rows within 256 colours, not all of them
        kColoursPastOne, // one buffer row past 256 colours, each drawing within them
    };
    enum class Budget
    {
        kNone,
        kHalf,  // half of what the composition holds: reached in the middle
        kExact, // just what it holds
    };
    struct Case
    {
        const char* name;
        Fill fill;
        Budget budget;
        bool composed;
    };
    const Case cases[] = {
        {"colours first seen in other chunks", Fill::kColoursByChunk, Budget::kNone, true},
        {"rows with nothing", Fill::kEmptyRows, Budget::kNone, true},
        {"colours past 256 in all", Fill::kColoursPastAll, Budget::kNone, false},
        {"colours past 256 in a row", Fill::kColoursPastOne, Budget::kNone, false},
        {"a budget reached in the middle", Fill::kColoursByChunk, Budget::kHalf, false},
        {"a budget just met", Fill::kColoursByChunk, Budget::kExact, true},
    };
    // Needs as many drawings as there are places. The batch is flushed by hand because out is
    // returned by value: the batch would otherwise be destroyed only after the return value is
    // made, which could then lack its pixels.
    const auto flush = [&](const KeptLayerDrawing* drawings, KeptComposition& composition)
    {
        XPixelBuffer out(size.x, size.y, 0x123456);
        XBufferDrawContext context(out, nullptr);
        KeptReplayBatch batch;
        for (std::size_t i = 0; i < std::size(places); ++i)
        {
            context.SetOrigin(places[i].origin);
            context.SetClip(places[i].clip);
            batch.Add(drawings[i], context, &composition);
        }
        batch.Flush();
        return out;
    };
    // The reference that knows neither batches nor compositions: if serial and banded runs were
    // wrong in the same way, this would tell.
    const auto oneByOne = [&](const KeptLayerDrawing* drawings)
    {
        XPixelBuffer out(size.x, size.y, 0x123456);
        XBufferDrawContext context(out, nullptr);
        for (std::size_t i = 0; i < std::size(places); ++i)
        {
            context.SetOrigin(places[i].origin);
            context.SetClip(places[i].clip);
            drawings[i].Replay(context);
        }
        return out;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<XPixelBuffer> truths(std::size(places),
                                         XPixelBuffer(size.x, size.y, KeptLayerDrawing::kUnwritten));
        switch (c.fill)
        {
        case Fill::kColoursByChunk:
            for (XPixelBuffer& truth : truths)
                Scribble(truth, truth.GetBounds(), random);
            for (int y = 0; y < size.y; ++y)
            {
                // 200 colours, a few of each row new; runs long and short.
                std::uint32_t* row = truths[1].GetRow(y);
                for (int k = 0; k < 3; ++k)
                {
                    const std::uint32_t colour =
                        0x400000u + std::uint32_t((y * 37 + k * 71) % 200) * 0x101;
                    const int x = (y * 13 + k * 211) % (size.x - 40);
                    std::fill(row + x, row + x + (k == 0 ? 30 : 2), colour);
                }
            }
            break;
        case Fill::kEmptyRows:
            Scribble(truths[0], QRect(0, 40, size.x - 1, 59), random);
            Scribble(truths[1], QRect(0, 150, size.x - 1, 152), random);
            break;
        case Fill::kColoursPastAll:
            for (XPixelBuffer& truth : truths)
                Scribble(truth, truth.GetBounds(), random);
            // Buffer columns 0 to 3 show the first drawing only; the last one shows whole.
            for (int y = 0; y < size.y; ++y)
            {
                // The first drawing adds 200 colours in columns 0 to 3. Column 600 of the last one
                // lands on buffer column 605, and its rows 3 to 153 show, which adds 151 more: 351
                // in all, though a smaller group of rows stays within 256.
                std::fill_n(truths[0].GetRow(y), 4, 0x800000u + std::uint32_t(y));
                truths[2].GetRow(y)[600] = 0x900000u + std::uint32_t(y);
            }
            break;
        case Fill::kColoursPastOne:
            for (XPixelBuffer& truth : truths)
                Scribble(truth, truth.GetBounds(), random);
            // Buffer row 150: row 153 of the last drawing, over buffer columns 5 to 154 only,
            // and row 148 of the second, over columns 191 to 340.
            std::fill_n(truths[2].GetRow(153), size.x, KeptLayerDrawing::kUnwritten);
            for (int x = 0; x < 150; ++x)
            {
                // Each drawing adds 150 colours and so stays within its own table, but buffer row
                // 150 shows both sets, 300 colours. The rest of the upper row is unwritten, so it
                // does not hide the second drawing.
                truths[2].GetRow(153)[x] = 0x10000u + std::uint32_t(x);
                truths[1].GetRow(148)[200 + x] = 0x20000u + std::uint32_t(x);
            }
            break;
        }
        KeptLayerDrawing drawings[] = {TakeWhole(truths[0]), TakeWhole(truths[1]),
                                       TakeWhole(truths[2])};
        std::size_t budget = ~std::size_t(0);
        if (c.budget != Budget::kNone)
        {
            // Measures on one thread what a full composition of these drawings takes. Two flushes
            // are needed, as the first one does not compose, and the check makes sure that
            // GetBytes speaks of a finished composition.
            KeptComposition unlimited;
            const ParallelComposeSet oneThread(~std::size_t(0), 1);
            flush(drawings, unlimited);
            flush(drawings, unlimited);
            ASSERT_TRUE(unlimited.IsComposed());
            budget = c.budget == Budget::kHalf ? unlimited.GetBytes() / 2 : unlimited.GetBytes();
        }
        const unsigned threadCounts[] = {2, 3, 8};
        KeptComposition serial;
        // One composition for each thread count, each kept over all four steps, so that it goes
        // through the same history as the serial one.
        KeptComposition banded[std::size(threadCounts)];
        serial.SetBudget(budget);
        for (KeptComposition& composition : banded)
            composition.SetBudget(budget);
        // Seen once, composed, replayed, composed again around a take of a few rows.
        for (int step = 0; step < 4; ++step)
        {
            SCOPED_TRACE(testing::Message() << "step " << step);
            // Done once for each step, ahead of all flushes, so the serial and the banded
            // compositions see the same take. It adds at most 5 colours: 206 become 211 in the
            // fullest case that composes.
            if (step == 3)
                Retake(drawings[1], QRect(100, 50, 180, 53), random);
            XPixelBuffer serialOut(1, 1, 0);
            {
                const ParallelComposeSet oneThread(~std::size_t(0), 1);
                serialOut = flush(drawings, serial);
            }
            ASSERT_EQ(serialOut.GetPixels(), oneByOne(drawings).GetPixels());
            // A take past a budget just met refuses too.
            if (step < 3)
            {
                EXPECT_EQ(serial.IsComposed(), step > 0 && c.composed);
            }
            for (std::size_t t = 0; t < std::size(threadCounts); ++t)
            {
                SCOPED_TRACE(testing::Message() << threadCounts[t] << " threads");
                XPixelBuffer bandOut(1, 1, 0);
                {
                    // The setting covers the flush alone and is gone before the next thread count
                    // or the next serial run sets its own.
                    const ParallelComposeSet bands(0, threadCounts[t]);
                    bandOut = flush(drawings, banded[t]);
                }
                ASSERT_EQ(bandOut.GetPixels(), serialOut.GetPixels());
                KeptLayerDrawingTestAccess::ExpectSameComposition(banded[t], serial);
                EXPECT_EQ(banded[t].GetBytes(), serial.GetBytes());
            }
        }
    }
}
