/*
 * Checks a selection box laid over a pane: its corner points and hit codes, the mouse drag that
 * edits it, the undo record that swaps it and the files it is saved to and read from. The fixture
 * writes a small run to a temporary folder, opens it and shows it in a pane, so expected values
 * can be read as image coordinates. Boxes whose geometry is tested are built apart from the pane,
 * while drags, undo and files work on the pane's own box. Dialogs are scripted and messages
 * recorded, so refusals can be checked without a user.
 */
#include "display/SelectionBox.h"

#include "base/NFilePath.h"
#include "command/NUndoList.h"
#include "command/ClickCmd.h"
#include "display/CropAreas.h"
#include "display/GelPane.h"
#include "display/RegionUndo.h"
#include "display/SelectionBoxAnchorMouseTask.h"
#include "display/WarpZoomPane.h"
#include "msrun/Gel.h"

#include "NamedPipe.h"
#include "GelPaneWorld.h"
#include "MessageRecorder.h"
#include "PaneWorld.h"
#include "RunXmllint.h"
#include "ScriptedFileDialogs.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

// The selection box over a real pane at zoom 1 (view pixels are image pixels): its corners,
// hit test and bounds, the drag that edits it, its undo record and its crop-area files.
namespace
{
// Rectangles here include their right and bottom edges, so the last column is 63 and the last row
// 47. Expected values lean on both sizes: a corner beyond the image is pinned at 64 + 5 = 69 or 48
// + 5 = 53, and a moved box stops with its right edge at column 63.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

/// The drag's steps called one by one, as the modal loop calls them.
class SteppedTask : public SelectionBoxAnchorMouseTask
{
public:
    using SelectionBoxAnchorMouseTask::SelectionBoxAnchorMouseTask;

