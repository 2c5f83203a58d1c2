/*
 * Checks the grid rulers drawn over a pane, from step arithmetic up to pixels. The first tests
 * feed numbers straight into the step rounding, the adaptive axis and the fixed division, with no
 * pane involved. The later ones share a fixture that installs a text raster, known grid colours
 * and a ruler maker reading one static settings object, so a test changes the settings first and
 * then calls ShowGrid or Make for them to take effect. Drawn panes are compared with positions
 * recomputed by a Python script, with the same pane before the grid, or with a full drawing of the
 * same pane.
 */
#include "display/AdaptiveGelPaneGridRuler.h"
#include "display/FixedGelPaneGridRuler.h"
#include "display/GelPane.h"
#include "display/GridRulerAxis.h"
#include "msrun/Gel.h"
#include "native/TextRaster.h"
#include "prefs/GridLineSettings.h"
#include "ui/QFont.h"
#include "view/GlobalColorTable.h"

#include "GelPaneWorld.h"
#include "PaneRaster.h"
#include "PaneWorld.h"
#include "ShellRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

TEST(NiceStep, TakesTheCloserRoundCandidateAndTheUpperOneOnATie)
{
    struct Case
    {
        double x;
        double step;
        // The power of ten of x itself, not of the rounded step: 8.0 rounds up to 10 but keeps
        // decade 0.
        int decade;
    };
    // Candidates are 1, 2, 5 and 10 times the decade, and the nearer one by plain difference wins.
    // Between 2 and 5 the middle is 3.5, so 3.4 gives 2 and 3.5 gives 5; between 5 and 10 it is
    // 7.5, so 7.0 stays at 5. The sign of x carries over to the step.
    const Case cases[] = {
        {3.4, 2.0, 0},   {3.5, 5.0, 0},   {7.0, 5.0, 0},     {8.0, 10.0, 0},
        {-3.4, -2.0, 0}, {1.5, 2.0, 0},   {1.4, 1.0, 0},     {100.0, 100.0, 2},
        {19.9, 20.0, 1}, {14.9, 10.0, 1}, {0.034, 0.02, -2}, {39.9, 50.0, 1},
    };
    for (const Case& c : cases)
    {
        // A start value that no case expects, so a call that leaves the decade unwritten fails.
        int decade = 99;
        EXPECT_DOUBLE_EQ(NiceStep(c.x, &decade), c.step) << c.x;
        EXPECT_EQ(decade, c.decade) << c.x;
    }
}

