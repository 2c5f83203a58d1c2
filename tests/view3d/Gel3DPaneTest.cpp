/*
 * Checks how the 3D pane lays out its runs, answers keys and modifiers, keeps zoom, contrast,
 * angles and opacity in range, and loads image regions, all without reading back a drawn frame.
 * Tests on the shared fixture first build a sheet from strings such as "A:b" (stack A, pane b),
 * then attach a ramp image to a named pane or load real regions, so the panes must exist before
 * their runs. They then call the pane and read the results from its runs' views, or from the
 * recorded commands and cursors. Where heights matter, the heights are normalised once the runs
 * are in, because a run's scale depends on the largest range among them. Tables of cases cover the
 * layout, the display sizes and the reduced read size.
 */
#include "view3d/Gel3DPane.h"

#include "Pane3DWorld.h"
#include "TestOutput.h"
#include "base/NModificationNotifier.h"
#include "display/ZoomScale.h"
#include "view/NGridPane.h"
#include "view3d/Gel3DPaneLayout.h"
#include "view3d/RenderImage3D.h"
#include "view3d/RenderImage3D_Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{
// Joins the cells into one string in run order, separated by single spaces, so that one comparison
// checks count, order and coordinates together. A layout without cells gives an empty string.
std::string Cells(const Gel3DPaneLayout& layout)
{
    std::string out;
    for (const QRect& cell : layout.cells)
        out += (out.empty() ? "" : " ") + Str(cell);
    return out;
}
} // namespace

// One sheet arrangement and the layout expected from it. The runs may be fewer than the panes,
// which decides whether a single stack's own grid is used or the sheet's rule.
struct LayoutCase
{
    const char* name;
    std::vector<std::string> panes; // of the sheet
    std::vector<std::string> runs;  // panes with a run, in order
    int sheetColumns;               // 0 automatic
    int stackColumns;               // of the first stack; 0 as it is
    int columns;
    int rows;
    // True when each stack takes a row instead of a column; the wide separator then moves from the
    // vertical lines to the horizontal ones.
    bool transposed;
    // Right and bottom edges are inclusive: (1,1,298,198) is 298 pixels wide and 198 high.
    const char* cells;
    // Lines between different stacks are 3 pixels wide, lines between panes of one stack 1 pixel.
    int vertical; // separator widths
    int horizontal;
};

class LayoutOfRuns : public Pane3DWorld, public ::testing::WithParamInterface<LayoutCase>
{
};