    /// Begin at press, Track through points (each erasing the last), End.
    void Drag(const QPoint& press, const std::vector<QPoint>& points)
    {
        Begin(press);
        // Erase must follow a Track, so the flag holds it back until something was tracked. With
        // an empty path the drag goes straight from Begin to End, which is how a plain press and
        // release is played.
        bool drawn = false;
        for (const QPoint& p : points)
        {
            if (drawn)
                Erase();
            Track(p);
            drawn = true;
        }
        // The shape of the last point is taken off before End, so that each Track is paired with
        // one Erase.
        if (drawn)
            Erase();
        End();
    }
};

// The pane is shown at zoom 1 with offset (0, 0), which makes a view point equal to the image
// point with the same numbers. A test that needs a drag or a file uses the pane's own box; one
// that needs geometry alone asks Box for a separate one.
class SelectionBoxTest : public ::testing::Test
{
protected:
    SelectionBoxTest()
    {
        // The file has to be written before it is opened, and the run has to be open before a pane
        // can show it. All of this happens in the constructor, so a test body starts with a pane
        // that is ready.
        WriteIms(m_folder / "run.ims", kWidth, kHeight);
        m_gel = OpenRun(m_folder / "run.ims");
        SetContrast(*m_gel, 0, 6000, 1.0f, 0);
        pane = ShowPane(*m_gel, m_clip, m_pump, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
    }

    /// A box of its own over the pane.
    [[nodiscard]] SelectionBox Box(const QRect& rect, const QPoint& anchor = kUnsetPoint) const
    {
        SelectionBox box(*pane);
        box.Set(rect, anchor);
        return box;
    }

    // Members are destroyed in reverse order, so the pane goes first, while the clip, the run and
    // the pump it was given still exist. The folder outlives the run opened from a file in it.
    // Keep the pane last when adding members.
    ProgramPalettes m_palettes;
    IdlePump m_pump;
    TempFolder m_folder;
    Ptr<Gel> m_gel;
    ClipView m_clip{QPoint(kWidth, kHeight)};
    TestSheetHost m_host;
    std::unique_ptr<GelPane> pane;
};
} // namespace

TEST_F(SelectionBoxTest, CornersArePinnedOutsideThePaneAndPointBoxesWidened)
{
    // The table below gives view coordinates for boxes set in image coordinates. If this mapping
    // were not the identity, each row would fail for a reason that has nothing to do with the box,
    // so the test stops here instead.
    ASSERT_EQ(pane->ModelToViewPoint(QPoint(10, 20)), QPoint(10, 20));
    struct Case
    {
        const char* name;
        QRect box;
        QPoint topLeft, topRight, bottomLeft, bottomRight;
        // The bounds can be larger than the corners span. In the narrow case the corners stay at
        // 10 and 11, while the bounds grow by 3 pixels on each side to 7 and 14.
        QRect bounds;
    };
    // A point box at (15, 15) gets corners 10 pixels away on each side, from 5 to 25. A right edge
    // at 100 is pinned at 69, a left edge at -20 at -5 and a bottom edge at 90 at 53, so an edge
    // that leaves the image keeps a position just outside it.
    const Case cases[] = {
        {"inside", {10, 10, 30, 20}, {10, 10}, {30, 10}, {10, 20}, {30, 20}, {10, 10, 30, 20}},
        {"point", {15, 15, 15, 15}, {5, 5}, {25, 5}, {5, 25}, {25, 25}, {5, 5, 25, 25}},
        {"beyond the right", {10, 10, 100, 20}, {10, 10}, {69, 10}, {10, 20}, {69, 20},
         {10, 10, 69, 20}},
        {"before the left and below", {-20, 10, 30, 90}, {-5, 10}, {30, 10}, {-5, 53}, {30, 53},
         {-5, 10, 30, 53}},
        {"narrow, widened", {10, 10, 11, 11}, {10, 10}, {11, 10}, {10, 11}, {11, 11},
         {7, 7, 14, 14}},
    };
    for (const Case& c : cases)
    {
        const SelectionBox box = Box(c.box);
        const SelectionBox::Corners corners = box.GetCorners();
        EXPECT_EQ(corners.topLeft, c.topLeft) << c.name;
        EXPECT_EQ(corners.topRight, c.topRight) << c.name;
        EXPECT_EQ(corners.bottomLeft, c.bottomLeft) << c.name;
        EXPECT_EQ(corners.bottomRight, c.bottomRight) << c.name;
        EXPECT_EQ(box.GetViewBounds(), c.bounds) << c.name;
    }
}

TEST_F(SelectionBoxTest, HitTestFindsHandlesBeforeEdgesAndInsideIsAMove)
{
    const SelectionBox box = Box({10, 10, 50, 40}, {20, 30});
    struct Case
    {
        const char* name;
        QPoint at;
        // The code is a sum of edge bits: 1 for top, 2 for bottom, 4 for left and 8 for right. A
        // corner adds two of them, so top-left is 1 + 4 = 5 and bottom-right is 2 + 8 = 10. Zero
        // means that no edge or handle was hit.
        int code;
        bool inside;
    };
    // The side handles sit at the middle of their sides: x = (10 + 50) / 2 = 30 and y = (10 + 40)
    // / 2 = 25. An edge is still hit 2 pixels inwards but not 3. Contains is a separate answer: a
    // point on the border line is not inside, while one 2 pixels in is both inside and on the
    // edge, so a caller has to ask HitTest first to offer a resize there.
    const Case cases[] = {
        {"top-left handle, grown", {8, 8}, 5, false},
        {"top-right handle", {52, 9}, 9, false},
        {"bottom-right handle", {52, 42}, 10, false},
        {"bottom-left handle", {9, 42}, 6, false},
        {"left side handle", {9, 25}, 4, false},
        {"right side handle", {52, 25}, 8, false},
        {"top side handle", {30, 8}, 1, false},
        {"bottom side handle", {30, 42}, 2, false},
        {"top edge", {20, 10}, 1, false},
        {"top edge, 2 pixels in", {20, 12}, 1, true},
        {"3 pixels in: no edge", {20, 13}, 0, true},
        {"bottom edge", {20, 40}, 2, false},
        {"left edge", {10, 31}, 4, false},
        {"right edge", {50, 31}, 8, false},
        {"inside", {30, 25}, 0, true},
        {"outside", {60, 45}, 0, false},
        {"beyond an edge's end", {56, 10}, 0, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(box.HitTest(c.at), c.code) << c.name;
        EXPECT_EQ(box.Contains(c.at), c.inside) << c.name;
    }
    // The anchor is at (20, 30). A point 7 pixels off in both directions still counts as on it,
    // one 9 pixels off in x does not.
    EXPECT_TRUE(box.IsOnAnchor({27, 37}));
    EXPECT_FALSE(box.IsOnAnchor({29, 30}));
    EXPECT_EQ(Box({15, 15, 15, 15}).HitTest({5, 5}), 0) << "a point box has no handles";
    EXPECT_FALSE(Box(kEmptyRect).Contains({0, 0}));
}

namespace
{
/// A 48 x 64 pane that shows its image with the axes exchanged: view (x, y) = image (y, x).
class TransposedPane : public WarpZoomPane
{
public:
    TransposedPane() : WarpZoomPane(nullptr) {}
    QPoint GetSize() const override { return QPoint(48, 64); }
    bool IsAxisInverted() const override { return true; }
    // Both mappings exchange the axes and nothing else, so each undoes the other and the zoom
    // stays 1.
    QPoint ModelToViewPoint(const QPoint& p) const override { return QPoint(p.y, p.x); }
    QRect ViewToModelRect(const QRect& r) const override
    {
        return QRect(r.top, r.left, r.bottom, r.right);
    }
};
} // namespace

TEST(SelectionBoxInverted, TheCodesNameTheBoxsOwnEdges)
{
    const TransposedPane pane;
    SelectionBox box(pane);
    box.Set({10, 12, 40, 30}, kUnsetPoint);
    // Corners are named by where they appear on the screen. The box's left 10 becomes view row 10
    // and its top 12 becomes view column 12, so the top-left corner is (12, 10). Its right 40 and
    // bottom 30 give the bottom-right corner (30, 40).
    const SelectionBox::Corners c = box.GetCorners();
    EXPECT_EQ(c.topLeft, QPoint(12, 10));
    EXPECT_EQ(c.topRight, QPoint(30, 10));
    EXPECT_EQ(c.bottomLeft, QPoint(12, 40));
    EXPECT_EQ(c.bottomRight, QPoint(30, 40));
    struct Case
    {
        const char* name;
        QPoint at;
        // The code still uses the bits of the box's own edges, not of the screen's. The corner
        // shown at the top right joins the box's left (4) and bottom (2) edges and gives 6, where
        // an upright pane gives 9. A drag can therefore apply the code to the rectangle without
        // knowing that the axes are exchanged.
        int code;
    };
    // The handle shown at the top of the screen moves the box's left edge, and so on.
    const Case cases[] = {
        {"top side handle", {21, 9}, 4},     {"bottom side handle", {21, 41}, 8},
        {"left side handle", {11, 25}, 1},   {"right side handle", {31, 25}, 2},
        {"top edge", {21, 10}, 4},           {"left edge", {12, 31}, 1},  
        {"top-left corner", {11, 9}, 5},     {"bottom-right corner", {31, 41}, 10},
        {"top-right corner", {31, 9}, 6},    {"bottom-left corner", {11, 41}, 9},
    };
    for (const Case& k : cases)
        EXPECT_EQ(box.HitTest(k.at), k.code) << k.name;
    // A box beyond the bottom of the screen (image right of the range) is pinned below.
    box.Set({10, 12, 100, 30}, kUnsetPoint);
    // Image column 100 would be view row 100. The pane is 64 rows high, so the row is pinned at 64
    // + 5 = 69.
    EXPECT_EQ(box.GetCorners().bottomRight, QPoint(30, 69));
}

TEST(SelectionBoxEdge, NearEdgeHoldsFarFromTheOrigin)
{
    // The ends are 4,000,000,000 apart, more than a 32-bit integer holds, so the distance has to
    // be worked out in a wider type. Points 2 pixels from the line count as near and points 3
    // pixels away do not, just as close to the origin.
    const QPoint a(-2000000000, 5);
    const QPoint b(2000000000, 5);
    EXPECT_TRUE(SelectionBox::IsNearEdge({0, 7}, a, b));
    EXPECT_FALSE(SelectionBox::IsNearEdge({0, 8}, a, b));
    EXPECT_FALSE(SelectionBox::IsNearEdge({2000000001, 5}, a, b)) << "beyond the end";
    // On a diagonal the distance is measured at right angles to the line: (1000, 1002) is 2 / 1.41
    // = 1.4 pixels away and near, while (1000, 1005) is 5 / 1.41 = 3.5 pixels away and not.
    const QPoint c(-2000000000, -2000000000);
    const QPoint d(2000000000, 2000000000);
    EXPECT_TRUE(SelectionBox::IsNearEdge({1000, 1002}, c, d));
    EXPECT_FALSE(SelectionBox::IsNearEdge({1000, 1005}, c, d));
}

TEST_F(SelectionBoxTest, DragsMakeMoveResizeAndAnchorTheBox)
{
    struct Case
    {
        const char* name;
        QRect before;
        QPoint beforeAnchor;
        bool anchorMode;
        QPoint press;
        std::vector<QPoint> path;
        // Zero means nothing changed. A resize reports the code of the dragged edges (8 for the
        // right one, 5 for top-left), a new box gives 16 and a move 32. In anchor mode the result
        // is 34 over an existing box and 33 without one.
        int result;
        QRect after;
        QPoint afterAnchor;
    };
    // With a tolerance of 10, a first drag from (12, 13) to (15, 16) counts as a click and gives a
    // point box at the press. A move adds the pointer's way: (25, 22) to (30, 25) shifts box and
    // anchor by (5, 3). At the border the shift is cut, so a right edge at 40 asked to move by 35
    // stops at 63 and the box moves by 23 without shrinking. A corner dragged past the fixed
    // corner (30, 20) turns the box over, and the result is ordered again as {30, 20, 45, 35}.
    const Case cases[] = {
        {"new box", kEmptyRect, kUnsetPoint, false, {10, 10}, {{20, 15}, {30, 20}}, 16,
         {10, 10, 30, 20}, kUnsetPoint},
        {"click makes a point box", kEmptyRect, kUnsetPoint, false, {12, 13}, {{15, 16}}, 16,
         {12, 13, 12, 13}, kUnsetPoint},
        {"click near a point box keeps it", {20, 20, 20, 20}, kUnsetPoint, false, {24, 22},
         {{24, 22}}, 0, {20, 20, 20, 20}, kUnsetPoint},
        {"press and release changes nothing", {10, 10, 40, 30}, {15, 15}, false, {25, 22}, {},
         0, {10, 10, 40, 30}, {15, 15}},
        {"move with the anchor", {10, 10, 40, 30}, {15, 15}, false, {25, 22}, {{30, 25}}, 32,
         {15, 13, 45, 33}, {20, 18}},
        {"move stops at the border", {10, 10, 40, 30}, kUnsetPoint, false, {25, 22},
         {{60, 22}}, 32, {33, 10, 63, 30}, kUnsetPoint},
        {"press on the anchor outside moves", {10, 10, 30, 20}, {40, 30}, false, {40, 30},
         {{42, 31}}, 32, {12, 11, 32, 21}, {42, 31}},
        {"right side handle", {10, 10, 40, 30}, kUnsetPoint, false, {40, 20}, {{50, 20}}, 8,
         {10, 10, 50, 30}, kUnsetPoint},
        {"top-left corner past the other", {10, 10, 30, 20}, kUnsetPoint, false, {9, 9},
         {{45, 35}}, 5, {30, 20, 45, 35}, kUnsetPoint},
        {"corner collapses on the fixed corner", {10, 10, 40, 30}, kUnsetPoint, false, {9, 9},
         {{35, 25}}, 5, {40, 30, 40, 30}, kUnsetPoint},
        {"anchor mode", {10, 10, 30, 20}, kUnsetPoint, true, {12, 14}, {{20, 16}}, 34,
         {10, 10, 30, 20}, {20, 16}},
        {"anchor mode without a box", kEmptyRect, kUnsetPoint, true, {12, 14}, {{20, 16}}, 33,
         kEmptyRect, {12, 14}},
    };
    for (const Case& c : cases)
    {
        pane->SetSelectionBox(c.before, c.beforeAnchor);
        // The task is made after the box is set, as it edits the box the pane holds. The third
        // argument is the collapse tolerance in view pixels.
        SteppedTask task(*pane, c.anchorMode, 10);
        task.Drag(c.press, c.path);
        EXPECT_EQ(task.GetResult(), c.result) << c.name;
        EXPECT_EQ(pane->GetSelectionBox().GetRect(), c.after) << c.name;
        EXPECT_EQ(pane->GetSelectionBox().GetAnchor(), c.afterAnchor) << c.name;
        EXPECT_FALSE(pane->GetSelectionBox().IsEditing()) << c.name;
        pane->ClearSelectionBox(false);
    }
}

TEST_F(SelectionBoxTest, AOneEdgeDragCollapsesOnTheFixedEdgeAndTheOtherEdgesStart)
{
    // With a tolerance of 30 view pixels a box 21 high collapses from a one-edge drag too: the
    // dragged right edge leaves the left edge, the unmoved axis keeps the top.
    pane->SetSelectionBox({10, 10, 40, 30}, kUnsetPoint);
    SteppedTask task(*pane, false, 30);
    // The right edge is dropped at 15, 5 pixels from the left edge and within the tolerance. The
    // height is 30 - 10 + 1 = 21, within 30 as well, so both directions collapse and the box ends
    // as the point (10, 10).
    task.Drag({40, 20}, {{15, 20}});
    EXPECT_EQ(task.GetResult(), 8);
    EXPECT_EQ(pane->GetSelectionBox().GetRect(), QRect(10, 10, 10, 10));
}

TEST_F(SelectionBoxTest, RegionUndoSwapsBoxAndAnchor)
{
    pane->SetSelectionBox({10, 10, 30, 20}, {15, 15});
    NUndoList::OpenBatch();
    // The record has to be made before the box changes, as it takes the box and anchor of that
    // moment. Undo exchanges them with the pane's current ones, which is why the same record can
    // serve the redo below.
    pane->GetUndoList().Push(RegionUndo::Create(&GetClickCommand(ClickAction::ResizeSelectionBox)));
    pane->SetSelectionBox({5, 6, 40, 41}, kUnsetPoint);
    pane->GetUndoList().UndoRedoBatch(true, -1);
    EXPECT_EQ(pane->GetSelectionBox().GetRect(), QRect(10, 10, 30, 20));
    EXPECT_EQ(pane->GetSelectionBox().GetAnchor(), QPoint(15, 15));
    pane->GetUndoList().UndoRedoBatch(false, -1);
    EXPECT_EQ(pane->GetSelectionBox().GetRect(), QRect(5, 6, 40, 41));
    EXPECT_FALSE(pane->GetSelectionBox().HasAnchor());
}

TEST_F(SelectionBoxTest, ExportWritesACropAreaFileThatReadsBack)
{
    ScriptedFileDialogs dialogs;
    MessageRecorder messages;
    const std::string path = m_folder / "box.cpt";
    dialogs.answerPaths = {path};
    pane->SetSelectionBox({10, 10, 30, 20}, {15, 15});
    ASSERT_TRUE(pane->GetSelectionBox().Export(NStr("Export Crop Area for run"), NStr("run")));
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].title, "Export Crop Area for run");
    EXPECT_EQ(dialogs.asked[0].types, std::vector<NFileType::Type>{SelectionBox::kFileType});
    EXPECT_EQ(RunXmllint(path), 0);
    // The file stores sizes, not the far edges. With inclusive edges the width is 30 - 10 + 1 = 21
    // and the height 20 - 10 + 1 = 11; reading turns them back into 10 + 21 - 1 = 30 and 10 + 11 -
    // 1 = 20.
    const std::pair<const char*, const char*> values[] = {
        {"/SelectionBox/box/left", "10"},   {"/SelectionBox/box/top", "10"},
        {"/SelectionBox/box/width", "21"},  {"/SelectionBox/box/height", "11"},
        {"/SelectionBox/anchor/x", "15"},   {"/SelectionBox/anchor/y", "15"},
    };
    for (const auto& [xpath, value] : values)
        EXPECT_EQ(RunXmllintXPath(path, std::string("string(") + xpath + ")"),
                  std::optional<std::string>(value))
            << xpath;
    QRect rect;
    QPoint anchor;
    ASSERT_TRUE(SelectionBox::ReadFile(Path(path.c_str()), rect, anchor));
    EXPECT_EQ(rect, QRect(10, 10, 30, 20));
    EXPECT_EQ(anchor, QPoint(15, 15));
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(SelectionBoxTest, ASmallBoxIsRefusedBeforeAnyDialog)
{
    ScriptedFileDialogs dialogs;
    MessageRecorder messages;
    const std::string path = m_folder / "kept.cpt";
    TempFolder::WriteBytes(path, "<SelectionBox>kept</SelectionBox>");
    dialogs.answerPaths = {path};
    // From 10 to 14 is 5 pixels, one short of what an export takes. The two boxes are too small in
    // one direction each, so either direction alone has to be enough for a refusal. The path is
    // already scripted and its file filled, so an export that went on would be noticed by the
    // changed content.
    for (const QRect& small : {QRect(10, 10, 14, 30), QRect(10, 10, 30, 14)})
    {
        pane->SetSelectionBox(small, kUnsetPoint);
        EXPECT_FALSE(pane->GetSelectionBox().Export(NStr("Export"), NStr("run")));
    }
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_EQ(TempFolder::ReadBytes(path), "<SelectionBox>kept</SelectionBox>");
    ASSERT_EQ(messages.Messages().size(), 2u);
    EXPECT_EQ(messages.Messages()[0].title, "Write Box");
    EXPECT_EQ(messages.Messages()[0].text, "An error has occured when writing box\n");
    // Six pixels each way are enough.
    pane->SetSelectionBox({10, 10, 15, 15}, kUnsetPoint);
    EXPECT_TRUE(pane->GetSelectionBox().Export(NStr("Export"), NStr("run")));
}

TEST_F(SelectionBoxTest, CraftedFilesReadNothing)
{
    // Builds a document from its parts, so that a case can spoil one part and leave the rest good.
    const auto file = [](const std::string& root, const std::string& box,
                         const std::string& anchor)
    {
        return "<?xml version=\"1.0\"?>\n<" + root + ">" + box + anchor + "</" + root + ">\n";
    };
    const std::string goodBox =
        "<box><left>10</left><top>10</top><width>21</width><height>11</height></box>";
    const std::string goodAnchor = "<anchor><x>15</x><y>15</y></anchor>";
    struct Case
    {
        const char* name;
        std::string text;
        bool read;
    };
    // A left of 10 with a width of 2147483647 would put the right edge at 2147483656, beyond a
    // 32-bit integer, so the sum has to be checked before it is used. An anchor of -32000 in both
    // coordinates is accepted as no anchor, while one with a single negative coordinate refuses
    // the whole file, box included.
    const Case cases[] = {
        {"whole", file("SelectionBox", goodBox, goodAnchor), true},
        {"no anchor", file("SelectionBox", goodBox, ""), false},
        {"another root", file("CropBox", goodBox, goodAnchor), false},
        {"root alone", file("SelectionBox", "", ""), false},
        {"width past the largest integer",
         file("SelectionBox",
              "<box><left>10</left><top>10</top><width>2147483647</width><height>11</height></box>",
              goodAnchor),
         false},
        {"non-numeric left",
         file("SelectionBox",
              "<box><left>ten</left><top>10</top><width>21</width><height>11</height></box>",
              goodAnchor),
         false},
        {"negative top",
         file("SelectionBox",
              "<box><left>10</left><top>-1</top><width>21</width><height>11</height></box>",
              goodAnchor),
         false},
        {"no height",
         file("SelectionBox", "<box><left>10</left><top>10</top><width>21</width></box>",
              goodAnchor),
         false},
        {"anchor partly set", file("SelectionBox", goodBox, "<anchor><x>15</x><y>-3</y></anchor>"),
         false},
        {"no anchor point", file("SelectionBox", goodBox,
                                 "<anchor><x>-32000</x><y>-32000</y></anchor>"),
         true},
        {"not XML", "<SelectionBox><box>", false},
    };
    for (const Case& c : cases)
    {
        const std::string path = m_folder / "crafted.cpt";
        TempFolder::WriteBytes(path, c.text);
        // These values appear in none of the files. Finding them again after a refusal shows that
        // nothing was stored before the whole file had been checked.
        QRect rect(1, 2, 3, 4);
        QPoint anchor(5, 6);
        EXPECT_EQ(SelectionBox::ReadFile(Path(path.c_str()), rect, anchor), c.read) << c.name;
        if (!c.read)
        {
            EXPECT_EQ(rect, QRect(1, 2, 3, 4)) << c.name;
            EXPECT_EQ(anchor, QPoint(5, 6)) << c.name;
        }
    }
}

TEST_F(SelectionBoxTest, ARefusedCropAreaFileIsToldWithWhatIsWrong)
{
    struct Case
    {
        const char* name;
        std::string text;
        const char* why;
    };
    const Case cases[] = {
        {"damaged", "<SelectionBox><box><left>1",
         "The file is not an XML document: it may be damaged."},
        {"foreign", "<?xml version=\"1.0\"?>\n<Report><Description/></Report>\n",
         "The file holds a 'Report' document, not a crop area."},
        {"incomplete", "<SelectionBox><box><left>1</left></box></SelectionBox>",
         "The crop area of the file is incomplete or out of range."},
    };
    pane->SetSelectionBox({10, 10, 30, 20}, {15, 15});
    NDynamicArray<GelPane*> panes;
    panes.Add(pane.get());
    const std::string path = m_folder / "area.cpt";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder::WriteBytes(path, c.text);
        // Dialogs and recorder are made anew in the loop, so a count of one message belongs to
        // this case alone.
        ScriptedFileDialogs dialogs;
        dialogs.answerPaths = {path};
        MessageRecorder messages;
        EXPECT_FALSE(ImportCropAreas(panes));
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].kind, NMessageKind::Error);
        EXPECT_EQ(messages.Messages()[0].title, "Import Crop Area");
        EXPECT_EQ(messages.Messages()[0].text,
                  "An error has occured when reading the file\n" + path);
        EXPECT_EQ(messages.Messages()[0].detail, c.why);
        EXPECT_EQ(pane->GetSelectionBox().GetRect(), QRect(10, 10, 30, 20));
    }
    // A named pipe is refused at once, not waited on.
    NamedPipe pipe(m_folder / "pipe.cpt");
    ASSERT_TRUE(pipe.Made());
    QRect rect;
    QPoint anchor;
    NString why;
    bool read = true;
    // Opening a pipe for reading normally waits until something opens it for writing, and nothing
    // does here. The call therefore runs under a helper that tells whether it came back. The flag
    // starts as true, so the false below must come from the call.
    EXPECT_TRUE(pipe.Returns(
        [&] { read = SelectionBox::ReadFile(Path(pipe.Path().c_str()), rect, anchor, why); }));
    EXPECT_FALSE(read);
    EXPECT_STREQ(why.GetText(), "Not a regular file (a pipe, a device or a socket)");
}