TEST(GridRulerAxis, PlacesLinesAtRoundValuesAndThinsTheLabels)
{
    struct Case
    {
        double start;
        double end;
        int paneLength;
        int requested;
        // Pixels one label needs along the axis; 0 means labels put no limit on the lines and the
        // mask stays 0.
        int spacing;
        double step;
        double first;
        double last;
        int lines;
        int mask;
    };
    // The step is the range over the divisions, rounded by NiceStep. For 13 to 87 in 4 divisions,
    // 74 / 4 = 18.5 becomes 20; the first line drops to 0 and the last rises to 100, giving 6
    // lines.
    const Case cases[] = {
        // 10 divisions of 100; 11 labels 80 apart do not fit in 500, 6 do.
        {0, 1000, 500, 10, 80, 100, 0, 1000, 11, 1},
        // A requested count of 1 gives 2 divisions.
        {0, 1000, 500, 1, 0, 500, 0, 1000, 3, 0},
        // Divisions are limited to one per 5 pixels: 4 of 250, stepped by 200.
        {0, 1000, 20, 10, 0, 200, 0, 1000, 6, 0},
        // Lines outside the range round outward.
        {13, 87, 400, 4, 10, 20, 0, 100, 6, 0},
        // A decreasing range steps downward.
        {10, 0, 100, 5, 0, -2, 10, 0, 6, 0},
        // A pane under 5 pixels and an empty range have no lines.
        {0, 1000, 4, 10, 0, 0, 0, 0, 0, 0},
        {5, 5, 500, 10, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        AdaptiveGelPaneGridRuler ruler; // no pane: the axes measure nothing
        GridRulerAxis& axis = ruler.GetAxis(0);
        // Setup takes the range and the requested count, and ComputeLines then derives step, lines
        // and label mask from them, so the order matters.
        axis.Setup(c.start, c.end, c.paneLength, c.requested);
        axis.ComputeLines(c.paneLength, c.spacing);
        const std::string where = std::to_string(c.start) + ".." + std::to_string(c.end) +
                                  " over " + std::to_string(c.paneLength);
        EXPECT_EQ(axis.GetLineCount(), c.lines) << where;
        EXPECT_EQ(axis.GetLabelMask(), c.mask) << where;
        // With no lines the step and the end values have no meaning, so the line count and mask
        // are the whole check.
        if (c.lines == 0)
            continue;
        EXPECT_DOUBLE_EQ(axis.GetStep(), c.step) << where;
        EXPECT_DOUBLE_EQ(axis.GetFirstLine(), c.first) << where;
        EXPECT_DOUBLE_EQ(axis.GetLastLine(), c.last) << where;
        // Ties the count, the step and the first line together: an axis with a wrong count would
        // miss its last line here.
        EXPECT_DOUBLE_EQ(axis.GetLineValue(c.lines - 1), c.last) << where;
    }
}

TEST(FixedGelPaneGridRuler, DividesTheAreaAsFarAsTheLabelsLeaveRoom)
{
    struct Case
    {
        int start;
        int length;
        // Size of a label along the divided direction; a larger one leaves room for fewer lines.
        int extent;
        int subdivisions;
        std::vector<int> positions;
    };
    // The count is cut to what the labels allow: of 10 requested lines over 100 pixels, an extent
    // of 30 leaves one and 60 leaves none. The lines split length - 1 evenly, rounded down: three
    // lines over 100 pixels fall at 99/4, 198/4 and 297/4, which is 24, 49 and 74.
    const std::vector<Case> cases = {
        {0, 100, 30, 10, {49}},
        {10, 100, 30, 10, {59}},
        {0, 100, 10, 3, {24, 49, 74}},
        {0, 100, 60, 10, {}},
        {0, 4, 1, 10, {1, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FixedGelPaneGridRuler::LinePositions(c.start, c.length, c.extent,
                                                       c.subdivisions),
                  c.positions)
            << c.start << " " << c.length << " " << c.extent << " " << c.subdivisions;
}

namespace
{
// Colour-table entries of the grid: lines, gaps, label text and label background.
const QColor kLine(200, 0, 0);
// The Python script below spells the line and gap colours out as c80000 and 0000c8, so a change
// here or to kLine must be made there too.
const QColor kGap(0, 0, 200);
const QColor kText(0, 0, 0);
const QColor kLabel(255, 255, 0);

// Packs a colour as 0xRRGGBB, the form of the pixels read back and of the script's hex text.
unsigned Rgb(const QColor& c)
{
    return (unsigned(c.red) << 16) | (unsigned(c.green) << 8) | unsigned(c.blue);
}

/// The grid's colours, text measured by the raster that draws it, and a maker of rulers from
/// settings the test sets.
class GridRulerPanes : public ::testing::Test
{
protected:
    GridRulerPanes()
        : m_previousMetrics(QFont::GetTextMetrics()),
          m_previousMaker(GelPaneGridRuler::InstallMaker(&Make))
    {
        // The raster is a member, so the destructor body puts the previous metrics back before the
        // raster is destroyed.
        QFont::SetTextMetrics(&m_raster);
        GlobalColorTable::Set(26, kLine);
        GlobalColorTable::Set(27, kGap);
        GlobalColorTable::Set(1, kText);
        GlobalColorTable::Set(28, kLabel);
        // The settings object is static and outlives a test, so it is reset to defaults here;
        // otherwise a grid type set by one test would reach the next.
        Settings() = GridLineSettings();
    }
    ~GridRulerPanes() override
    {
        (void)GelPaneGridRuler::InstallMaker(m_previousMaker);
        QFont::SetTextMetrics(m_previousMetrics);
    }

    // Static because Make is handed over as a plain function and has no fixture object to read the
    // settings from.
    static GridLineSettings& Settings()
    {
        static GridLineSettings settings;
        return settings;
    }
    // Takes over the current ruler and returns the one to use, which may be the same object. Tests
    // also call it directly to see which of the two happens.
    static std::unique_ptr<GelPaneGridRuler> Make(GelPane& pane,
                                                  std::unique_ptr<GelPaneGridRuler> current)
    {
        return BaseGelPaneGridRuler::MakeFor(pane, std::move(current), Settings());
    }

    /// A run of width x height pixels in folder.
    static Ptr<Gel> OpenFlatRun(const TempFolder& folder, int width, int height)
    {
        // The name holds the width but not the height, so runs of equal width in one folder share
        // a path. The tests here keep to one height per width.
        const std::string path = folder / ("flat" + std::to_string(width) + ".ims");
        // One value everywhere makes the image a single shade, so any red or blue pixel comes from
        // the grid.
        WriteIms(path, width, height, [](int, int) { return 100; });
        Ptr<Gel> gel = OpenRun(path);
        SetContrast(*gel, 0, 4096, 1.0f, 0);
        return gel;
    }

    ProgramPalettes m_palettes;
    IdlePump m_pump;
    TempFolder m_folder;

private:
    TextRaster m_raster;
    QTextMetrics* m_previousMetrics;
    GelPaneGridRuler::Maker m_previousMaker;
};

/// Prints "x,y,rrggbb" for the grid's line pixels outside the label bands and "x,y,L" for the
/// first pixel of each label box. argv: width height requested-h requested-v label-width
/// label-height.
constexpr char kGridScript[] = R"(import math, sys
w, h, ah, av, lw, lh = (int(a) for a in sys.argv[1:7])
def nice(x):
    e = math.floor(math.log10(abs(x)))
    f = abs(x) / 10 ** e
    lo, hi = (1, 2) if f < 2 else (2, 5) if f < 5 else (5, 10)
    lo, hi = lo * 10 ** e, hi * 10 ** e
    return lo if abs(x) - lo < hi - abs(x) else hi
def axis(end, length, requested, spacing):
    divisions = 2 if requested < 2 else min(requested, length // 5)
    step = nice(end / divisions)
    first, last = 0, math.ceil(end / step) * step
    n = round((last - first) / step) + 1
    k, m = 0, n
    while length < m * spacing:
        m //= 2
        k += 1
    return [first + i * step for i in range(n) if first + i * step <= end], 2 ** k - 1
cols, cmask = axis(w - 1, w, ah, 2 * lw)
rows, rmask = axis(h - 1, h, av, 2 * lh)
line, gap = "c80000", "0000c8"
dot = lambda p: line if (p // 3) % 2 == 0 else gap
for x in cols:
    for y in range(h):
        if y in rows:
            continue
        if y >= 30 and x >= 40:
            print("%d,%d,%s" % (x, y, dot(y)))
for y in rows:
    if y < 30:
        continue
    for x in range(60, w):
        print("%d,%d,%s" % (x, y, dot(x)))
for i, x in enumerate(cols):
    if x >= 60 and i % (cmask + 1) == 0:
        print("%d,%d,L" % (x, 1))
for i, y in enumerate(rows):
    if y >= 30 and i % (rmask + 1) == 0:
        print("%d,%d,L" % (1, y))
)";
} // namespace

TEST_F(GridRulerPanes, TheAdaptiveGridAtOneToOneLiesWhereTheRoundingRulesPutIt)
{
    Ptr<Gel> gel = OpenFlatRun(m_folder, 400, 300);
    ClipView clip(QPoint(400, 300));
    std::unique_ptr<GelPane> pane = ShowPane(*gel, clip, m_pump, ZoomScale{}, QPoint(0, 0));
    pane->ShowGrid(true);
    ASSERT_TRUE(pane->HasGridRuler());
    const Pixels shown = DrawAndReadBack(*pane, m_folder / "grid.png");

    int width = 0;
    int height = 0;
    int unused = 0;
    // 400 and 300 are the last values of the two axes: 399 / 10 = 39.9 gives steps of 50 and 299 /
    // 10 = 29.9 steps of 20, both rounded outward. The script doubles these sizes to get the label
    // spacing.
    BaseGelPaneGridRuler::GetFont().GetTextSize(width, unused, NStr("400"));
    BaseGelPaneGridRuler::GetFont().GetTextSize(unused, height, NStr("300"));
    const std::string script = m_folder / "grid.py";
    // The script works out the positions on its own, so the ruler is not compared with its own
    // arithmetic. Dashes alternate every 3 pixels counted from the pane's origin, and crossings
    // are left to the horizontal lines.
    std::ofstream(script) << kGridScript;
    std::string listing;
    // The two tens must match the subdivisions of default settings, which this test leaves
    // unchanged.
    ASSERT_EQ(RunShell("/usr/bin/python3 '" + script + "' 400 300 10 10 " +
                           std::to_string(width) + " " + std::to_string(height),
                       listing),
              0)
        << listing;
    std::istringstream lines(listing);
    std::string line;
    int lineCount = 0;
    int labelCount = 0;
    int mismatches = 0;
    std::set<int> columns;
    while (std::getline(lines, line))
    {
        int x = 0;
        int y = 0;
        char text[16] = {};
        ASSERT_EQ(std::sscanf(line.c_str(), "%d,%d,%15s", &x, &y, text), 3) << line;
        const auto at = shown.find({x, y});
        ASSERT_NE(at, shown.end()) << x << "," << y;
        const bool label = std::string(text) == "L";
        const unsigned expected = label ? Rgb(kLabel) : unsigned(std::stoul(text, nullptr, 16));
        (label ? labelCount : lineCount) += 1;
        if (!label && y >= 30)
            columns.insert(x);
        // Mismatches are counted in full but reported for the first ten, so a shifted grid does
        // not flood the output.
        if (at->second != expected && ++mismatches <= 10)
            ADD_FAILURE() << x << "," << y << ": " << std::hex << at->second << " shown, "
                          << expected << " computed";
    }
    // Without these minimums an empty or short listing would pass the loop unnoticed.
    EXPECT_GT(lineCount, 1000);
    EXPECT_GT(labelCount, 4);
    // Between the lines the image shows through.
    EXPECT_NE(shown.at({25, 150}), Rgb(kLine));
    // Column 25 lies midway between the lines at 0 and 50, and row 150 between those at 140 and
    // 160.
    EXPECT_NE(shown.at({25, 150}), Rgb(kGap));
}

TEST_F(GridRulerPanes, TinyPanesAndOnePixelWideImagesDrawNoGrid)
{
    struct Case
    {
        QPoint image;
        ZoomScale zoom;
        QPoint pane;
    };
    // The zooms give panes 4 pixels wide and 3 pixels high, both under the 5 pixels a division
    // needs. The third pane is 40 wide, but its image has a single column and so no width to
    // divide.
    const Case cases[] = {{QPoint(64, 48), ZoomScale{0.0625f, 1.0f}, QPoint(4, 48)},
                          {QPoint(64, 48), ZoomScale{1.0f, 0.0625f}, QPoint(64, 3)},
                          {QPoint(1, 48), ZoomScale{40.0f, 1.0f}, QPoint(40, 48)}};
    for (const auto& c : cases)
    {
        Ptr<Gel> gel = OpenFlatRun(m_folder, c.image.x, c.image.y);
        ClipView clip(QPoint(64, 48));
        std::unique_ptr<GelPane> pane = ShowPane(*gel, clip, m_pump, c.zoom, QPoint(0, 0));
        ASSERT_EQ(pane->GetSize(), c.pane);
        const XPixelBuffer before = DrawPane(*pane);
        // Two drawings without a grid must agree first, or a later difference could not be blamed
        // on the grid.
        ASSERT_TRUE(before.GetPixels() == DrawPane(*pane).GetPixels());
        for (const int type : {0, 1})
        {
            Settings().gridType = type;
            pane->ShowGrid(true);
            // The ruler does exist; it is its drawing that must leave the pixels unchanged.
            ASSERT_TRUE(pane->HasGridRuler());
            const XPixelBuffer after = DrawPane(*pane);
            EXPECT_TRUE(before.GetPixels() == after.GetPixels())
                << "image " << c.image.x << ", pane " << c.pane.x << "x" << c.pane.y << ", type "
                << type;
        }
    }
}

TEST_F(GridRulerPanes, ShowingKeepsARulerOfTheSameKindAndReplacesAnother)
{
    Ptr<Gel> gel = OpenFlatRun(m_folder, 64, 48);
    ClipView clip(QPoint(64, 48));
    std::unique_ptr<GelPane> pane = ShowPane(*gel, clip, m_pump, ZoomScale{}, QPoint(0, 0));
    Settings().Set(0, 4, 6);
    std::unique_ptr<GelPaneGridRuler> ruler = Make(*pane, nullptr);
    // Kept as a raw pointer to compare identity after the next Make. It must not be used once a
    // ruler of the other kind has replaced this one.
    auto* adaptive = dynamic_cast<AdaptiveGelPaneGridRuler*>(ruler.get());
    ASSERT_NE(adaptive, nullptr);
    int h = 0;
    int v = 0;
    adaptive->GetSubdivisions(h, v);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(v, 6);
    EXPECT_EQ(adaptive->GetRect(), QRect(0, 0, 63, 47));

    Settings().Set(0, 5, 7);
    // The new counts have to reach the kept object, which the subdivisions read below confirm.
    ruler = Make(*pane, std::move(ruler));
    EXPECT_EQ(ruler.get(), adaptive) << "same kind: kept";
    adaptive->GetSubdivisions(h, v);
    EXPECT_EQ(h, 5);
    EXPECT_EQ(v, 7);

    // Type 1 asks for the fixed kind, so the adaptive ruler passed in cannot be reused.
    Settings().Set(1, 3, 2);
    ruler = Make(*pane, std::move(ruler));
    auto* fixed = dynamic_cast<FixedGelPaneGridRuler*>(ruler.get());
    ASSERT_NE(fixed, nullptr);
    fixed->GetSubdivisions(h, v);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(v, 2);
}

// A part of a pane drawn again (a strip after a scroll, a band, a selection box's area) shows
// exactly what the whole pane drawn afresh shows there: the labels stay on the shown area's top
// and left edges, and nothing is drawn outside the part.
TEST_F(GridRulerPanes, APartDrawnAgainMatchesThePaneDrawnWhole)
{
    struct View
    {
        const char* name;
        ZoomScale zoom;
        QPoint offset;
    };
    // At zoom 2 the pane is 800 x 600 in a 400 x 300 clip, so the shown area is a part of it and
    // its edges, where the labels stand, are not the pane's own.
    const View views[] = {{"whole", ZoomScale{}, QPoint(0, 0)},
                          {"zoomed and scrolled", ZoomScale{2.0f, 2.0f}, QPoint(-150, -90)}};
    Ptr<Gel> gel = OpenFlatRun(m_folder, 400, 300);
    // Fill for pixels nobody has drawn. It is neither grey nor a grid colour, so drawing outside
    // the part shows up.
    constexpr std::uint32_t kUntouched = 0x00123456;
    for (const View& view : views)
    {
        ClipView clip(QPoint(400, 300));
        std::unique_ptr<GelPane> pane = ShowPane(*gel, clip, m_pump, view.zoom, view.offset);
        for (const int type : {0, 1})
        {
            Settings().gridType = type;
            pane->ShowGrid(true);
            const QRect shown = pane->GetLocalBounds();
            ASSERT_FALSE(shown.IsEmpty()) << view.name;
            const QPoint size = pane->GetSize();
            const auto draw = [&](XPixelBuffer& buffer, const QRect& area)
            {
                XBufferDrawContext context(buffer, pane.get());
                // The clip is given in the context's coordinates, hence the shift by its origin,
                // while Draw takes the area in the pane's own.
                context.SetClip(QRect::Translated(area, context.GetOrigin()));
                pane->Draw(context, area);
            };
            // Sized to the whole pane rather than the shown area, so pane coordinates index rows
            // and columns directly.
            XPixelBuffer whole(size.x, size.y, kUntouched);
            draw(whole, shown);
            const int w = shown.right - shown.left;
            const int h = shown.bottom - shown.top;
            // Rectangles include their right and bottom edges. The parts start at arbitrary
            // places, so dashes must keep their phase: in the unscrolled view the fourth part ends
            // at row 149, and 149 / 3 = 49 is odd, a gap in the adaptive grid wherever the part
            // began.
            const QRect parts[] = {
                QRect(shown.left, shown.top + h / 2, shown.right, shown.top + h / 2 + 40),
                QRect(shown.left, shown.bottom - 30, shown.right, shown.bottom),
                QRect(shown.right - 60, shown.top, shown.right, shown.bottom),
                QRect(shown.left + w / 3, shown.top + h / 3, shown.left + w / 2, shown.top + h / 2),
                QRect(shown.left + 7, shown.top + 5, shown.left + 90, shown.top + 60),
                // The overview inset's corner, drawn again under the inset.
                QRect(shown.right - w / 4, shown.bottom - h / 4, shown.right, shown.bottom),
            };
            for (const QRect& part : parts)
            {
                SCOPED_TRACE(std::string(view.name) + ", type " + std::to_string(type) + ", part " +
                             std::to_string(part.left) + "," + std::to_string(part.top) + "," +
                             std::to_string(part.right) + "," + std::to_string(part.bottom));
                // A fresh buffer for each part, so nothing left from an earlier one can hide a
                // missing pixel.
                XPixelBuffer again(size.x, size.y, kUntouched);
                draw(again, part);
                int wrong = 0;
                for (int y = shown.top; y <= shown.bottom; ++y)
                    for (int x = shown.left; x <= shown.right; ++x)
                    {
                        // Inside the part the full drawing decides; outside it the fill must have
                        // survived.
                        const std::uint32_t expected =
                            part.Contains(QPoint(x, y)) ? whole.GetRow(y)[x] : kUntouched;
                        if (again.GetRow(y)[x] != expected && ++wrong <= 5)
                            ADD_FAILURE() << x << "," << y << ": " << std::hex << again.GetRow(y)[x]
                                          << " drawn, " << expected << " in the whole pane";
                    }
                EXPECT_EQ(wrong, 0);
            }
        }
    }
}
