#include "sheets/LabelControl.h"

#include "display/GelPane.h"
#include "display/GelPaneMS.h"
#include "native/XOffscreenRender.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "sheets/GelGridCell.h"
#include "sheets/GelStackPane.h"
#include "sheets/Sheet.h"
#include "sheets/SheetPaneHost.h"
#include "sheets/SheetsManager.h"
#include "ui/DragAndDrop.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QFont.h"
#include "view/DisplayPalettes.h"
#include "view/GlobalColorTable.h"
#include "view/NMouseEvent.h"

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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The MS-Run label of a grid cell over real sheets and panes of a small MS image file, with
// fixed font metrics: its width and the cut at "*", the hover texts per sheet kind, and the
// drag payload.
namespace
{
class LabelWorld : public SheetPanesWorld
{
protected:
    /// A sheet of kind holding panes given as "stack:name", laid out in 400 x 300 pixels.
    Sheet* MakeSheet(int kind, const std::vector<std::string>& panes)
    {
        Sheet* sheet = AddSheet(kind, panes);
        sheet->SetSize(QPoint(400, 300));
        Settle();
        return sheet;
    }

    LabelControl& LabelOf(const std::string& name)
    {
        return m_panes.at(name)->GetGridCell()->GetLabel();
    }

    /// The label shows text with the aligned flag, as the pane's host passes it.
    LabelControl& ShowText(const std::string& name, const std::string& text, bool aligned)
    {
        GelGridCell& cell = *m_panes.at(name)->GetGridCell();
        cell.SetTexts(NStr(text.c_str()), NStr(text.c_str()), NString(), 0);
        cell.GetLabel().SetText(aligned);
        return cell.GetLabel();
    }

};

/// "kinds: name code, name code" of a payload, or "none".
std::string Payload(const std::unique_ptr<DragAndDrop::Objects>& objects,
                    const std::map<std::string, GelPane*>& panes)
{
    if (objects == nullptr)
        return "none";
    std::string out = std::to_string(objects->GetMode()) + ":";
    for (int i = 0; i < objects->GetCount(); ++i)
    {
        const GelPane* pane = DraggedPaneOrNull(objects->GetAt(i).GetObject());
        for (const auto& [name, p] : panes)
            if (p == pane)
                out += " " + name + " " + std::to_string(objects->GetAt(i).GetKind());
    }
    return out;
}
} // namespace

TEST_F(LabelWorld, TextsWiderThanTheLimitAreCutAtTheStarOnlyWhenAligned)
{
    MakeSheet(Sheet::kRawDataSheet, {"S:a"});
    // Framed cells put the label at (3, 3); widths are 7 a character + 2, capped at 100.
    const struct
    {
        const char* text;
        bool aligned;
        const char* shown;
        int width;
    } cases[] = {
        {"short", false, "short", 37},
        {"short*x", true, "short*x", 51},
        {"abcdefghijklmno", false, "abcdefghijklmno", 100},
        {"abcdefghijklmno*x", false, "abcdefghijklmno*x", 100},
        {"abcdefghijklmno*x", true, "abcdefghijklmn*", 100},
        {"abcdefgh*ijklmnopq", true, "abcdefg*", 58},
        {"a*bcdefghijklmnopq", true, "*", 9},
        {"*abcdefghijklmnopq", true, "*", 9},
        {"abcdefghijklmnopq", true, "abcdefghijklmnopq", 100},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        LabelControl& label = ShowText("a", c.text, c.aligned);
        EXPECT_STREQ(label.GetShownText().GetText(), c.shown);
        EXPECT_EQ(label.GetBounds(), QRect(3, 3, 3 + c.width, 3 + 10));
    }
}

