#include "sheets/StackControlPane.h"

#include "command/CommandIcons.h"
#include "display/GelPane.h"
#include "display/GelPaneMS.h"
#include "native/XBufferDrawContext.h"
#include "native/XOffscreenRender.h"
#include "native/XPixelBuffer.h"
#include "sheets/GelGridCell.h"
#include "sheets/GelStackPane.h"
#include "sheets/LabelControl.h"
#include "sheets/Sheet.h"
#include "sheets/SheetPaneHost.h"
#include "sheets/SheetsManager.h"
#include "ui/DragAndDrop.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QFont.h"
#include "view/DisplayPalettes.h"
#include "view/GlobalColorTable.h"
#include "view/NGridPane.h"
#include "view/NMouseEvent.h"

#include "FakePopUpMenu.h"
#include "MatchSetTestTree.h"
#include "SheetPanesWorld.h"
#include "ScriptedDragDriver.h"
#include "TempFolder.h"
#include "TestOutput.h"

// The view fakes' root pane is not needed here and shares its name with the pane tests' pane.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The name and page strips of image stacks over real sheets and panes of a small MS image file,
// with fixed font metrics (7 pixels a character, lines 10 high: strips 12 high): the name
// cells, "..." and the arrows, presses, hover texts and the drag payloads.
namespace
{
class StripWorld : public SheetPanesWorld
{
protected:
    /// A sheet of kind with panes "stack:name", its grid of stacks laid out as sheetLayout
    /// and every stack as stackLayout, in 600 x 300 pixels.
    Sheet* MakeSheet(int kind, const std::vector<std::string>& panes, const QPoint& sheetLayout,
                     const QPoint& stackLayout)
    {
        Sheet* sheet = AddSheet(kind, panes);
        NDynamicArray<GelStackPane*> stacks;
        sheet->GetStacks(stacks);
        for (int i = 0; i < stacks.GetCount(); ++i)
        {
            stacks[i]->RestoreOrder();
            stacks[i]->SetLayout(stackLayout.x, stackLayout.y);
        }
        sheet->GetStackGrid().SetGridSize(sheetLayout.x, sheetLayout.y);
        sheet->SetSize(QPoint(600, 300));
        Settle();
        return sheet;
    }

    GelStackPane& StackOf(const std::string& pane)
    {
        return *m_panes.at(pane)->GetGridCell()->GetStackPane();
    }

    /// The strip at width (12 high) with its names laid out.
    StackControlPane& Strip(const std::string& pane, bool page, int width)
    {
        StackControlPane& strip =
            page ? StackOf(pane).GetPageStrip() : StackOf(pane).GetNameStrip();
        strip.SetSize(QPoint(width, 12));
        strip.LayoutNames();
        return strip;
    }

    /// The pane names of a stack in grid order.
    std::string Order(const GelStackPane& stack)
    {
        std::string out;
        for (int i = 0; i < stack.GetPaneCount(); ++i)
            out += (out.empty() ? "" : " ") + std::string(stack.GetPaneAt(i)->GetName().GetText());
        return out;
    }

};

/// "index:left-right ..." of the names, then "| ...:left-right" when "..." is shown.
std::string Names(const StackControlPane& strip)
{
    std::string out;
    for (const auto& name : strip.GetNames())
        out += (out.empty() ? "" : " ") + std::to_string(name.index) + ":" +
               std::to_string(name.rect.left) + "-" + std::to_string(name.rect.right);
    if (!strip.GetEllipsisRect().IsEmpty())
        out += " | ...:" + std::to_string(strip.GetEllipsisRect().left) + "-" +
               std::to_string(strip.GetEllipsisRect().right);
    return out;
}

std::vector<std::string> Runs(int count)
{
    std::vector<std::string> panes;
    for (int i = 0; i < count; ++i)
        panes.push_back("S:run-" + std::to_string(i));
    return panes;
}
} // namespace

TEST_F(StripWorld, PageStripNamesEndWithDotsWhereTheyNoLongerFit)
{
    // Names "run-N" are 35 pixels: cells 39 wide from R.left + 1 = 6, two apart; names end at
    // width - 26, before the arrows at width - 25 .. width - 16 and width - 15 .. width - 6.
    MakeSheet(Sheet::kRawDataSheet, Runs(6), QPoint(0, 0), QPoint(1, 1));
    const struct
    {
        int width;
        const char* names;
    } cases[] = {
        {400, "1:6-43 2:45-82 3:84-121 4:123-160 5:162-199"},
        {180, "1:6-43 2:45-82 3:84-121 | ...:123-146"},
        {120, "1:6-43 | ...:45-68"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.width);
        StackControlPane& strip = Strip("run-0", true, c.width);
        EXPECT_EQ(Names(strip), c.names);
        EXPECT_EQ(strip.GetLeftArrowRect(), QRect(c.width - 25, 0, c.width - 16, 11));
        EXPECT_EQ(strip.GetRightArrowRect(), QRect(c.width - 15, 0, c.width - 6, 11));
    }
}

