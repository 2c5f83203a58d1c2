#include "GuiLoop.h"
#include "ImageTools.h"
#include "LabWorkspace.h"
#include "MSImageReference.h"
#include "PointerSteps.h"
#include "ShellRun.h"
#include "ShellSteps.h"
#include "ShellWindow.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "app/Application.h"
#include "base/NFolder.h"
#include "base/NStr.h"
#include "command/NAction.h"
#include "command/NCmd.h"
#include "command/NUndoList.h"
#include "display/GelPane.h"
#include "display/RefreshMSImageManager.h"
#include "match/LandmarkManager.h"
#include "match/Warping1DManager.h"
#include "msrun/GalvImage.h"
#include "msrun/Gel.h"
#include "native/QGrayPixmap.h"
#include "native/XRootPane.h"
#include "project/LoadedMatches.h"
#include "project/MatchSet.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/DelayedCallback.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Landmarks placed with the mouse in a match-set sheet of the real shell: "Landmark" mode from
// Ctrl+6, a click in one MS-Run and a double click on the prediction in the other, a drag of 12
// pixels that changes nothing and longer ones that move anchors, "Align Image" showing the second
// pane's frame sampled through its display tables (checked by a python3 script over ImageMagick's
// listing), and a right click deleting one landmark after asking.
namespace
{
using namespace std::chrono_literals;
using msimage_test::PathOf;

constexpr int kWidth = 120;
constexpr int kHeight = 80;
constexpr int kLandmarkCommand = 20008;
constexpr int kAlignCommand = 6901;

/// A fresh home with project "Lab" holding the root match set "M" of "r1" (its reference) and
/// "r2".
bool BuildWorkspace(const TempFolder& home)
{
    return lab_workspace::BuildLabProject(
        home,
        [](NPopulation& node, const std::string& raw)
        {
            NPopulation* root = &node;
            std::vector<NPopulationLeaf*> leaves;
            for (int i = 1; i <= 2; ++i)
            {
                const std::string path = raw + "/r" + std::to_string(i) + ".ims";
                if (!msimage_test::WriteImage(
                        path, msimage_test::RandomImage(kWidth, kHeight, 7u + i, false)))
                    return false;
                Ptr<Gel> gel;
                CreateGelForNewFile(PathOf(path), gel);
                if (!gel->EnsureImage() || !gel->Save(Gel::kDefaultParts))
                    return false;
                leaves.push_back(
                    NPopulation::AddMSRun(root, gel->GetId(), Tree<NPopulation>::kLast, false));
                if (leaves.back() == nullptr)
                    return false;
            }
            root->SetReference(leaves[0]);
            return true;
        });
}

using lab_workspace::FindRoot;

/// The screen point of a view point of pane, shown in the sheets' window.
wxPoint ScreenOf(const GelPane& pane, const QPoint& view, const wxWindow& sheetsWindow)
{
    const QRect local = pane.GetLocalBounds();
    const QRect shown = pane.GetBounds();
    return sheetsWindow.ClientToScreen(
        wxPoint(view.x + shown.left - local.left, view.y + shown.top - local.top));
}

/// A move of the pointer to a screen point, then a click with button there.
std::vector<PointerStep> ClickAt(const wxPoint& at, int button = wxMOUSE_BTN_LEFT)
{
    return {MoveTo(at), {[button] { (void)wxUIActionSimulator().MouseClick(button); }}};
}

/// A move of the pointer to a screen point, then two clicks there within the double-click time.
std::vector<PointerStep> DoubleClickAt(const wxPoint& at)
{
    std::vector<PointerStep> steps = DoubleClick();
    steps.insert(steps.begin(), MoveTo(at));
    return steps;
}

/// Idle work (the landmark update, the panes' frames) run until ready holds.
bool SettleUntil(const std::function<bool()>& ready, std::chrono::milliseconds limit = 30s)
{
    return RunLoopUntil(
        [&]
        {
            RunDelayedCallbacks();
            RefreshMSImageManager::Get().InstallFinishedFrames();
            return ready();
        },
        limit);
}

bool PaneReady(const GelPane& pane)
{
    return pane.IsVisible() && pane.GetState() == GelPaneMS::kIdle && !pane.HasPendingFrame() &&
           pane.GetDisplayImage() != nullptr && pane.GetPixmap() != nullptr;
}

/// The "Landmark" label text of an anchor; "" without one.
std::string LabelOf(const LandmarkManager::LandmarkAnchor& anchor)
{
    const AnnotationLabel* label =
        anchor.annotation != nullptr ? anchor.annotation->FindLabel(NStr("Landmark")) : nullptr;
    return label != nullptr ? std::string(label->GetValueText().GetText()) : "";
}

/// The pixmap as a binary PPM (each pixel 0x00RRGGBB), converted to PNG by ImageMagick.
bool WritePng(const QGrayPixmap& pixmap, const std::string& png)
{
    const std::string ppm = png + ".ppm";
    {
        std::ofstream out(ppm, std::ios::binary);
        const QPoint size = pixmap.GetSize();
        out << "P6\n" << size.x << " " << size.y << "\n255\n";
        for (int y = 0; y < size.y; ++y)
        {
            const std::uint32_t* row = const_cast<QGrayPixmap&>(pixmap).GetRow(y);
            for (int x = 0; x < size.x; ++x)
            {
                const char rgb[3] = {char((row[x] >> 16) & 0xFF), char((row[x] >> 8) & 0xFF),
                                     char(row[x] & 0xFF)};
                out.write(rgb, 3);
            }
        }
    }
    const bool converted = std::system(("convert " + Quoted(ppm) + " " + Quoted(png)).c_str()) == 0;
    std::filesystem::remove(ppm);
    return converted;
}

std::string Floats(const NVector<float>& table)
{
    std::string out;
    for (int i = 0; i < table.GetCount(); ++i)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.9g", double(table[i]));
        out += std::string(i == 0 ? "" : " ") + text;
    }
    return out + "\n";
}