TEST_F(LabelWorld, OnlyTheAlignedPanesOfAnAlignedSheetAreCut)
{
    Sheet* sheet =
        MakeSheet(Sheet::kRawDataSheet,
                  {"S:abcdefghijklmno*ref", "S:abcdefghijklmno*run", "T:*starts-with-a-star"});
    sheet->SetReference(m_panes.at("abcdefghijklmno*ref"));
    const struct
    {
        bool aligned;
        const char* reference;
        const char* other;
        const char* star;
    } cases[] = {
        {true, "abcdefghijklmno*ref", "abcdefghijklmn*", "*"},
        {false, "abcdefghijklmno*ref", "abcdefghijklmno*run", "*starts-with-a-star"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.aligned);
        sheet->SetAligned(c.aligned);
        // The panes brought to the reference's centre read their frames first.
        Settle();
        EXPECT_STREQ(LabelOf("abcdefghijklmno*ref").GetShownText().GetText(), c.reference);
        EXPECT_STREQ(LabelOf("abcdefghijklmno*run").GetShownText().GetText(), c.other);
        EXPECT_STREQ(LabelOf("*starts-with-a-star").GetShownText().GetText(), c.star);
    }
}

TEST_F(LabelWorld, ACompactLabelKeepsItsTextUncutUntilFramedAgain)
{
    MakeSheet(Sheet::kRawDataSheet, {"S:a"});
    LabelControl& label = LabelOf("a");
    label.SetPosition(QPoint(1, 1), false);
    (void)ShowText("a", "abcdefghijklmno*x", true);
    EXPECT_STREQ(label.GetShownText().GetText(), "...");
    EXPECT_STREQ(label.GetText().GetText(), "abcdefghijklmno*x");
    EXPECT_EQ(label.GetBounds(), QRect(1, 1, 1 + 23, 1 + 10));
    // Framed again, the text is cut, and cut once however often the cell is laid out.
    for (int layout = 0; layout < 3; ++layout)
    {
        label.SetPosition(QPoint(3, 3), true);
        EXPECT_STREQ(label.GetText().GetText(), "abcdefghijklmn*") << layout;
        EXPECT_EQ(label.GetBounds(), QRect(3, 3, 3 + 100, 3 + 10)) << layout;
    }
}