// Builds the sheet, applies the grid settings and adds the runs before computing, since the layout
// is derived from all three. In TwoStacks, stack A fills the first column with a and b and stack B
// puts c at the top of the second, so three runs give a 2 x 2 grid with three cells.
TEST_P(LayoutOfRuns, FollowsTheStacksOfTheSheet)
{
    const LayoutCase& c = GetParam();
    Sheet* sheet = MakeSheet(c.panes);
    sheet->SetGridSize(c.sheetColumns, 0);
    // Zero leaves the stack's grid as the sheet made it; otherwise the first stack gets one row of
    // that many columns.
    if (c.stackColumns > 0)
    {
        NDynamicArray<GelStackPane*> stacks;
        sheet->GetStacks(stacks);
        stacks[0]->SetLayout(c.stackColumns, 1);
    }
    for (const std::string& run : c.runs)
        AddRampRun(run, 8, 6);
    Gel3DPaneLayout layout;
    layout.Compute(Pane());
    EXPECT_EQ(layout.columns, c.columns);
    EXPECT_EQ(layout.rows, c.rows);
    EXPECT_EQ(layout.transposed, c.transposed);
    EXPECT_EQ(Cells(layout), c.cells);
    EXPECT_EQ(layout.GetVerticalLineWidth(), c.vertical);
    EXPECT_EQ(layout.GetHorizontalLineWidth(), c.horizontal);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Sheets, LayoutOfRuns,
    ::testing::Values(
        // Two stacks of 2 and 1 panes: a column per stack, the bottom right cell empty.
        LayoutCase{"TwoStacks", {"A:a", "A:b", "B:c"}, {"a", "b", "c"}, 0, 0, 2, 2, false,
                   "(1,1,298,198) (1,201,298,398) (301,1,598,198)", 3, 1},
        // The sheet's grid set to one column: a row per stack.
        LayoutCase{"OneColumnSheet", {"A:a", "A:b", "B:c"}, {"a", "b", "c"}, 1, 0, 2, 2, true,
                   "(1,1,298,198) (301,1,598,198) (1,201,298,398)", 1, 3},
        // One stack whose panes all have runs: the stack's own grid, row by row.
        LayoutCase{"WholeStack", {"A:a", "A:b", "A:c"}, {"a", "b", "c"}, 0, 3, 3, 1, false,
                   "(1,1,198,398) (201,1,398,398) (401,1,598,398)", 1, 1},
        // One group that leaves a pane of its stack out: the sheet's rule, the group a column.
        LayoutCase{"PartOfAStack", {"A:a", "A:b", "A:c"}, {"a", "c"}, 0, 3, 1, 2, false,
                   "(1,1,598,198) (1,201,598,398)", 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(Pane3DWorld, LayoutSkipsRunsWhosePaneWent)
{
    Sheet* sheet = MakeSheet({"A:a", "B:b", "C:c"});
    sheet->SetGridSize(0, 0);
    AddRampRun("a", 8, 6);
    AddRampRun("b", 8, 6);
    AddRampRun("c", 8, 6);
    GelPane* b = m_panes.at("b");
    NDynamicArray<GelStackPane*> stacks;
    sheet->GetStacks(stacks);
    // The pane is taken out of its stack before it is deleted, so the stack does not keep a
    // pointer to a destroyed pane.
    stacks[1]->RemovePane(*b);
    delete b;
    // The run itself stays in the list and only its pane becomes null, so the indices of the later
    // runs do not shift.
    EXPECT_EQ(Pane().GetRun(1)->GetPane(), nullptr);
    Gel3DPaneLayout layout;
    layout.Compute(Pane());
    EXPECT_EQ(layout.columns, 2);
    EXPECT_EQ(layout.rows, 1);
    // The orphaned run keeps an empty rectangle at its index, so that cell i still belongs to run
    // i. It takes no column either: a and c share the width as two columns.
    EXPECT_EQ(Cells(layout), "(1,1,298,398) (0,0,-1,-1) (301,1,598,398)");
}

// Each listed key must send exactly one command, marked as propagated. Key 27 stops the animations
// through the report instead, and a key without a command is still reported as handled.
TEST_F(Pane3DWorld, KeysSendTheirCommandsUpTheChain)
{
    // The table as built, for comparison from outside.
    {
        std::ofstream table(OutputFolder() / "3d-pane-keys.tsv");
        table << "key\tcommand\n";
        for (const auto& [key, command] : Gel3DPane::GetKeyTable())
            table << key << '\t' << command << '\n';
        // Key 27 is written by hand because it calls the report directly rather than sending a
        // command.
        table << "27\tstop animations\n";
    }
    const std::map<int, int> expected = {{35, 39237},  {36, 39236},  {37, 39231},  {38, 39233},
                                         {99, 39246},  {100, 39247}, {107, 39243}, {109, 39244},
                                         {117, 39216}, {118, 39217}, {119, 39205}, {120, 39204}};
    for (const auto& [key, command] : expected)
    {
        SCOPED_TRACE(key);
        // Both records are emptied for each key, so the comparison with a one-element vector also
        // catches a command sent twice.
        m_report.commands.clear();
        m_report.propagated.clear();
        EXPECT_TRUE(Pane().OnKeyDown(key));
        EXPECT_EQ(m_report.commands, std::vector<int>{command});
        EXPECT_EQ(m_report.propagated, std::vector<bool>{true});
    }
    m_report.commands.clear();
    EXPECT_TRUE(Pane().OnKeyDown(27));
    EXPECT_EQ(m_report.stops, 1);
    EXPECT_TRUE(Pane().OnKeyDown('A')) << "every key counts as handled";
    EXPECT_TRUE(m_report.commands.empty());
}

// Runs through all eight modifier combinations in both display modes. Side by side, any modifier
// narrows the target to the current run. In transparent mode Ctrl wins over Shift and Alt changes
// nothing: keys 5 (Shift and Alt) gives the reference, keys 7 gives the current run.
TEST_F(Pane3DWorld, ModifierKeysChooseTheTargetRunsAndTheCursor)
{
    MakeSheet({"A:a", "A:b"});
    AddRampRun("a", 8, 6);
    AddRampRun("b", 8, 6);
    Pane().SetReferenceRun(nullptr);
    FakeKeys input;
    // By modifier keys 0 to 7 (1 Shift, 2 Ctrl, 4 Alt): target 0 all, 1 current, 2 reference.
    const int side[8] = {0, 1, 1, 1, 1, 1, 1, 1};
    const int transparent[8] = {0, 2, 1, 1, 0, 2, 1, 1};
    // Tools whose cursor is the same whatever the target; for the other tools it follows from the
    // target and the mode.
    const std::map<int, int> toolCursors = {{0, 29}, {1, 46}, {7, 2}};
    for (const bool mode : {false, true})
    {
        Pane().SetTransparentMode(mode);
        ASSERT_EQ(Pane().IsTransparent(), mode);
        for (int keys = 0; keys < 8; ++keys)
        {
            input.keys = keys;
            const int target = (mode ? transparent : side)[keys];
            EXPECT_EQ(Pane().GetTargetRuns(), target) << "keys " << keys << " transparent " << mode;
            for (const int tool : {0, 1, 3, 4, 5, 6, 7})
            {
                // Selecting the tool is what sets the cursor, so the modifier state has to be in
                // place before this call.
                Pane().SetTool(tool);
                int cursor = 0;
                if (toolCursors.count(tool) != 0)
                    cursor = toolCursors.at(tool);
                else
                    cursor = target == 0 ? 30 : target == 2 ? 32 : mode ? 33 : 31;
                EXPECT_EQ(m_cursors.Last(), cursor)
                    << "keys " << keys << " transparent " << mode << " tool " << tool;
            }
        }
    }
}

// Zoom and contrast change by a factor per step, 1.005 and 1.01, and are clamped to 0.1 to 100 and
// 0.1 to 10. The cursor shows the direction of the change and, for contrast, whether all runs or
// only the current one were changed.
TEST_F(Pane3DWorld, ZoomAndContrastStayInTheirRanges)
{
    MakeSheet({"A:a", "A:b"});
    AddRampRun("a", 8, 6, 100, 1100);
    AddRampRun("b", 8, 6, 100, 600);
    Pane().NormaliseHeights();
    FakeKeys input;

    Pane().SetZoom(99.0f);
    // Ten steps would give 99 x 1.005^10, about 104.1, so the upper limit takes over.
    Pane().Zoom(10);
    EXPECT_FLOAT_EQ(Pane().GetZoom(), 100.0f);
    EXPECT_EQ(m_cursors.Last(), 47);
    Pane().SetZoom(0.1f);
    Pane().Zoom(-1);
    EXPECT_FLOAT_EQ(Pane().GetZoom(), 0.1f);
    EXPECT_EQ(m_cursors.Last(), 48);
    Pane().SetZoom(1.0f);
    Pane().Zoom(-10);
    EXPECT_NEAR(Pane().GetZoom(), std::pow(1.0 / 1.005, 10), 1e-6);

    // A hundred single steps multiply up to 1.01^100 = 2.7048. Run b spans 500 of the largest
    // range 1000, so its height scale is half of that, about 1.352.
    for (int i = 0; i < 100; ++i)
        Pane().ChangeContrast(1);
    EXPECT_NEAR(Pane().GetRun(0)->GetContrast(), 2.7048, 1e-3);
    EXPECT_EQ(m_cursors.Last(), 34);
    // The height scale is the contrast times the run's share of the largest range.
    EXPECT_NEAR(Pane().GetRun(1)->GetImage()->view.scale.y, 2.7048 * 0.5, 1e-3);
    Pane().ChangeContrast(1000);
    EXPECT_FLOAT_EQ(Pane().GetRun(0)->GetContrast(), 10.0f);
    Pane().ChangeContrast(-1000);
    EXPECT_FLOAT_EQ(Pane().GetRun(0)->GetContrast(), 0.1f);
    EXPECT_EQ(m_cursors.Last(), 36);

    // Ctrl: the current run only.
    Pane().SetContrast(1.0f);
    // With null the first run is the current one here, so the ten steps raise run 0 to 1.01^10,
    // about 1.105.
    Pane().SetCurrentRun(nullptr);
    input.keys = NMouseEvent::kControl;
    Pane().ChangeContrast(10);
    EXPECT_NEAR(Pane().GetRun(0)->GetContrast(), std::pow(1.01, 10), 1e-5);
    EXPECT_FLOAT_EQ(Pane().GetRun(1)->GetContrast(), 1.0f);
    EXPECT_EQ(m_cursors.Last(), 35);
}

// Covers data without any height, where the largest range is 0 and cannot serve as a divisor.
// Scale and focus height must then be exactly 0, and contrast changes must leave the contrast at
// 1.
TEST_F(Pane3DWorld, FlatRunsLieFlatAndIgnoreContrast)
{
    MakeSheet({"A:a", "A:b"});
    AddRampRun("a", 8, 6, 500, 500);
    AddRampRun("b", 8, 6, 700, 700);
    Pane().NormaliseHeights();
    EXPECT_EQ(Pane().GetMaxRange(), 0.0f);
    for (int i = 0; i < 2; ++i)
    {
        const ImageView3D& view = Pane().GetRun(i)->GetImage()->view;
        EXPECT_EQ(view.scale.y, 0.0f);
        EXPECT_EQ(view.focus.y, 0.0f);
    }
    Pane().ChangeContrast(10);
    Pane().SetContrast(5.0f);
    EXPECT_EQ(Pane().GetRun(0)->GetContrast(), 1.0f);

    // A flat run beside a sloped one: no height, its focus on the plane.
    Pane().RemoveAllRuns();
    AddRampRun("a", 8, 6, 500, 500);
    AddRampRun("b", 8, 6, 100, 1100);
    Pane().NormaliseHeights();
    const ImageView3D& flat = Pane().GetRun(0)->GetImage()->view;
    EXPECT_EQ(flat.scale.y, 0.0f);
    EXPECT_EQ(flat.focus.y, 0.0f);
    EXPECT_FLOAT_EQ(Pane().GetRun(1)->GetImage()->view.focus.y, 0.0f);
    // The lowest base is taken over all runs, the flat one included: the smaller of 500 and 100.
    EXPECT_FLOAT_EQ(Pane().GetMinBase(), 100.0f);
}

// Elevation stops at 0 and 90 degrees, while azimuth wraps into 0 to 359. Mind the argument order:
// SetViewAngles takes azimuth first, Rotate takes the elevation step first.
TEST_F(Pane3DWorld, AnglesAreClampedAndWrapped)
{
    Pane().SetViewAngles(10, 0);
    Pane().Rotate(-5, 0);
    int azimuth = 0, elevation = 0;
    Pane().GetViewAngles(azimuth, elevation);
    EXPECT_EQ(elevation, 0);
    // A full turn in single steps must come back to the starting azimuth of 10.
    for (int i = 0; i < 360; ++i)
        Pane().Rotate(0, 1);
    Pane().GetViewAngles(azimuth, elevation);
    EXPECT_EQ(azimuth, 10);
    Pane().SetViewAngles(-30, 45);
    // Azimuth -30 has become 330, and 45 + 100 is cut to 90.
    Pane().Rotate(100, 0);
    Pane().GetViewAngles(azimuth, elevation);
    EXPECT_EQ(azimuth, 330);
    EXPECT_EQ(elevation, 90);
    Pane().ShowDefaultView();
    Pane().GetViewAngles(azimuth, elevation);
    EXPECT_EQ(azimuth, 25);
    EXPECT_EQ(elevation, 45);
}

// A combination of the two size modes with the x and z scale expected for the smaller run.
struct SizeCase
{
    const char* name;
    bool normalized;
    bool square;
    float sx;
    float sz;
};

class DisplaySizes : public Pane3DWorld, public ::testing::WithParamInterface<SizeCase>
{
};

// The small run has 100 x 50 points, the large one 400 x 400. Normalized, both sides are divided
// by the largest size: 100 / 400 = 0.25 and 50 / 400 = 0.125. Otherwise the run's own longer side
// counts as 1, which gives 1 and 0.5. Square gives z the scale of x in either case.
TEST_P(DisplaySizes, ScaleTheSmallRunBesideTheLargeOne)
{
    MakeSheet({"A:a", "A:b"});
    AddRampRun("a", 100, 50);
    AddRampRun("b", 400, 400);
    Pane().NormaliseHeights();
    Pane().SetNormalizedSize(GetParam().normalized);
    Pane().SetSquareSize(GetParam().square);
    const Point3D& scale = Pane().GetRun(0)->GetImage()->view.scale;
    EXPECT_FLOAT_EQ(scale.x, GetParam().sx);
    EXPECT_FLOAT_EQ(scale.z, GetParam().sz);
}

INSTANTIATE_TEST_SUITE_P(Modes, DisplaySizes,
                         ::testing::Values(SizeCase{"Normalized", true, false, 0.25f, 0.125f},
                                           SizeCase{"NormalizedSquare", true, true, 0.25f, 0.25f},
                                           SizeCase{"Own", false, false, 1.0f, 0.5f},
                                           SizeCase{"OwnSquare", false, true, 1.0f, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// A drag in pixels is turned into a focus shift by dividing by half the view width times the zoom,
// and by the plate's scale on that axis. Each tool uses one component of the drag and ignores the
// other.
TEST_F(Pane3DWorld, TranslationMovesTheFocusAlongTheToolsAxis)
{
    MakeSheet({"A:a"});
    AddRampRun("a", 100, 50);
    Pane().NormaliseHeights();
    Pane().SetNormalizedSize(false);
    // A reference to the run's own view, so the values set here are those Translate works with.
    ImageView3D& view = Pane().GetRun(0)->GetImage()->view;
    view.width = 200;
    view.height = 100;
    view.focus = Point3D(0.5f, 0.0f, 0.5f);
    Pane().SetViewAngles(0, 45);

    // d = zoom 1 x 0.5 x 200 pixels; sx = 1.
    Pane().SetTool(Gel3DPane::kTranslateX);
    // 10 / (100 x 1) = 0.1 is added to x; the 7 pixels down have no effect with this tool.
    Pane().Translate(QPoint(10, 7));
    EXPECT_FLOAT_EQ(view.focus.x, 0.6f);
    EXPECT_FLOAT_EQ(view.focus.z, 0.5f);
    Pane().SetTool(Gel3DPane::kTranslateY);
    // 5 / (100 x 0.5) = 0.1, and dragging down lowers z from 0.5 to 0.4.
    Pane().Translate(QPoint(0, 5)); // sz = 0.5
    EXPECT_FLOAT_EQ(view.focus.z, 0.4f);

    // Straight down, Z moves nothing.
    Pane().SetTool(Gel3DPane::kTranslateZ);
    Pane().SetViewAngles(0, 90);
    const Point3D before = view.focus;
    Pane().Translate(QPoint(3, 40));
    EXPECT_EQ(view.focus, before);
}

// The region of the data, the rectangle it has on the screen, the number of runs sharing the
// limit, and the resulting number of points on x and y. The rectangles include their right and
// bottom edges.
struct ReductionCase
{
    const char* name;
    QRect region;
    QRect displayed;
    int count;
    QPoint size;
};

class ReadSize : public ::testing::TestWithParam<ReductionCase>
{
};

// The longer side is limited to 645 points for one run and to half of that for four, while a
// smaller region keeps its own size, as the 300 x 300 one does.
TEST_P(ReadSize, BoundsThePointsOfAllRuns)
{
    const ReductionCase& c = GetParam();
    EXPECT_EQ(Gel3DPane::ReducedSize(c.region, c.displayed, c.count), c.size);
}

// In OneLarge the region is shown as 500 x 250, an aspect of 0.5, so 645 columns go with 322 rows,
// although the data's own aspect is only 0.2. In ThinDisplay the aspect of 1 / 10000 would leave
// less than one row; the result stays at 2, the least that can be mapped as a surface.
INSTANTIATE_TEST_SUITE_P(
    Regions, ReadSize,
    ::testing::Values(
        // The displayed aspect, not the data's, gives the height.
        ReductionCase{"OneLarge", QRect(0, 0, 999, 199), QRect(0, 0, 499, 249), 1,
                      QPoint(645, 322)},
        // Four: 645 x 0.5 rounded half away from zero.
        ReductionCase{"FourOfTheLimit", QRect(0, 0, 644, 644), QRect(10, 10, 409, 209), 4,
                      QPoint(323, 161)},
        ReductionCase{"TwoSmall", QRect(5, 5, 304, 304), QRect(0, 0, 99, 99), 2, QPoint(300, 300)},
        // A region the view does not show has no displayed aspect: the data's.
        ReductionCase{"NotDisplayed", QRect(0, 0, 999, 199), kEmptyRect, 1, QPoint(645, 129)},
        ReductionCase{"Unmapped", QRect(0, 0, 999, 199), QRect(-32000, 0, 499, 249), 1,
                      QPoint(645, 129)},
        ReductionCase{"ThinDisplay", QRect(0, 0, 9999, 9), QRect(0, 0, 9999, 0), 1,
                      QPoint(645, 2)}),
    [](const auto& info) { return std::string(info.param.name); });

// Loads the same panes in several combinations and checks that the reference and the current run
// are found again by their pane, with fallbacks when one has gone or when both would fall on the
// same run.
TEST_F(Pane3DWorld, LoadsTheRegionsAndFindsCurrentAndReferenceAgain)
{
    MakeSheet({"A:a", "A:b", "B:c"});
    Settle();
    GelPane* a = m_panes.at("a");
    GelPane* b = m_panes.at("b");
    GelPane* c = m_panes.at("c");
    const QRect whole(0, 0, 15, 11);
    std::vector<Gel3DPaneReport::Data> data = {{a, whole}, {b, QRect(2, 2, 9, 7)}, {c, whole}};
    Pane().LoadRuns(data);
    ASSERT_EQ(RunNames(), "a b c");
    // Columns 2 to 9 and rows 2 to 7, both ends included, make 8 x 6 points; nothing is reduced at
    // this size.
    EXPECT_EQ(Pane().GetRun(1)->GetImage()->GetImage().GetWidth(), 8);
    EXPECT_EQ(Pane().GetRun(1)->GetImage()->GetImage().GetHeight(), 6);
    EXPECT_EQ(Pane().GetRun(1)->GetImage()->GetRegion(), QRect(2, 2, 9, 7));
    // The second run is the reference, the first the current one.
    EXPECT_EQ(Pane().GetReferenceRun(), Pane().GetRun(1));
    EXPECT_EQ(Pane().GetCurrentRun(), Pane().GetRun(0));
    EXPECT_EQ(Pane().GetScene().currentImage, Pane().GetRun(0)->GetImage());
    // Heights normalised over the runs: the whole image spans the largest range.
    EXPECT_GT(Pane().GetMaxRange(), 0.0f);
    // The longest side of all the runs, here the 16 columns of the whole image.
    EXPECT_EQ(Pane().GetMaxSize(), 16);

    Pane().SetReferenceRun(a);
    Pane().SetCurrentRun(c);
    Pane().LoadRuns(data);
    EXPECT_EQ(Pane().GetReferenceRun()->GetPane(), a);
    EXPECT_EQ(Pane().GetCurrentRun()->GetPane(), c);

    // The reference left: the second run is the reference; the current one stays.
    Pane().LoadRuns({{b, whole}, {c, whole}});
    EXPECT_EQ(Pane().GetReferenceRun()->GetPane(), c);
    EXPECT_EQ(Pane().GetCurrentRun()->GetPane(), b) << "the current run may not be the reference";
    // Pane a returns in first place, yet c stays the reference and b the current run. Choosing by
    // position would give b and a instead.
    Pane().LoadRuns({{a, whole}, {b, whole}, {c, whole}});
    EXPECT_EQ(Pane().GetReferenceRun()->GetPane(), c);
    EXPECT_EQ(Pane().GetCurrentRun()->GetPane(), b);
}

// A wide, low region shown stretched: the plate takes the shape of the box on the screen, for
// the pane's zoom on both axes and with the axes exchanged, not the proportions of the data or of
// the pane's frame.
TEST_F(Pane3DWorld, PlateTakesTheShapeOfTheBoxOnTheScreen)
{
    // The data is 1000 columns by 12 rows, so its own aspect is far from the shapes on the screen
    // and a mix-up of the two would show.
    WriteIms(m_folder / "wide.ims", 1000, 12);
    Ptr<Gel> wide = OpenRun(m_folder / "wide.ims");
    Sheet* sheet = MakeSheet({});
    GelPane* pane = sheet->AddPane(*wide, NStr("W"), 0);
    m_panes["w"] = pane;
    Settle();
    const QRect region(0, 0, 999, 11);
    struct View
    {
        ZoomScale zoom;
        bool transposed;
    };
    for (const View& view : {View{{0.5f, 20.0f}, false}, View{{0.25f, 3.0f}, false},
                             View{{0.5f, 20.0f}, true}, View{{3.0f, 0.25f}, true}})
    {
        SCOPED_TRACE(std::to_string(view.zoom.x) + " " + std::to_string(view.zoom.y) +
                     (view.transposed ? " transposed" : ""));
        // Orientation and zoom are set before the load, because the loaded run takes its shape
        // from the way the pane shows the region at that moment.
        pane->SetTransposed(view.transposed, false);
        pane->SetZoom(view.zoom);
        // The box is drawn between the view points of its corner pixels.
        const QPoint first = pane->ModelToViewPoint(QPoint(region.left, region.top));
        const QPoint last = pane->ModelToViewPoint(QPoint(region.right, region.bottom));
        // Absolute differences, so that the direction of an axis does not matter, plus 1 because
        // both corner pixels belong to the box.
        const double boxAspect =
            double(std::abs(last.y - first.y) + 1) / double(std::abs(last.x - first.x) + 1);
        Pane().LoadRuns({{pane, region}});
        ASSERT_EQ(Pane().GetRunCount(), 1);
        const RenderImage3D_Image& run = *Pane().GetRun(0)->GetImage();
        // Whichever side is longer on the screen gets the full 645 points, also with the axes
        // exchanged.
        EXPECT_EQ(std::max(run.GetImage().GetWidth(), run.GetImage().GetHeight()), 645);
        // Seen from the top, the plate spans the view's scale on x and z.
        const double plateAspect = double(run.view.scale.z) / double(run.view.scale.x);
        // The ratio is compared with a tolerance of 2 percent, since view points and image sizes
        // are whole numbers.
        EXPECT_NEAR(plateAspect / boxAspect, 1.0, 0.02) << plateAspect << " " << boxAspect;
    }
}

// A surface needs at least two points on each axis, so 2 x 2 is the smallest region that is kept.
// The region of pane c is empty because its right edge lies left of its left edge.
TEST_F(Pane3DWorld, RegionsTooSmallToMapAreLeftOut)
{
    MakeSheet({"A:a", "A:b", "A:c", "A:d"});
    Settle();
    // One column, one row, an empty region; only the last is shown.
    Pane().LoadRuns({{m_panes.at("a"), QRect(3, 0, 3, 11)},
                     {m_panes.at("b"), QRect(0, 4, 15, 4)},
                     {m_panes.at("c"), QRect(5, 5, 4, 9)},
                     {m_panes.at("d"), QRect(0, 0, 1, 1)}});
    EXPECT_EQ(RunNames(), "d");
    EXPECT_FALSE(Pane().AddRun(m_panes.at("a"), QRect(0, 0, 0, 0), Ramp(1, 1, 0, 0)));
    // The region is large enough here, but the 6 x 1 image is not: the data is checked as well as
    // the rectangle.
    EXPECT_FALSE(Pane().AddRun(m_panes.at("a"), QRect(0, 0, 5, 5), Ramp(6, 1, 0, 9)));
    EXPECT_EQ(Pane().GetRunCount(), 1);
}

// The text is put together from the report's current mode and hidden flag on every call, so
// changing the report is enough to change it.
TEST_F(Pane3DWorld, EmptyTextSaysWhyNothingIsShown)
{
    MakeSheet({"A:a"});
    EXPECT_EQ(std::string(Pane().GetEmptyText().GetText()),
              "Nothing to draw in 3D View because no peaks are selected and displayed.");
    m_report.hidden = true;
    EXPECT_EQ(std::string(Pane().GetEmptyText().GetText()),
              "Nothing to draw in 3D View because no peaks are selected and displayed on the "
              "visible view.");
    m_report.mode = Gel3DPaneReport::kRegion;
    m_report.hidden = false;
    EXPECT_EQ(std::string(Pane().GetEmptyText().GetText()),
              "Nothing to draw in 3D View because no region is defined and displayed.");
}

TEST_F(Pane3DWorld, RunsFollowTheOrderOfTheOneStacksPanes)
{
    Sheet* sheet = MakeSheet({"A:a", "A:b", "A:c"});
    AddRampRun("a", 8, 6);
    AddRampRun("b", 8, 6);
    AddRampRun("c", 8, 6);
    NDynamicArray<GelStackPane*> stacks;
    sheet->GetStacks(stacks);
    ASSERT_EQ(stacks.GetCount(), 1);
    // Moves the last pane to the front and returns its new index, which turns a b c into c a b.
    EXPECT_EQ(stacks[0]->GetInnerGrid().MoveCell(2, 0, false), 0);
    // The change of order reaches the 3D pane as a pending notification; until it is delivered the
    // runs keep their old order.
    NModificationNotifier::DeliverPending();
    EXPECT_EQ(RunNames(), "c a b");

    // A run less than the stack has panes: the order stays.
    Pane().RemoveAllRuns();
    AddRampRun("a", 8, 6);
    AddRampRun("b", 8, 6);
    EXPECT_EQ(stacks[0]->GetInnerGrid().MoveCell(0, 2, false), 2);
    NModificationNotifier::DeliverPending();
    EXPECT_EQ(RunNames(), "a b");
}

// Steps through three runs with b as the reference. Side by side b can be current like the others;
// in transparent mode the steps go from a to c and wrap around at both ends.
TEST_F(Pane3DWorld, NextAndPreviousSkipTheReferenceInTransparentMode)
{
    MakeSheet({"A:a", "A:b", "A:c"});
    AddRampRun("a", 8, 6);
    AddRampRun("b", 8, 6);
    AddRampRun("c", 8, 6);
    Pane().SetReferenceRun(m_panes.at("b"));
    Pane().SetCurrentRun(m_panes.at("a"));
    const auto current = [&] { return std::string(Pane().GetCurrentRun()->GetName().GetText()); };
    Pane().NextRun();
    EXPECT_EQ(current(), "b") << "side by side every run takes its turn";
    Pane().SetStacked(true);
    EXPECT_EQ(current(), "a") << "stacked display starts at the first run but the reference";
    Pane().SetTransparentMode(true);
    Pane().NextRun();
    EXPECT_EQ(current(), "c");
    Pane().NextRun();
    EXPECT_EQ(current(), "a");
    Pane().PreviousRun();
    EXPECT_EQ(current(), "c");
    // The scene holds its own pointer to the current image, which has to follow every change of
    // the current run.
    EXPECT_EQ(Pane().GetScene().currentImage, Pane().GetCurrentRun()->GetImage());

    // Opacity moves by 0.1 per step and stops at 1, so three steps down from there give 0.7.
    Pane().ChangeOpacity(5);
    EXPECT_FLOAT_EQ(Pane().GetOpacity(), 1.0f);
    Pane().ChangeOpacity(-3);
    EXPECT_NEAR(Pane().GetOpacity(), 0.7f, 1e-6);

    // Transparent mode needs two runs.
    Pane().SetTransparentMode(false);
    Pane().RemoveAllRuns();
    AddRampRun("a", 8, 6);
    Pane().SetTransparentMode(true);
    EXPECT_FALSE(Pane().IsTransparent());
}