// The aligned picture against the unaligned one sampled through the display tables (whole
// entries; outside the unaligned picture every sample shows the colour of 0, one colour).
constexpr const char* kResampleCheck = R"(import subprocess, sys, math
def pixels(path):
    out = {}
    w = h = 0
    for line in subprocess.run(['convert', path, '-depth', '8', 'txt:-'], capture_output=True,
                               text=True, check=True).stdout.splitlines()[1:]:
        at, rest = line.split(':', 1)
        x, y = (int(v) for v in at.split(','))
        out[(x, y)] = rest.split('#', 1)[1][:6]
        w, h = max(w, x + 1), max(h, y + 1)
    return out, w, h
plain, pw, ph = pixels(sys.argv[1])
aligned, aw, ah = pixels(sys.argv[2])
tx, ty = ([float(v) for v in line.split()] for line in open(sys.argv[3]))
assert (aw, ah) == (len(tx), len(ty)), ((aw, ah), len(tx), len(ty))
outside, differ, inside = set(), 0, 0
for (c, r), colour in aligned.items():
    assert tx[c] == math.floor(tx[c]) and ty[r] == math.floor(ty[r]), (c, r, tx[c], ty[r])
    sx, sy = int(tx[c]), int(ty[r])
    if 0 <= sx < pw and 0 <= sy < ph:
        inside += 1
        differ += colour != plain[(sx, sy)]
    else:
        outside.add(colour)
assert differ == 0, differ
assert inside > 0 and len(outside) <= 1, (inside, outside)
print(inside, len(aligned) - inside)
)";
} // namespace