TEST_F(SelectionBoxTest, CropAreasGoOutLastPaneFirstAndComeBackClippedToEachImage)
{
    WriteIms(m_folder / "small.ims", 32, 24);
    Ptr<Gel> smallRun = OpenRun(m_folder / "small.ims");
    SetContrast(*smallRun, 0, 6000, 1.0f, 0);
    ClipView smallClip{QPoint(32, 24)};
    ClipView middleClip{QPoint(kWidth, kHeight)};
    std::unique_ptr<GelPane> small =
        ShowPane(*smallRun, smallClip, m_pump, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
    std::unique_ptr<GelPane> middle =
        ShowPane(*m_gel, middleClip, m_pump, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
    pane->SetName(NStr("first"));
    middle->SetName(NStr("second"));
    small->SetName(NStr("third"));
    pane->SetSelectionBox({10, 10, 30, 20}, {15, 15});
    middle->SetSelectionBox({12, 12, 12, 12}, kUnsetPoint); // a point: no crop area
    small->SetSelectionBox({2, 3, 20, 15}, kUnsetPoint);
    NDynamicArray<GelPane*> panes;
    // The list order is first, second, third. The export walks it from the end, so third is asked
    // for before first.
    for (GelPane* p : {pane.get(), middle.get(), small.get()})
        panes.Add(p);

    ScriptedFileDialogs dialogs;
    MessageRecorder messages;
    const std::string path = m_folder / "area.cpt";
    dialogs.answerPaths = {path};
    ExportCropAreas(panes);
    // Two dialogs for three panes: the point box of the middle one is refused with a message and
    // opens no dialog. Both exports get the same scripted path, so the file ends up with the box
    // written last, that of the first pane.
    ASSERT_EQ(dialogs.asked.size(), 2u);
    EXPECT_EQ(dialogs.asked[0].title, "Export Crop Area for third");
    EXPECT_EQ(dialogs.asked[0].defaultName, "third");
    EXPECT_EQ(dialogs.asked[1].title, "Export Crop Area for first");
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "Export Crop Area");
    EXPECT_EQ(messages.Messages()[0].text, "There's no crop area on MS-Run second.");

    // The file holds the first pane's box (written last); the small image clips it.
    pane->SetSelectionBox({40, 30, 60, 40}, kUnsetPoint);
    EXPECT_TRUE(ImportCropAreas(panes));
    EXPECT_EQ(dialogs.asked.back().title, "Import Crop Area");
    EXPECT_EQ(pane->GetSelectionBox().GetRect(), QRect(10, 10, 30, 20));
    EXPECT_EQ(pane->GetSelectionBox().GetAnchor(), QPoint(15, 15));
    // The small image has columns 0 to 31 and rows 0 to 23, which are the limits of the clip. The
    // box {10, 10, 30, 20} lies within them, so here it comes through whole.
    EXPECT_EQ(small->GetSelectionBox().GetRect(), QRect(10, 10, 30, 20).Intersected({0, 0, 31, 23}));

    // A file that does not read, or a cancelled dialog, changes no pane.
    TempFolder::WriteBytes(path, "<SelectionBox><box><left>1</left></box></SelectionBox>");
    EXPECT_FALSE(ImportCropAreas(panes));
    dialogs.cancel = true;
    EXPECT_FALSE(ImportCropAreas(panes));
    EXPECT_EQ(pane->GetSelectionBox().GetRect(), QRect(10, 10, 30, 20));
    EXPECT_EQ(small->GetSelectionBox().GetRect(), QRect(10, 10, 30, 20).Intersected({0, 0, 31, 23}));
    // This covers the successful import above as well as the two that changed nothing.
    EXPECT_TRUE(pane->GetUndoList().GetUndoStack().GetCount() == 0) << "no undo record";
}