TEST_F(LabelWorld, HoverTextsFollowTheSheetKind)
{
    Sheet* raw = MakeSheet(Sheet::kRawDataSheet, {"S:a"});
    Sheet* pool = MakeSheet(Sheet::kImagePoolSheet, {"Files:b"});
    Sheet* matchSet = MakeSheet(Sheet::kMatchSetSheet, {"S:c", "S:d"});
    matchSet->SetReference(m_panes.at("d"));
    (void)raw;
    (void)pool;
    const struct
    {
        const char* pane;
        const char* text;
    } cases[] = {
        {"a", ""},
        {"b", "b (image)"},
        {"c", "c"},
        {"d", "Sheet display reference"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(LabelOf(c.pane).GetHoverText().GetText(), c.text) << c.pane;
}

TEST_F(LabelWorld, PayloadCodesFollowLayoutSelectionAndPoolGroup)
{
    Sheet* raw = MakeSheet(Sheet::kRawDataSheet, {"S:a", "S:b", "T:c"});
    Sheet* pool = MakeSheet(Sheet::kImagePoolSheet, {"Files:f", "Group:g", "Group:h"});
    const auto stackOf = [this](const char* name)
    { return m_panes.at(name)->GetGridCell()->GetStackPane(); };
    const struct
    {
        const char* name;
        Sheet* sheet;
        QPoint layout;
        std::vector<const char*> selected;
        const char* dragged;
        const char* payload;
    } cases[] = {
        {"FixedLayoutDragsThePaneAlone", raw, QPoint(1, 1), {"b", "c"}, "a", "0: a 3"},
        {"FixedRowsOnly", raw, QPoint(-1, 2), {"b"}, "a", "0: a 3"},
        {"AutomaticDragsTheSelection", raw, QPoint(0, 0), {"b", "c"}, "a", "0: b 2 c 2"},
        {"NothingSelectedNothingDragged", raw, QPoint(0, 0), {}, "a", "none"},
        {"PoolGroupFixed", pool, QPoint(1, 1), {}, "g", "1: g 5"},
        {"PoolFilesFixed", pool, QPoint(1, 1), {}, "f", "1: f 3"},
        {"PoolSelection", pool, QPoint(0, 0), {"f", "h"}, "g", "1: f 2 h 4"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.sheet->SetSelected(false);
        for (const char* name : c.selected)
            m_panes.at(name)->SetSelected(true);
        GelStackPane* stack = stackOf(c.dragged);
        const QPoint before = stack->GetLayout();
        stack->SetLayout(c.layout.x, c.layout.y);
        EXPECT_EQ(Payload(LabelOf(c.dragged).CreateDragObjects(QPoint(4, 4), nullptr), m_panes),
                  c.payload);
        stack->SetLayout(before.x, before.y);
    }
}

TEST_F(LabelWorld, PressesSelectToggleOrDragAndThePointerReachesTheCell)
{
    MakeSheet(Sheet::kRawDataSheet, {"S:a", "S:b"});
    GelGridCell& cell = *m_panes.at("a")->GetGridCell();
    const QPoint onLabel = cell.MapPointTo(QPoint(5, 5), nullptr);
    const QPoint offLabel = cell.MapPointTo(QPoint(30, 30), nullptr);
    // Over the label the cell takes the pointer; elsewhere the pane does.
    EXPECT_EQ(cell.GetParentView()->FindViewAt(onLabel, 0), &cell);
    EXPECT_NE(cell.GetParentView()->FindViewAt(offLabel, 0), &cell);

    using Step = ScriptedDragDriver::Step;
    const Step click{DragAndDrop::Driver::Gesture::ButtonChanged, QPoint()};
    const Step leave{DragAndDrop::Driver::Gesture::Move, QPoint(5000, 5000)};
    const struct
    {
        const char* name;
        std::vector<const char*> selected;
        int button;
        QPoint point;
        Step gesture;
        bool taken;
        const char* after; // selected panes afterwards
        int drags;
    } cases[] = {
        {"ClickSelects", {}, NMouseEvent::kLeft, onLabel, click, true, "a", 0},
        {"ClickOnSelectedDeselects", {"a"}, NMouseEvent::kLeft, onLabel, click, true, "", 0},
        {"ToggleKeepsTheOthers", {"a", "b"}, NMouseEvent::kLeft, onLabel, click, true, "b", 0},
        {"DragSelectsAndKeeps", {}, NMouseEvent::kLeft, onLabel, leave, true, "a", 1},
        {"DragOfSelectedKeeps", {"a"}, NMouseEvent::kLeft, onLabel, leave, true, "a", 1},
        {"OutsideIsLeftToTheCell", {"b"}, NMouseEvent::kLeft, offLabel, click, false, "b", 0},
        {"RightIsTakenWithoutMenu", {"b"}, NMouseEvent::kRight, onLabel, click, true, "b", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptedDragDriver driver;
        driver.gestures = {c.gesture};
        driver.onDrag = [](const std::string&) { return DragAndDrop::kEffectMove; };
        for (const char* name : {"a", "b"})
            m_panes.at(name)->SetSelected(false);
        for (const char* name : c.selected)
            m_panes.at(name)->SetSelected(true);
        const NMouseEvent press(c.point, 0, &cell, c.button, false);
        EXPECT_EQ(cell.GetLabel().OnMouseDown(press), c.taken);
        std::string after;
        for (const char* name : {"a", "b"})
            if (m_panes.at(name)->IsSelected())
                after += name;
        EXPECT_EQ(after, c.after);
        EXPECT_EQ(int(driver.payloads.size()), c.drags);
    }
}

namespace
{
/// Checks the rendered labels: inside the mark's triangle, computed from the drawing rule for
/// the label's box, every pixel not taken by the text is in the tag colour, and no pixel more
/// than one pixel off the triangle is; a label without mark has no pixel in the tag colour.
constexpr const char* kTriangleCheck = R"py(
import subprocess, sys
png, tag, text = sys.argv[1], int(sys.argv[2], 16), int(sys.argv[3], 16)
boxes = [(list(map(int, b.split(',')[:4])), b.split(',')[4] == 'mark') for b in sys.argv[4:]]
px = {}
for row in subprocess.run(['convert', png, 'txt:-'], capture_output=True, text=True).stdout.splitlines()[1:]:
    pos, rest = row.split(':', 1)
    x, y = map(int, pos.split(','))
    px[(x, y)] = int(rest.split('#')[1][:6], 16)
bad = []
for (l, t, r, b), mark in boxes:
    L, T, R, B = l + 1, t + 1, r - 1, b - 1
    m = min(B - T - 1, R - L + 1)
    inside, tagged = 0, 0
    for y in range(T, B + 1):
        for x in range(L, R + 1):
            c = px.get((x, y))
            # The hypotenuse from (L, B) to (L + m, T): side < 0 inside, 0 on it.
            side = (x - L) * (B - T) + (y - T) * m - m * (B - T)
            slack = max(m, B - T)
            if mark and side < -slack and c != text:
                inside += 1
                tagged += c == tag
            if c == tag and (not mark or side > slack):
                bad.append('tag colour at %d,%d off the triangle' % (x, y))
    if mark and (inside == 0 or tagged != inside):
        bad.append('%d of %d triangle pixels in the tag colour' % (tagged, inside))
print('\n'.join(bad[:20]))
sys.exit(1 if bad else 0)
)py";

std::string HexOf(const QColor& color)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", color.red, color.green, color.blue);
    return text;
}
} // namespace

// The reference of a match set is marked on its label by a triangle in the sheet's tag colour;
// the other run's label has none.
TEST_F(LabelWorld, RenderedReferenceLabelShowsTheTriangleInTheTagColour)
{
    if (std::system("command -v convert >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    BuildPalettes();
    BuildColourTable();
    WriteIms(m_folder / "other.ims", 16, 12);
    Ptr<Gel> other = OpenRun(m_folder / "other.ims");
    NPopulation node(nullptr);
    auto* leaf = new NPopulationLeaf(m_gel->GetId(), m_gel->GetId(), nullptr);
    ASSERT_TRUE(node.AddChild(leaf, 0));
    // The run is the reference leaf of its match set while the test runs.
    struct LeafOfRun
    {
        Gel& gel;
        ~LeafOfRun() { gel.SetLeaf(nullptr); }
    } leafOfRun{*m_gel};
    m_gel->SetLeaf(leaf);
    // The sheet is shown by a manager, which draws it.
    FakeRootPanePeerFactory peers;
    SheetsManager manager;
    Sheet* sheet = manager.CreateSheet(NStr("Runs"), SheetsManager::kRawDataSheet);
    ASSERT_NE(sheet, nullptr);
    m_panes["ref"] = sheet->AddPane(*m_gel, NStr("S"), 0);
    m_panes["run"] = sheet->AddPane(*other, NStr("T"), 0);
    manager.SetSize(QPoint(400, 300));
    Settle();
    sheet->SetReference(m_panes.at("ref"));
    sheet->SetAligned(true);
    ASSERT_EQ(sheet->GetPaneTagColor(*m_panes.at("ref")),
              GlobalColorTable::Get(Sheet::kReferenceTagColor));

    std::vector<std::string> args{"/usr/bin/python3", m_folder / "triangle.py", "",
                                  HexOf(GlobalColorTable::Get(Sheet::kReferenceTagColor)),
                                  HexOf(GlobalColorTable::Get(1))};
    const std::string path = (OutputFolder() / "label-reference.png").string();
    args[2] = path;
    for (const char* name : {"ref", "run"})
    {
        // As the host passes them: only the aligned run's label is cut at "*".
        (void)ShowText(name, std::string(name) + "-label*aligned", std::string(name) == "run");
        GelGridCell& cell = *m_panes.at(name)->GetGridCell();
        const QRect box = cell.MapRectTo(cell.GetLabel().GetBounds(), sheet);
        ASSERT_FALSE(box.IsEmpty()) << name;
        args.push_back(std::to_string(box.left) + "," + std::to_string(box.top) + "," +
                       std::to_string(box.right) + "," + std::to_string(box.bottom) + "," +
                       (std::string(name) == "ref" ? "mark" : "none"));
    }
    Settle();
    ASSERT_TRUE(ExportViewAsPNG(path.c_str(), *sheet, kEmptyRect));
    TempFolder::WriteBytes(m_folder / "triangle.py", kTriangleCheck);
    const std::string output = m_folder / "triangle.txt";
    const int status = Spawn(args, output);
    std::ifstream report(output);
    EXPECT_EQ(status, 0) << std::string(std::istreambuf_iterator<char>(report), {});
}

namespace
{
/// Keeps every fake peer made: the sheets manager's window is not the last one made.
class AllPeers : public FakeRootPanePeerFactory
{
public:
    std::unique_ptr<QRootPane::Peer> Create(QRootPane& pane, QBaseWindow* window, bool border,
                                            bool tabStop, const QPoint& position,
                                            const QPoint& size) override
    {
        std::unique_ptr<QRootPane::Peer> peer =
            FakeRootPanePeerFactory::Create(pane, window, border, tabStop, position, size);
        if (last != nullptr)
            all.push_back(last);
        return peer;
    }
    std::vector<QRect> Take()
    {
        std::vector<QRect> out;
        for (FakeRootPanePeer* peer : all)
        {
            out.insert(out.end(), peer->invalidated.begin(), peer->invalidated.end());
            peer->invalidated.clear();
        }
        return out;
    }
    std::vector<FakeRootPanePeer*> all; // owned by their panes
};
} // namespace

// A label that loses " [loading]" shrinks: the window area of its old box is drawn again (the
// image below it, then the label), so no stale tail of the old text stays on the pane. The
// second cell stands away from the window's origin.
TEST_F(LabelWorld, AShrinkingLabelHasItsOldBoxDrawnAgain)
{
    AllPeers peers;
    SheetsManager manager;
    Sheet* sheet = manager.CreateSheet(NStr("Runs"), SheetsManager::kRawDataSheet);
    ASSERT_NE(sheet, nullptr);
    m_panes["a"] = sheet->AddPane(*m_gel, NStr("S"), 0);
    m_panes["b"] = sheet->AddPane(*m_gel, NStr("T"), 0);
    manager.SetSize(QPoint(400, 300));
    Settle();
    for (const char* name : {"a", "b"})
    {
        SCOPED_TRACE(name);
        GelGridCell& cell = *m_panes.at(name)->GetGridCell();
        (void)ShowText(name, std::string(name) + " [loading]", false);
        const QRect old = cell.MapRectTo(cell.GetLabel().GetBounds(), nullptr);
        Settle();
        (void)peers.Take();

        (void)ShowText(name, name, false);
        const std::vector<QRect> asked = peers.Take();
        EXPECT_TRUE(std::any_of(asked.begin(), asked.end(),
                                [&old](const QRect& r)
                                {
                                    return r.left <= old.left && r.top <= old.top &&
                                           r.right >= old.right && r.bottom >= old.bottom;
                                }))
            << asked.size() << " areas asked to be drawn";

        // The same text again asks for no drawing of the window.
        Settle();
        (void)peers.Take();
        (void)ShowText(name, name, false);
        EXPECT_TRUE(peers.Take().empty());
    }
}