TEST_F(StripWorld, APageStripOfAStackShowingEveryPaneTakesNoHeight)
{
    MakeSheet(Sheet::kRawDataSheet, {"S:a", "S:b", "T:c", "T:d", "T:e", "T:f"}, QPoint(0, 0),
              QPoint(0, 0));
    StackOf("c").SetLayout(1, 1);
    Settle();
    EXPECT_EQ(Names(Strip("a", true, 300)), "");
    EXPECT_EQ(StackOf("a").GetPageStrip().GetPreferredHeight(), 0);
    EXPECT_EQ(StackOf("a").GetNameStrip().GetPreferredHeight(), 12);
    // A stack laid out (1, 1) with four panes names the three off its page.
    EXPECT_EQ(Names(Strip("c", true, 300)), "1:6-15 2:17-26 3:28-37");
    EXPECT_EQ(StackOf("c").GetPageStrip().GetPreferredHeight(), 12);
    StackOf("c").OnResized();
    EXPECT_EQ(StackOf("c").GetPageStrip().GetSize().y, 13);
}

TEST_F(StripWorld, NameStripsShareTheRoomLeftOfTheirOwnName)
{
    // Width 200, 12 high: R = 5..194 (190 wide); the own name spans 5..95, its cell 11..89.
    const struct
    {
        const char* name;
        int stacks;
        QPoint sheetLayout;
        const char* names;
    } cases[] = {
        {"OneStack", 1, QPoint(1, 1), "0:11-188"},
        {"NotAtTheLastPlaceOfThePage", 4, QPoint(2, 2), "0:11-188"},
        {"SharedEqually", 4, QPoint(1, 1), "0:11-89 1:96-128 2:129-161 3:162-194"},
        {"AtLeastTwentyEach", 12, QPoint(1, 1),
         "0:11-89 1:96-115 2:116-135 3:136-155 4:156-175 5:176-195 6:196-215 7:216-235 "
         "8:236-255 9:256-275"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> panes;
        for (int i = 0; i < c.stacks; ++i)
            panes.push_back(std::string(1, char('A' + i)) + ":" + c.name + std::to_string(i));
        MakeSheet(Sheet::kRawDataSheet, panes, c.sheetLayout, QPoint(0, 0));
        StackControlPane& strip = Strip(std::string(c.name) + "0", false, 200);
        EXPECT_EQ(Names(strip), c.names);
        EXPECT_EQ(strip.GetOwnNameRect().left, 5);
    }
}

TEST_F(StripWorld, PlainClicksBringTheNamedObjectForward)
{
    ScriptedDragDriver driver;
    driver.gestures = {{DragAndDrop::Driver::Gesture::ButtonChanged, QPoint()}};
    Sheet* sheet = MakeSheet(Sheet::kRawDataSheet, {"S:a", "S:b", "S:c", "S:d", "T:t", "U:u"},
                             QPoint(1, 1), QPoint(1, 1));
    GelStackPane& stack = StackOf("a");
    StackControlPane& page = Strip("a", true, 300);
    const auto press = [](StackControlPane& strip, const QPoint& point)
    {
        const NMouseEvent event(strip.MapPointTo(point, nullptr), 0, &strip, NMouseEvent::kLeft,
                                false);
        return strip.OnMouseDown(event);
    };
    // The second of the three names is "c": it comes to the front with rotation.
    EXPECT_TRUE(press(page, QPoint(20, 5)));
    EXPECT_EQ(Order(stack), "c d a b");
    // The arrows turn one page back and forward.
    EXPECT_TRUE(press(page, QPoint(300 - 20, 5)));
    EXPECT_EQ(Order(stack), "d a b c");
    EXPECT_TRUE(press(page, QPoint(300 - 10, 5)));
    EXPECT_EQ(Order(stack), "c d a b");

    // The name strip of the first stack names the others; a click swaps one into its place.
    StackControlPane& names = Strip("a", false, 200);
    ASSERT_EQ(Names(names), "0:11-89 1:96-144 2:145-193");
    EXPECT_TRUE(press(names, QPoint(150, 5)));
    EXPECT_EQ(sheet->GetStackGrid().IndexOf(&StackOf("u")), 0);
    EXPECT_EQ(sheet->GetStackGrid().IndexOf(&stack), 1);
    EXPECT_TRUE(driver.payloads.empty());
}

TEST_F(StripWorld, HoverTextsOfNameStripsFollowTheSheetKind)
{
    const struct
    {
        int kind;
        const char* stack;
        const char* text;
    } cases[] = {
        {Sheet::kRawDataSheet, "S", ""},
        {Sheet::kImagePoolSheet, "Group", "Image Pool Group"},
        {Sheet::kMatchSetSheet, "S", "S"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        MakeSheet(c.kind, {std::string(c.stack) + ":p" + std::to_string(c.kind)}, QPoint(1, 1),
                  QPoint(1, 1));
        StackControlPane& strip = Strip("p" + std::to_string(c.kind), false, 200);
        // The own name is centred: its text lies around the middle of the cell 11..188.
        EXPECT_STREQ(strip.GetHoverText(QPoint(100, 5)).GetText(), c.text);
        EXPECT_STREQ(strip.GetHoverText(QPoint(20, 5)).GetText(), "");
    }
}

TEST_F(StripWorld, PayloadCodesOfStripsAndLabelsFollowSheetStackAndLayout)
{
    Sheet* raw =
        MakeSheet(Sheet::kRawDataSheet, {"S:a", "S:b", "T:c", "U:d"}, QPoint(0, 0), QPoint(1, 1));
    Sheet* fixed = MakeSheet(Sheet::kRawDataSheet, {"V:e", "W:f"}, QPoint(1, 1), QPoint(1, 1));
    Sheet* pool = MakeSheet(Sheet::kImagePoolSheet, {"Files:g", "Files:h", "Group:i", "Group:j"},
                            QPoint(0, 0), QPoint(1, 1));
    (void)fixed;
    const auto describe = [this](const std::unique_ptr<DragAndDrop::Objects>& objects)
    {
        if (objects == nullptr)
            return std::string("none");
        std::string out = std::to_string(objects->GetMode()) + ":";
        for (int i = 0; i < objects->GetCount(); ++i)
        {
            auto* object = static_cast<NVisualObject*>(objects->GetAt(i).GetObject());
            std::string name = "?";
            for (const auto& [n, pane] : m_panes)
                if (object == pane || object == pane->GetGridCell()->GetStackPane())
                    name = object == pane
                               ? n
                               : std::string(
                                     pane->GetGridCell()->GetStackPane()->GetTitle().GetText());
            out += " " + name + " " + std::to_string(objects->GetAt(i).GetKind());
        }
        return out;
    };
    StackOf("c").SetSelected(true);
    StackOf("d").SetSelected(true);
    RunDelayedCallbacks();
    const struct
    {
        const char* name;
        std::string payload;
        const char* expected;
    } cases[] = {
        {"PageStripFixedStack", describe(Strip("a", true, 300).CreateDragObjects({8, 5}, nullptr)),
         "0: b 3"},
        {"PageStripPoolFiles", describe(Strip("g", true, 300).CreateDragObjects({8, 5}, nullptr)),
         "1: h 3"},
        {"PageStripPoolGroup", describe(Strip("i", true, 300).CreateDragObjects({8, 5}, nullptr)),
         "1: j 5"},
        {"PageStripNoName", describe(Strip("a", true, 300).CreateDragObjects({250, 5}, nullptr)),
         "none"},
        {"NameStripAutomaticSheet",
         describe(Strip("a", false, 200).CreateDragObjects({50, 5}, nullptr)), "0: T 8 U 8"},
        {"NameStripFixedSheet",
         describe(Strip("e", false, 200).CreateDragObjects({150, 5}, nullptr)), "0: W 9"},
        {"LabelFixedStack",
         describe(m_panes.at("a")->GetGridCell()->GetLabel().CreateDragObjects({4, 4}, nullptr)),
         "0: a 3"},
        {"LabelPoolGroup",
         describe(m_panes.at("i")->GetGridCell()->GetLabel().CreateDragObjects({4, 4}, nullptr)),
         "1: i 5"},
    };
    (void)raw;
    (void)pool;
    for (const auto& c : cases)
        EXPECT_EQ(c.payload, c.expected) << c.name;
}

TEST_F(StripWorld, FixedLayoutDragsLandOnTheNamesTheyHighlight)
{
    Sheet* sheet = MakeSheet(Sheet::kRawDataSheet, {"S:a", "S:b", "S:c", "S:d", "T:t", "U:u"},
                             QPoint(1, 1), QPoint(1, 1));
    GelStackPane& s = StackOf("a");
    // The page strip names b, c, d; the name strip names S, then T and U.
    StackControlPane& page = Strip("a", true, 300);
    StackControlPane& names = Strip("a", false, 200);
    ASSERT_EQ(Names(page), "1:6-15 2:17-26 3:28-37");
    ASSERT_EQ(Names(names), "0:11-89 1:96-144 2:145-193");
    const auto window = [](StackControlPane& strip, int x)
    { return strip.MapPointTo(QPoint(x, 5), nullptr); };

    // A pane of the fixed layout over another pane's name: that pane's cell.
    const auto paneD = page.CreateDragObjects(QPoint(30, 5), nullptr);
    ASSERT_EQ(paneD->GetKinds(), GelGridCell::kDragFixedLayoutPane);
    EXPECT_EQ(s.GetDropTarget(*paneD, window(page, 8)), s.GetInnerGrid().GetCell(1));
    EXPECT_EQ(page.GetHighlightedIndex(), 1);
    // Over its own name there is nothing to drop on.
    EXPECT_EQ(s.GetDropTarget(*paneD, window(page, 30)), nullptr);
    EXPECT_EQ(page.GetHighlightedIndex(), -1);
    NBaseView* cell = s.GetDropTarget(*paneD, window(page, 8));
    ASSERT_NE(cell, nullptr);
    cell->Drop(*paneD, window(page, 8));
    EXPECT_EQ(Order(s), "a d b c");

    // A stack of the fixed sheet grid over another stack's name: that stack.
    const auto stackU = names.CreateDragObjects(QPoint(150, 5), nullptr);
    ASSERT_EQ(stackU->GetKinds(), GelStackPane::kDragFixedStack);
    ASSERT_EQ(s.GetNameStripOwner(), &names);
    EXPECT_EQ(s.GetDropTarget(*stackU, window(names, 100)), &StackOf("t"));
    EXPECT_EQ(names.GetHighlightedIndex(), 1);
    // Over the own name, or the grid, the strip's own stack.
    EXPECT_EQ(s.GetDropTarget(*stackU, window(names, 50)), &s);
    EXPECT_EQ(names.GetHighlightedIndex(), 0);
    const QRect grid = s.GetInnerGrid().GetRect();
    EXPECT_EQ(s.GetDropTarget(*stackU, QPoint(grid.left + 5, grid.top + 5)), &s);
    // Over the dragged stack's own name: none.
    EXPECT_EQ(s.GetDropTarget(*stackU, window(names, 150)), nullptr);
    EXPECT_EQ(names.GetHighlightedIndex(), -1);

    NBaseView* target = s.GetDropTarget(*stackU, window(names, 100));
    s.ClearDropHighlights();
    EXPECT_EQ(names.GetHighlightedIndex(), -1);
    EXPECT_EQ(page.GetHighlightedIndex(), -1);
    ASSERT_NE(target, nullptr);
    target->Drop(*stackU, window(names, 100));
    EXPECT_EQ(sheet->GetStackGrid().IndexOf(&StackOf("u")), 1);
    EXPECT_EQ(sheet->GetStackGrid().IndexOf(&StackOf("t")), 2);
}

namespace
{
/// Computes a stack's strips from the layout rules for the metrics it is given, and checks the
/// rendered PNG: the name tab's outline, the page names' edges, the arrows and the "...".
constexpr const char* kStripCheck = R"py(
import subprocess, sys
png, W, H, cw, lh, count, namelen, line, arrow = sys.argv[1:10]
W, H, cw, lh, count, namelen = int(W), int(H), int(cw), int(lh), int(count), int(namelen)
line, arrow = int(line, 16), int(arrow, 16)
px = {}
for row in subprocess.run(['convert', png, 'txt:-'], capture_output=True, text=True).stdout.splitlines()[1:]:
    pos, rest = row.split(':', 1)
    x, y = map(int, pos.split(','))
    px[(x, y)] = int(rest.split('#')[1][:6], 16)
bad = []
def expect(x, y, colour, what):
    if px.get((x, y)) != colour:
        bad.append('%s at %d,%d is %06x' % (what, x, y, px.get((x, y), -1)))
# Frame 2, strips one font line + 2 high, a row between them and the grid.
left, top, right, bottom = 2, 2, W - 3, H - 3
sw, sh = right - left + 1, lh + 2
# Name strip: one name, the own stack, in R narrowed by half its height.
r = (sh // 2 - 1, 0, sw - 1 - (sh // 2 - 1), sh - 1)
L, T, R, B = r[0] + sh // 2, r[1], r[2] - sh // 2, r[3]
h = B - T
for x in (L - h // 4 + 1, (L + R) // 2, R + h // 4 - 1):
    expect(left + x, top + T, line, 'tab top')
if px.get((left + L - h // 4 - 2, top + T)) == line:
    bad.append('the tab starts before its corner')
# Page strip: names of the panes off the first page (1 x 1), then "..." or the end.
ptop = bottom - (lh + 2)
perr = (sh // 2 - 1, 0, sw - 1 - (sh // 2 - 1), sh - 1)
limit = perr[2] - 20
prev, names, dots = perr[0] - 1, [], None
for i in range(1, count):
    cell = (prev + 2, prev + namelen * cw + 4)
    if cell[1] > limit:
        d = (cell[0], cell[0] + 3 * cw + 2)
        if d[1] > limit and names:
            last = names.pop()
            d = (last[0], last[0] + 3 * cw + 2)
        dots = d
        break
    names.append(cell)
    prev = cell[1]
for (nl, nr) in names:
    expect(left + nl, ptop + 6, line, 'name left edge')
    expect(left + nr, ptop + 6, line, 'name right edge')
    expect(left + (nl + nr) // 2, ptop + sh - 1, line, 'name bottom edge')
if dots is not None:
    dark = [x for x in range(dots[0], dots[1] + 1) for y in range(0, sh)
            if px.get((left + x, ptop + y), 0xFFFFFF) & 0x808080 == 0]
    if not dark:
        bad.append('no "..." in %d..%d' % dots)
    if px.get((left + dots[1] + 3, ptop + 6)) == line:
        bad.append('a name edge after "..."')
rightArrow = ((perr[2] - 9 + perr[2]) // 2, (perr[1] + perr[3]) // 2)
leftArrow = ((perr[2] - 19 + perr[2] - 10) // 2, rightArrow[1])
expect(left + rightArrow[0] - 1, ptop + rightArrow[1], arrow, 'right arrow')
expect(left + leftArrow[0] + 1, ptop + leftArrow[1], arrow, 'left arrow')
print('%d names, dots %s' % (len(names), dots))
print('\n'.join(bad))
sys.exit(1 if bad else 0)
)py";

std::string Hex(const QColor& color)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", color.red, color.green, color.blue);
    return text;
}
} // namespace

TEST_F(StripWorld, RenderedStripsShowTabsNamesArrowsAndDotsWhereTheRulesPutThem)
{
    if (std::system("command -v convert >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    BuildPalettes();
    BuildColourTable();
    // The sheet is shown by a manager, whose pane background the strips take.
    FakeRootPanePeerFactory peers;
    SheetsManager manager;
    Sheet* sheet = manager.CreateSheet(NStr("Runs"), SheetsManager::kRawDataSheet);
    ASSERT_NE(sheet, nullptr);
    for (const std::string& entry : Runs(5))
        m_panes[entry.substr(2)] = sheet->AddPane(*m_gel, NStr("S"), 0);
    for (const auto& [name, pane] : m_panes)
        pane->SetName(NStr(name.c_str()));
    GelStackPane& stack = StackOf("run-0");
    stack.RestoreOrder();
    stack.SetLayout(1, 1);
    sheet->GetStackGrid().SetGridSize(1, 1);
    manager.SetSize(QPoint(300, 300));
    Settle();
    // Sized so that the one stack is 184 x 200.
    manager.SetSize(manager.GetSize() + QPoint(184, 200) - stack.GetSize());
    Settle();
    ASSERT_EQ(stack.GetSize(), QPoint(184, 200));
    const std::string path = (OutputFolder() / "stack-strips.png").string();
    ASSERT_TRUE(ExportViewAsPNG(path.c_str(), stack, kEmptyRect));
    // Three names, then "..." before the arrows.
    ASSERT_EQ(Names(stack.GetPageStrip()), "1:6-43 2:45-82 3:84-121 | ...:123-146");
    TempFolder::WriteBytes(m_folder / "strips.py", kStripCheck);
    const std::string output = m_folder / "strips.txt";
    const int status =
        Spawn({"/usr/bin/python3", m_folder / "strips.py", path, "184", "200", "7", "10", "5", "5",
               Hex(GlobalColorTable::Get(1)), Hex(GlobalColorTable::Get(38))},
              output);
    std::ifstream report(output);
    EXPECT_EQ(status, 0) << std::string(std::istreambuf_iterator<char>(report), {});
}

// Drawing a laid-out stack lays its strips' names out again; that must not move the strips,
// which would ask for the next paint, and so on for as long as the stack shows.
TEST_F(StripWorld, DrawingALaidOutStackInvalidatesNothing)
{
    BuildPalettes();
    BuildColourTable();
    const struct
    {
        const char* name;
        int columns;
        int rows;
    } cases[] = {
        {"page strip with names", 1, 1},
        {"empty page strip", 3, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeRootPanePeerFactory peers;
        SheetsManager manager;
        Sheet* sheet = manager.CreateSheet(NStr("Runs"), SheetsManager::kRawDataSheet);
        ASSERT_NE(sheet, nullptr);
        m_panes.clear();
        for (const std::string& entry : Runs(5))
            m_panes[entry.substr(2)] = sheet->AddPane(*m_gel, NStr("S"), 0);
        GelStackPane& stack = StackOf("run-0");
        stack.SetLayout(c.columns, c.rows);
        sheet->GetStackGrid().SetGridSize(1, 1);
        manager.SetSize(QPoint(300, 300));
        Settle();
        ASSERT_EQ(stack.GetPageStrip().GetNames().empty(), c.columns * c.rows >= 5);
        QRootPane* root = stack.GetRootPane();
        auto* peer = root != nullptr ? dynamic_cast<FakeRootPanePeer*>(root->GetPeer()) : nullptr;
        ASSERT_NE(peer, nullptr);
        peer->invalidated.clear();
        // As the window's paint draws it.
        XPixelBuffer buffer;
        buffer.Resize(300, 300);
        XBufferDrawContext context(buffer, root);
        root->DrawView(context, stack.GetRectIn(root));
        EXPECT_TRUE(peer->invalidated.empty())
            << peer->invalidated.size() << " rectangles, the first "
            << Str(peer->invalidated.front());
    }
}

// A pane's label shows over the pane and is drawn with it: a new text (" [loading]" going
// when the first frame is in) has the label's place drawn again.
TEST_F(StripWorld, ANewLabelTextIsDrawnAgain)
{
    FakeRootPanePeerFactory peers;
    SheetsManager manager;
    Sheet* sheet = manager.CreateSheet(NStr("Runs"), SheetsManager::kRawDataSheet);
    ASSERT_NE(sheet, nullptr);
    m_panes.clear();
    m_panes["run-0"] = sheet->AddPane(*m_gel, NStr("S"), 0);
    GelPane& pane = *m_panes["run-0"];
    pane.SetName(NStr("a rather long name [loading]"));
    manager.SetSize(QPoint(300, 300));
    Settle();
    GelGridCell& cell = *pane.GetGridCell();
    auto* peer = dynamic_cast<FakeRootPanePeer*>(cell.GetRootPane()->GetPeer());
    ASSERT_NE(peer, nullptr);
    const QRect label = cell.MapRectTo(cell.GetLabel().GetBounds(), nullptr);
    ASSERT_FALSE(label.IsEmpty());
    peer->invalidated.clear();
    pane.SetName(NStr("a rather long name"));
    pane.UpdateTitle();
    RunDelayedCallbacks();
    QRect drawn = kEmptyRect;
    for (const QRect& rect : peer->invalidated)
        drawn.Unite(rect);
    EXPECT_EQ(drawn.Intersected(label), label) << Str(drawn) << " does not hold " << Str(label);
}

TEST_F(StripWorld, TheLayoutMenuOfTheOwnNameRestoresTheOrderAndSetsTheLayout)
{
    FakePopUpFactory menus;
    MakeSheet(Sheet::kRawDataSheet, {"S:a", "S:b", "S:c", "S:d"}, QPoint(1, 1), QPoint(1, 1));
    GelStackPane& stack = StackOf("a");
    const struct
    {
        const char* name;
        int answer;
        int x;              // own name cell 11..188: the box from 179 on
        const char* layout; // 0: automatic
        const char* order;
        int menus;
    } cases[] = {
        {"Stacked", 40602, 185, "1,1", "a b c d", 1},
        {"Tiled", 40603, 180, "0,0", "a b c d", 1},
        {"OneRow", 40605, 188, "0,1", "a b c d", 1},
        {"OneColumn", 40609, 185, "1,0", "a b c d", 1},
        {"FreeWithoutADialogChangesNothing", 40604, 185, "1,1", "b c d a", 1},
        {"Cancelled", 0, 185, "1,1", "b c d a", 1},
        {"OutsideTheBox", 40602, 170, "1,1", "b c d a", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        stack.SetLayout(1, 1);
        stack.RestoreOrder();
        Settle();
        stack.TurnPage(false);
        Settle();
        ASSERT_EQ(Order(stack), "b c d a");
        StackControlPane& strip = Strip("a", false, 200);
        menus.answer = c.answer;
        menus.log.clear();
        const NMouseEvent press(strip.MapPointTo(QPoint(c.x, 5), nullptr), 0, &strip,
                                NMouseEvent::kLeft, false);
        ScriptedDragDriver driver;
        driver.gestures = {{DragAndDrop::Driver::Gesture::ButtonChanged, QPoint()}};
        EXPECT_TRUE(strip.OnMouseDown(press));
        const QPoint layout = stack.GetLayout();
        EXPECT_EQ(std::to_string(layout.x) + "," + std::to_string(layout.y), c.layout);
        EXPECT_EQ(Order(stack), c.order);
        int tracks = 0;
        for (const std::string& entry : menus.log)
            tracks += entry.rfind("track", 0) == 0 ? 1 : 0;
        EXPECT_EQ(tracks, c.menus);
    }
}

namespace
{
/// Pop-up menus that keep, when tracked, their entries as "number text icon" ("-" for a
/// separator, "(grey)" after a greyed entry) with the icon the menus show for the number.
class EntriesSeenAtTrack : public PopUpMenu::Factory
{
public:
    EntriesSeenAtTrack() : m_previous(PopUpMenu::Install(this)) {}
    ~EntriesSeenAtTrack() override { PopUpMenu::Install(m_previous); }
    EntriesSeenAtTrack(const EntriesSeenAtTrack&) = delete;
    EntriesSeenAtTrack& operator=(const EntriesSeenAtTrack&) = delete;

    std::unique_ptr<PopUpMenu::Native> Create() override { return std::make_unique<Seen>(*this); }
    bool LoadMenu(int, Menu&) override { return false; }

    std::vector<std::string> entries;

private:
    class Seen : public FakeNativeMenu
    {
    public:
        explicit Seen(EntriesSeenAtTrack& owner) : FakeNativeMenu(0), m_owner(owner) {}
        int Track(const QPoint& point, bool bottomAligned) override
        {
            m_owner.entries.clear();
            for (const Entry& entry : entries)
                m_owner.entries.push_back(
                    entry.kind != "item" ? std::string("-")
                                         : std::to_string(entry.number) + " " + entry.text + " " +
                                               std::to_string(CommandIcons::Find(entry.number)) +
                                               (entry.enabled ? "" : " (grey)"));
            return FakeNativeMenu::Track(point, bottomAligned);
        }

    private:
        EntriesSeenAtTrack& m_owner;
    };

    PopUpMenu::Factory* m_previous;
};
} // namespace

// The layout box of a stack's own name shows the shared layout menu with the picture of each
// layout; a stack of one pane greys every entry.
TEST_F(StripWorld, TheLayoutMenuShowsEachLayoutWithItsPicture)
{
    EntriesSeenAtTrack menus;
    const std::vector<std::string> layouts = {"40602 Stacked 458", "40603 Tiled 459",
                                              "40605 One Row 461", "40609 One Column 462",
                                              "40604 Free... 460"};
    const struct
    {
        const char* name;
        std::vector<std::string> panes;
        const char* grey;
    } cases[] = {{"FourPanes", {"S:a", "S:b", "S:c", "S:d"}, ""}, {"OnePane", {"S:a"}, " (grey)"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeSheet(Sheet::kRawDataSheet, c.panes, QPoint(1, 1), QPoint(1, 1));
        StackControlPane& strip = Strip("a", false, 200);
        menus.entries.clear();
        const NMouseEvent press(strip.MapPointTo(QPoint(185, 5), nullptr), 0, &strip,
                                NMouseEvent::kLeft, false);
        ScriptedDragDriver driver;
        driver.gestures = {{DragAndDrop::Driver::Gesture::ButtonChanged, QPoint()}};
        EXPECT_TRUE(strip.OnMouseDown(press));
        std::vector<std::string> expected;
        for (const std::string& layout : layouts)
            expected.push_back(layout + c.grey);
        EXPECT_EQ(menus.entries, expected);
    }
}

#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "sheets/ResourceIcon.h"

// The layout image of a stack or a sheet follows its counts, greyed when its menu cannot be
// used.
TEST(LayoutIcons, FollowTheCountsAndTheMenusUse)
{
    const struct
    {
        QPoint layout;
        int usable;
        int greyed;
    } cases[] = {
        {{1, 1}, 458, 465},  {{-1, -1}, 459, 466}, {{0, 0}, 459, 466},  {{0, -1}, 459, 466},
        {{-1, 1}, 461, 464}, {{0, 1}, 461, 464},   {{1, -1}, 462, 467}, {{1, 0}, 462, 467},
        {{2, 3}, 460, 463},  {{2, -1}, 460, 463},  {{-1, 2}, 460, 463}, {{1, 2}, 460, 463},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.layout.x << "," << c.layout.y);
        EXPECT_EQ(GetLayoutIcon(c.layout, true), c.usable);
        EXPECT_EQ(GetLayoutIcon(c.layout, false), c.greyed);
    }
}

// In a match-set sheet the own name of a stack shows its match set and, while each is the
// first child of its parent, the match sets above it (the root left out); a press on one selects
// the panes of its MS-Runs alone, and hovering it names it. An analysis-set sheet shows the
// class image, which names the stack.
TEST_F(StripWorld, MatchSetImagesShowTheFirstChildChainAndSelectItsRuns)
{
    // R: A (first) holding A1 holding run one; B holding B1 (first) holding run two.
    // R2, a root, holds run three.
    NPopulation r(nullptr);
    NPopulation r2(nullptr);
    r.SetName(NStr("R"));
    r2.SetName(NStr("R2"));
    std::map<std::string, NPopulation*> nodes;
    const auto node = [&](NPopulation& parent, const char* name) {
        auto* made = new NPopulation(nullptr);
        made->SetName(NStr(name));
        EXPECT_TRUE(parent.AddChild(made, parent.GetChildCount()));
        return nodes[name] = made;
    };
    node(*node(r, "A"), "A1");
    node(*node(r, "B"), "B1");
    std::map<std::string, Ptr<Gel>> runs{{"one", m_gel}};
    for (const char* name : {"two", "three"})
    {
        WriteIms(m_folder / (std::string(name) + ".ims"), 16, 12);
        runs[name] = OpenRun(m_folder / (std::string(name) + ".ims"));
    }
    const std::pair<const char*, NPopulation*> places[] = {
        {"one", nodes["A1"]}, {"two", nodes["B1"]}, {"three", &r2}};
    for (const auto& [run, parent] : places)
    {
        Gel& gel = *runs[run];
        auto* leaf = new NPopulationLeaf(gel.GetId(), gel.GetId(), nullptr);
        ASSERT_TRUE(parent->AddChild(leaf, 0));
        gel.SetLeaf(leaf);
        GetFileIDManager().SetObject(gel.GetId(), &gel);
    }
    struct LeavesOfRuns
    {
        std::map<std::string, Ptr<Gel>>& runs;
        ~LeavesOfRuns()
        {
            for (auto& [name, gel] : runs)
                gel->SetLeaf(nullptr);
        }
    } leavesOfRuns{runs};

    Sheet* sheet = AddSheet(Sheet::kMatchSetSheet, {});
    for (const auto& [run, parent] : places)
        m_panes[run] = sheet->AddPane(*runs[run], NStr(("S-" + std::string(run)).c_str()), 0);
    sheet->GetStackGrid().SetGridSize(3, 1);
    sheet->SetSize(QPoint(600, 300));
    Settle();
    const auto images = [&](const char* run) {
        std::string out;
        for (const StackControlPane::SetImage& image : Strip(run, false, 200).GetSetImages())
            out += (out.empty() ? "" : " ") + std::to_string(image.bitmap) + "@" +
                   std::to_string(image.rect.left) + ":" +
                   (image.node != nullptr ? image.node->GetName().GetText() : "-");
        return out;
    };
    // The own name spans 11..188: the images start one pixel inside it, 17 pixels apart.
    EXPECT_EQ(images("one"), "513@12:A1 513@29:A");
    EXPECT_EQ(images("two"), "513@12:B1 512@29:B");
    EXPECT_EQ(images("three"), "512@12:R2");
    StackOf("one").SetLayout(1, 1);
    EXPECT_EQ(Strip("one", false, 200).GetLayoutIconId(), 465) << "one pane: greyed (1, 1)";

    StackControlPane& strip = Strip("two", false, 200);
    EXPECT_STREQ(strip.GetHoverText(QPoint(20, 5)).GetText(), "B1");
    EXPECT_STREQ(strip.GetHoverText(QPoint(36, 5)).GetText(), "B");
    EXPECT_STREQ(strip.GetHoverText(QPoint(60, 5)).GetText(), "");
    const auto press = [](StackControlPane& on, const QPoint& point) {
        const NMouseEvent event(on.MapPointTo(point, nullptr), 0, &on, NMouseEvent::kLeft, false);
        return on.OnMouseDown(event);
    };
    const auto selected = [&] {
        NDynamicArray<GelPane*> panes;
        sheet->GetSelectedPanes(panes);
        std::string out;
        for (GelPane* pane : panes)
            for (const auto& [run, shown] : m_panes)
                if (shown == pane)
                    out += (out.empty() ? "" : " ") + run;
        return out;
    };
    m_panes["three"]->ChangeState(NVisualObject::kSetSelected);
    EXPECT_TRUE(press(Strip("one", false, 200), QPoint(36, 5)));
    EXPECT_EQ(selected(), "one") << "A holds run one only; the former selection goes";
    EXPECT_TRUE(press(Strip("two", false, 200), QPoint(20, 5)));
    EXPECT_EQ(selected(), "two");

    Sheet* analysis = AddSheet(Sheet::kAnalysisSetSheet, {"C:class"});
    analysis->SetSize(QPoint(600, 300));
    Settle();
    EXPECT_EQ(images("class"), "504@12:-");
    EXPECT_STREQ(Strip("class", false, 200).GetHoverText(QPoint(20, 5)).GetText(), "C");
    Sheet* raw = AddSheet(Sheet::kRawDataSheet, {"D:raw", "D:raw2"});
    raw->SetSize(QPoint(600, 300));
    Settle();
    EXPECT_EQ(images("raw"), "");
    StackOf("raw").SetLayout(-1, 1);
    EXPECT_EQ(Strip("raw", false, 200).GetLayoutIconId(), 461) << "two panes in one row";
}

#include "native/QResourcePixmap.h"
#include "native/XBufferDrawContext.h"
#include "ui/QResource.h"


// A drawn image leaves its white pixels to what lies under it and puts every other pixel as it
// is; an image the program does not have draws nothing.
TEST(ResourceIcons, WhiteIsTransparent)
{
    constexpr std::uint32_t kUnder = 10u << 16 | 200u << 8 | 30u;
    for (const int icon : {458, 463, 273, 504, 512, 513, 515, 516, 537, 551, 99999})
    {
        SCOPED_TRACE(icon);
        QResourcePixmap bitmap;
        const bool exists = bitmap.Load(QResource(icon), false);
        EXPECT_EQ(exists, icon != 99999);
        if (exists)
        {
            ASSERT_EQ(bitmap.GetSize(), QPoint(16, 16));
        }
        XPixelBuffer target(24, 24, kUnder);
        {
            XBufferDrawContext context(target, nullptr);
            DrawResourceIcon(context, icon, QPoint(4, 5));
        }
        int white = 0;
        int shown = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
            {
                const bool inside = exists && x >= 4 && x < 20 && y >= 5 && y < 21;
                const std::uint32_t pixel = inside ? bitmap.GetRow(y - 5)[x - 4] & 0xFFFFFF : 0;
                const bool transparent = !inside || pixel == 0xFFFFFF;
                if (inside)
                    ++(transparent ? white : shown);
                ASSERT_EQ(target.Get(x, y) & 0xFFFFFF, transparent ? kUnder : pixel)
                    << x << "," << y;
            }
        if (exists)
        {
            EXPECT_GT(white, 0) << "every image has a transparent margin";
            EXPECT_GT(shown, 20);
        }
    }
}