TEST(LandmarkProgramGuiTest, PlacedWithTheMouseAlignedThroughTheTablesAndDeleted)
{
    TempFolder home;
    ASSERT_TRUE(BuildWorkspace(home));
    FirstButton answers;
    ShellWindow shell(home.Path());
    Application& application = shell.App();
    NPopulation* root = FindRoot("M");
    ASSERT_NE(root, nullptr);
    MatchSetSheet* sheet = OpenMatchSetSheet(root);
    ASSERT_NE(sheet, nullptr) << ::testing::PrintToString(answers.boxes);
    NDynamicArray<GelPane*> panes;
    sheet->GetAllPanes(panes);
    ASSERT_EQ(panes.GetCount(), 2);
    GelPane& a = *panes[0];
    GelPane& b = *panes[1];
    ASSERT_TRUE(SettleUntil([&] { return PaneReady(a) && PaneReady(b); }));
    LandmarkManager* landmarks = LandmarkManager::Get(root);
    ASSERT_NE(landmarks, nullptr);
    const int columnA = landmarks->FindGel(a.GetGel());
    const int columnB = landmarks->FindGel(b.GetGel());
    ASSERT_GE(columnA, 0);
    ASSERT_GE(columnB, 0);
    MatchSet* matchSet = root->GetRootData()->GetMatchSet();
    ASSERT_NE(matchSet, nullptr);
    ASSERT_NE(matchSet->GetLoaded(), nullptr);
    NUndoList& undo = matchSet->GetLoaded()->GetUndoList();
    const int recordsBefore = undo.GetUndoStack().GetCount();

    SheetsManager* sheets = application.GetSheetsManager();
    const wxWindow& sheetsWindow = *static_cast<XRootPane*>(sheets->GetPeer())->GetWindow();
    const auto screen = [&](GelPane& pane, const QPoint& model)
    { return ScreenOf(pane, pane.ModelToViewPoint(model), sheetsWindow); };
    // The frame's keys go to the accelerator table, as the program sets them.
    XMainFrame::Handlers handlers;
    handlers.key = [&shell](int modifiers, int key)
    { return shell.shell->RunAccelerator(modifiers, key); };
    shell.frame->SetHandlers(std::move(handlers));
    shell.frame->Raise();
    RunLoopFor(300ms);

    // "Landmark" mode from Ctrl+6, handed to the frame as the toolkit hands a key (under Xvfb
    // the simulated keys here reach a hidden grid that keeps the toolkit's focus).
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = '6';
    key.m_controlDown = true;
    key.SetEventObject(shell.frame);
    (void)shell.frame->GetEventHandler()->ProcessEvent(key);
    ASSERT_TRUE(RunLoopUntil([&] { return application.GetMouseModeNumber() == kLandmarkCommand; }))
        << application.GetMouseModeNumber();

    // A click in r1 starts a landmark predicted in r2; a double click there confirms it.
    const QPoint inA(40, 30);
    ASSERT_TRUE(RunPointerSteps(ClickAt(screen(a, inA)),
                                [&] { return landmarks->GetCurrentRow() != nullptr; }))
        << "the click started no landmark";
    LandmarkManager::Row* row = landmarks->GetCurrentRow();
    ASSERT_NE(row, nullptr);
    const LandmarkManager::LandmarkAnchor& anchorA = row->anchors[std::size_t(columnA)];
    const LandmarkManager::LandmarkAnchor& anchorB = row->anchors[std::size_t(columnB)];
    EXPECT_EQ(anchorA.state, LandmarkManager::Placed);
    EXPECT_NEAR(anchorA.x, inA.x, 1);
    EXPECT_NEAR(anchorA.y, inA.y, 1);
    ASSERT_EQ(anchorB.state, LandmarkManager::Predicted);
    const QPoint predicted(anchorB.x, anchorB.y);
    ASSERT_TRUE(RunPointerSteps(DoubleClickAt(screen(b, predicted))));
    ASSERT_TRUE(SettleUntil([&] { return LabelOf(anchorA) == "1" && LabelOf(anchorB) == "1"; }))
        << LabelOf(anchorA) << " / " << LabelOf(anchorB);
    ASSERT_EQ(landmarks->GetRowCount(), 1);
    EXPECT_EQ(anchorB.state, LandmarkManager::Placed);
    ASSERT_EQ(undo.GetUndoStack().GetCount(), recordsBefore + 1);
    EXPECT_STREQ(undo.GetUndoStack()[recordsBefore]->GetCommand()->GetName().GetName().GetText(),
                 "Create Landmark");
    // The panes settle before their picture.
    RunLoopFor(500ms);
    const std::filesystem::path shot = OutputFolder() / "landmark-program.png";
    std::filesystem::remove(shot);
    EXPECT_EQ(std::system(("import -window root " + Quoted(shot.string())).c_str()), 0);

    // A drag of 12 view pixels moves nothing and records nothing; one of 40 in r2 moves its
    // anchor ("Move Landmark"), which bends r2 onto r1.
    // Each step of a drag is taken by the anchor's task before the next.
    const auto drag = [&](const wxPoint& from, const std::vector<wxPoint>& through)
    {
        std::vector<wxPoint> points;
        for (const wxPoint& step : through)
            points.push_back(from + step);
        return RunPointerSteps(DragThrough(from, points));
    };
    const QPoint placedA(anchorA.x, anchorA.y);
    ASSERT_TRUE(drag(screen(a, placedA), {wxPoint(0, 6), wxPoint(0, 12)}));
    // A deliberate pause: an update, which must not come, would come within it.
    (void)SettleUntil([] { return false; }, 300ms);
    EXPECT_EQ(QPoint(anchorA.x, anchorA.y), placedA);
    EXPECT_EQ(undo.GetUndoStack().GetCount(), recordsBefore + 1);
    const QPoint placedB(anchorB.x, anchorB.y);
    ASSERT_TRUE(drag(screen(b, placedB), {wxPoint(0, 10), wxPoint(0, 25), wxPoint(0, 40)}));
    ASSERT_TRUE(SettleUntil([&] { return LabelOf(anchorB) == "1"; }));
    EXPECT_EQ(anchorB.x, placedB.x);
    EXPECT_GT(anchorB.y, placedB.y + 3);
    ASSERT_EQ(undo.GetUndoStack().GetCount(), recordsBefore + 2);
    EXPECT_STREQ(
        undo.GetUndoStack()[recordsBefore + 1]->GetCommand()->GetName().GetName().GetText(),
        "Move Landmark");

    // A second landmark lower down, its r2 anchor dragged back up: the two shifts differ, so
    // the warp stretches r2's rows.
    const QPoint secondA(80, 60);
    ASSERT_TRUE(RunPointerSteps(
        ClickAt(screen(a, secondA)),
        [&] { return landmarks->GetCurrentRow() != nullptr && landmarks->GetCurrentRow() != row; }))
        << "the click started no second landmark";
    LandmarkManager::Row* second = landmarks->GetCurrentRow();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, row);
    const LandmarkManager::LandmarkAnchor& secondB = second->anchors[std::size_t(columnB)];
    ASSERT_EQ(secondB.state, LandmarkManager::Predicted);
    const QPoint predictedB(secondB.x, secondB.y);
    ASSERT_TRUE(RunPointerSteps(DoubleClickAt(screen(b, predictedB))));
    ASSERT_TRUE(SettleUntil([&] { return LabelOf(secondB) == "2"; })) << LabelOf(secondB);
    ASSERT_TRUE(drag(screen(b, predictedB), {wxPoint(0, -20), wxPoint(0, -40), wxPoint(0, -60)}));
    ASSERT_TRUE(
        SettleUntil([&] { return landmarks->GetRowCount() == 2 && LabelOf(secondB) == "2"; }));
    EXPECT_LT(secondB.y, predictedB.y - 3);

    // "Align Image": r2's picture is its frame (unaligned, at the pane's zoom) sampled through
    // the display tables.
    ASSERT_TRUE(application.HandleMenuCommand(kAlignCommand));
    ASSERT_TRUE(SettleUntil([&] { return b.GetWarp() != nullptr && PaneReady(b); }));
    // The display tables follow the warp at idle time.
    (void)SettleUntil(
        [&]
        {
            auto* tables = dynamic_cast<Warping1DManager*>(b.GetWarp());
            return tables != nullptr && tables->HasDisplayTables();
        });
    auto* warp = dynamic_cast<Warping1DManager*>(b.GetWarp());
    ASSERT_NE(warp, nullptr);
    ASSERT_TRUE(warp->HasDisplayTables());
    const GalvImage* frame = b.GetDisplayImage();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(b.GetGel().GetContrastMapping(), nullptr);
    QGrayPixmap unaligned;
    ASSERT_TRUE(unaligned.Build(*frame, *b.GetGel().GetContrastMapping(), kEmptyRect));
    const std::string plainPng = OutputFolder() / "landmark-unaligned.png";
    ASSERT_TRUE(WritePng(unaligned, plainPng));
    const std::string alignedPng = OutputFolder() / "landmark-aligned.png";
    ASSERT_TRUE(WritePng(*b.GetPixmap(), alignedPng));
    const std::string tables = home / "tables.txt";
    std::ofstream(tables) << Floats(warp->GetDisplayTable().GetXTable())
                          << Floats(warp->GetDisplayTable().GetYTable());
    const std::string script = home / "resample.py";
    std::ofstream(script) << kResampleCheck;
    std::string output;
    EXPECT_EQ(RunShell("/usr/bin/python3 " + Quoted(script) + " " + Quoted(plainPng) + " " +
                           Quoted(alignedPng) + " " + Quoted(tables),
                       output),
              0)
        << output;
    // The moved anchor bends the rows: the row table is not the frame's own rows.
    const NVector<float>& rows = warp->GetDisplayTable().GetYTable();
    int bent = 0;
    for (int r = 0; r < rows.GetCount(); ++r)
        bent += rows[r] != float(r) ? 1 : 0;
    EXPECT_GT(bent, 0) << output;

    // A click on the first landmark's anchor in r1 makes it the current one; a right click
    // on it asks, and "Yes" takes both its labels away after the update.
    ASSERT_TRUE(RunPointerSteps(ClickAt(screen(a, placedA)),
                                [&] { return landmarks->GetCurrentRow() == row; }))
        << "the click did not make the first landmark current";
    ASSERT_EQ(landmarks->GetCurrentRow(), row);
    EXPECT_EQ(undo.GetUndoStack().GetCount(), recordsBefore + 4) << "a click moves nothing";
    const std::size_t asked = answers.boxes.size();
    ASSERT_TRUE(RunPointerSteps(ClickAt(screen(a, placedA), wxMOUSE_BTN_RIGHT),
                                [&] { return answers.boxes.size() > asked; }))
        << "the right click asked nothing";
    ASSERT_EQ(answers.boxes.size(), asked + 1);
    EXPECT_EQ(answers.boxes.back(), "Do you really want to delete this landmark?");
    ASSERT_TRUE(SettleUntil([&] { return landmarks->GetRowCount() == 1; }));
    // The labels go at the update after the row.
    (void)SettleUntil(
        [&]
        {
            return a.GetGel().GetAnnotationManager()->GetContainer().GetCount() == 1 &&
                   b.GetGel().GetAnnotationManager()->GetContainer().GetCount() == 1;
        });
    ASSERT_EQ(landmarks->GetRow(0), second);
    for (GelPane* pane : {&a, &b})
    {
        const AnnotationContainer& annotations =
            pane->GetGel().GetAnnotationManager()->GetContainer();
        EXPECT_EQ(annotations.GetCount(), 1) << "only the second landmark's label is left";
        EXPECT_EQ(LabelOf(second->anchors[std::size_t(landmarks->FindGel(pane->GetGel()))]), "1");
    }
    LandmarkManager::Release(landmarks);
    ASSERT_TRUE(shell.shell->Close());
}
