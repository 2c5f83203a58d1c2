#include "GuiLoop.h"
#include "ImageTools.h"
#include "PointerSteps.h"
#include "PoolPanes.h"
#include "RunXmllint.h"
#include "ShellRun.h"
#include "ShellSteps.h"
#include "ShellWindow.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include "app/Application.h"
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "command/NAction.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "command/UndoBatchChooser.h"
#include "display/GelPane.h"
#include "display/GelPaneMS.h"
#include "display/RefreshMSImageManager.h"
#include "display/SelectionBox.h"
#include "display/SpotOverlayManager.h"
#include "msrun/BaseSpot.h"
#include "msrun/Charge.h"
#include "msrun/Gel.h"
#include "msrun/GelMS.h"
#include "msrun/Isotope.h"
#include "msrun/MSAxis.h"
#include "msrun/MSImageAxes.h"
#include "msrun/MSImageFile.h"
#include "msrun/SpotsManager.h"
#include "msrun/TagParts.h"
#include "msrun/TagStore.h"
#include "native/XCommandIds.h"
#include "native/XRootPane.h"
#include "sheets/ImagePool.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/DelayedCallback.h"

#include <gtest/gtest.h>
#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// A new user opens an MS-Run holding free isotopes from the command line and edits it in the
// image pool through the real shell: a crop box drawn in "Box" mode, undone from the menu and
// redone, an anchor set with Alt and removed with Alt and the right button, the box exported
// to a crop-area file, and two free isotopes 0.5 m/z apart linked into a peptide in
// "Add Isotopes" mode.
namespace
{
using namespace std::chrono_literals;

constexpr int kWidth = 400;
constexpr int kHeight = 200;
constexpr double kMassStep = 0.01;
constexpr int kBoxCommand = 20002;
constexpr int kAddIsotopesCommand = 20015;
constexpr int kUndoCommand = 40257;
constexpr int kRedoCommand = 40259;
constexpr int kExportBoxCommand = 40565;

/// An MS-Run file of kWidth x kHeight at path whose stored axes give m/z 400 + 0.01 x across.
void WriteRun(const std::string& path)
{
    NFilePath file;
    file.Set(NFilePath::Empty(), NStr(path.c_str()));
    {
        MSImageFile::Writer writer;
        ASSERT_TRUE(writer.Open(file, QPoint(kWidth, kHeight), 400.0, kMassStep, 0.0, 1.0));
        std::vector<std::int32_t> row(kWidth);
        for (int y = 0; y < kHeight; ++y)
        {
            for (int x = 0; x < kWidth; ++x)
                row[std::size_t(x)] = 200 + 40 * ((x / 20 + y / 20) % 5);
            (void)writer.AddRow(row);
        }
        ASSERT_TRUE(writer.Close());
    }
    Ptr<Gel> gel;
    CreateGelForNewFile(file, gel);
    ASSERT_TRUE(gel->EnsureImage());
    auto axes = std::make_unique<MSImageAxes>();
    auto x = std::make_unique<MSAxis>();
    for (int i = 0; i < kWidth; ++i)
        (void)x->GetValues().Add(400.0 + kMassStep * i);
    auto y = std::make_unique<MSAxis>();
    for (int i = 0; i < kHeight; ++i)
        (void)y->GetValues().Add(double(i));
    axes->SetXAxis(std::move(x));
    axes->SetYAxis(std::move(y));
    gel->SetAxes(std::move(axes));
    ASSERT_TRUE(gel->Save(Gel::kDefaultParts));
    TagParts parts;
    ASSERT_TRUE(ReadTagParts(parts, file));
    ASSERT_NE(parts.Get(GelMS::kAxesSlot), nullptr);
}

/// Free isotopes at (100, 50), (150, 50) (0.5 m/z apart) and (300, 150).
void AddFreeIsotopes(Gel& gel)
{
    NDynamicArray<BaseSpot*> peaks;
    for (const QPoint at : {QPoint(100, 50), QPoint(150, 50), QPoint(300, 150)})
    {
        auto* isotope = new Isotope();
        isotope->SetPositionAndBox(at, QRect(at.x - 1, at.y - 1, at.x + 1, at.y + 1));
        isotope->SetMeasures(at.x == 100 ? 20.0f : 10.0f, 5.0f, 1.0f, 0.0f);
        (void)peaks.Add(isotope);
    }
    ASSERT_TRUE(gel.AddSpots(nullptr, peaks, true, false));
}

/// The screen point of a view point of pane, shown in the sheets' window.
wxPoint ScreenOf(const GelPane& pane, const QPoint& view, const wxWindow& sheetsWindow)
{
    const QRect local = pane.GetLocalBounds();
    const QRect shown = pane.GetBounds();
    return sheetsWindow.ClientToScreen(
        wxPoint(view.x + shown.left - local.left, view.y + shown.top - local.top));
}

/// The main window's toolbar button of number, as the screen shows it; an empty rectangle when
/// no toolbar has it.
wxRect ToolOnScreen(XMainFrame& frame, int number)
{
    const wxAuiPaneInfoArray& panes = frame.GetAuiManager().GetAllPanes();
    for (std::size_t i = 0; i < panes.GetCount(); ++i)
    {
        auto* bar = dynamic_cast<wxAuiToolBar*>(panes[i].window);
        if (bar == nullptr || bar->FindTool(XCommandIds::GetId(number)) == nullptr)
            continue;
        const wxRect rect = bar->GetToolRect(XCommandIds::GetId(number));
        return wxRect(bar->ClientToScreen(rect.GetPosition()), rect.GetSize());
    }
    return {};
}

/// A drag with button from one screen point to another through a few points between, each
/// taken by the drag before the next.
std::vector<PointerStep> Drag(const wxPoint& from, const wxPoint& to, int button = wxMOUSE_BTN_LEFT)
{
    std::vector<wxPoint> through;
    for (int i = 1; i <= 4; ++i)
        through.emplace_back(from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4);
    return DragThrough(from, through, button);
}

/// A click with button at a screen point while Alt is held.
std::vector<PointerStep> AltClick(EventWitness& seen, const wxPoint& at, int button)
{
    // Alt goes up only once the program has seen the click: it may read the key's state then.
    return {MoveStep(seen, at),
            {[] { (void)wxUIActionSimulator().KeyDown(WXK_ALT); },
             [] { return wxGetKeyState(WXK_ALT); }},
            DownStep(seen, button),
            UpStep(seen, button),
            {[] { (void)wxUIActionSimulator().KeyUp(WXK_ALT); }}};
}

/// The status bar's peak tooltip, read by pointing at the bar's run counter, then at its peak
/// counter (the bar asks for its tooltips when the pointer comes over another counter).
std::string PeakTooltip(wxStatusBar& bar)
{
    wxRect runs;
    wxRect peaks;
    if (!bar.GetFieldRect(0, runs) || !bar.GetFieldRect(1, peaks))
        return "(no field)";
    const wxPoint first = bar.ClientToScreen(runs.GetPosition() + wxPoint(runs.width / 2, 3));
    const wxPoint second = bar.ClientToScreen(peaks.GetPosition() + wxPoint(peaks.width / 2, 3));
    // Over the run counter the tip names the runs; over the peak counter it counts peaks.
    const auto tip = [&bar] { return std::string(bar.GetToolTipText().utf8_str()); };
    (void)RunPointerSteps({{[first] { (void)wxUIActionSimulator().MouseMove(first); }, [&tip]
                            { return !tip().empty() && tip().find(" / ") == std::string::npos; }},
                           {[second] { (void)wxUIActionSimulator().MouseMove(second); },
                            [&tip] { return tip().find(" / ") != std::string::npos; }}});
    return tip();
}

int CountOfKind(Gel& gel, int kind)
{
    int count = 0;
    for (const BaseSpot* spot : gel.GetSpotsManager()->GetSpots())
        count += spot->GetKind() == kind ? 1 : 0;
    return count;
}

const BaseSpot* PeakAt(Gel& gel, const QPoint& at)
{
    for (const BaseSpot* spot : gel.GetSpotsManager()->GetSpots())
        if (spot->GetKind() != BaseSpot::kCharge && spot->GetPosition() == at)
            return spot;
    return nullptr;
}
} // namespace

TEST(PeakEditingProgramGuiTest, BoxAnchorAndExportInThePoolThenAnIsotopeLinkInASheet)
{
    TempFolder home;
    const std::string run = home / "free isotopes.ims";
    WriteRun(run);
    ASSERT_FALSE(HasFatalFailure());
    FirstButton answers;
    ShellWindow window(home.Path());
    ChoosingFileDialog files({});
    Application& application = window.App();
    RunLoopFor(300ms);
    application.OpenCommandLine(NStr(("\"" + run + "\"").c_str()));

    // The run shows in the "Image Pool" sheet.
    Sheet* pool = nullptr;
    NDynamicArray<GelPane*> panes;
    ASSERT_TRUE(WaitForPoolPanes(pool, panes, 1))
        << (answers.boxes.empty() ? "" : answers.boxes.back());
    GelPane& pane = *panes[0];
    Gel& gel = pane.GetGel();
    ASSERT_TRUE(RunLoopUntil(
        [&]
        {
            RefreshMSImageManager::Get().InstallFinishedFrames();
            return pane.IsVisible() && pane.GetState() == GelPaneMS::kIdle &&
                   !pane.HasPendingFrame() && pane.GetDisplayImage() != nullptr;
        },
        60s))
        << "the pane got its frame";
    // An MS-Run file keeps no peaks of its own (a match set's data file does): the free
    // isotopes are given to the opened run.
    ASSERT_EQ(gel.GetSpotsManager()->GetSpots().GetCount(), 0);
    AddFreeIsotopes(gel);
    ASSERT_FALSE(HasFatalFailure());
    RunLoopFor(300ms);
    ASSERT_EQ(pane.GetSpotOverlays().GetOverlayCount(), 3);
    SheetsManager* sheets = application.GetSheetsManager();
    const wxWindow& sheetsWindow = *static_cast<XRootPane*>(sheets->GetPeer())->GetWindow();
    const auto screen = [&](const QPoint& model)
    { return ScreenOf(pane, pane.ModelToViewPoint(model), sheetsWindow); };
    // The action simulator works for a window of this process that the screen shows.
    window.frame->Raise();
    RunLoopFor(300ms);

    // "Box" from its toolbar button.
    const wxRect tool = ToolOnScreen(*window.frame, kBoxCommand);
    ASSERT_FALSE(tool.IsEmpty());
    ASSERT_TRUE(RunPointerSteps({{[tool]
                                  {
                                      (void)wxUIActionSimulator().MouseMove(
                                          tool.GetPosition() +
                                          wxPoint(tool.width / 2, tool.height / 2));
                                  }},
                                 {[] { (void)wxUIActionSimulator().MouseClick(); }}},
                                [&] { return application.GetMouseModeNumber() == kBoxCommand; }))
        << "the Box button did not take the mode";

    // A drag makes the box, one record undone from the Edit menu and redone.
    ASSERT_FALSE(pane.HasSelectionBox());
    ASSERT_TRUE(RunPointerSteps(Drag(screen(QPoint(40, 100)), screen(QPoint(240, 180))),
                                [&] { return pane.HasSelectionBox(); }))
        << "the drag made no box";
    ASSERT_TRUE(pane.HasSelectionBox());
    const QRect box = pane.GetSelectionBox().GetRect();
    EXPECT_NEAR(box.left, 40, 2);
    EXPECT_NEAR(box.top, 100, 2);
    EXPECT_NEAR(box.right, 240, 2);
    EXPECT_NEAR(box.bottom, 180, 2);
    EXPECT_EQ(pane.GetSelectionBox().GetAnchor().x, SelectionBox::kNoAnchor);
    EXPECT_TRUE(pane.IsSelected()) << "the press selected the pane";
    // The undo dialog stands in answered with one step.
    OneStepChooser oneStep;
    NCommandManager::Instance().UpdateContext();
    ASSERT_TRUE(application.HandleMenuCommand(kUndoCommand));
    EXPECT_EQ(oneStep.runs, 1);
    EXPECT_FALSE(pane.HasSelectionBox()) << "one undo restores the empty box";
    NCommandManager::Instance().UpdateContext();
    ASSERT_TRUE(application.HandleMenuCommand(kRedoCommand));
    ASSERT_TRUE(pane.HasSelectionBox());
    EXPECT_EQ(pane.GetSelectionBox().GetRect(), box);

    // Alt sets the anchor; Alt with the right button takes the anchor only.
    const QPoint anchorAt(140, 140);
    EventWitness seen;
    ASSERT_TRUE(RunPointerSteps(
        AltClick(seen, screen(anchorAt), wxMOUSE_BTN_LEFT),
        [&] { return pane.GetSelectionBox().GetAnchor().x != SelectionBox::kNoAnchor; }))
        << "Alt and the click set no anchor";
    const QPoint anchor = pane.GetSelectionBox().GetAnchor();
    EXPECT_NEAR(anchor.x, anchorAt.x, 2);
    EXPECT_NEAR(anchor.y, anchorAt.y, 2);
    EXPECT_EQ(pane.GetSelectionBox().GetRect(), box);
    ASSERT_TRUE(RunPointerSteps(
        AltClick(seen, screen(anchorAt), wxMOUSE_BTN_RIGHT),
        [&] { return pane.GetSelectionBox().GetAnchor().x == SelectionBox::kNoAnchor; }))
        << "Alt and the right click kept the anchor";
    EXPECT_EQ(pane.GetSelectionBox().GetAnchor().x, SelectionBox::kNoAnchor);
    EXPECT_EQ(pane.GetSelectionBox().GetRect(), box) << "the box stays";
    ASSERT_TRUE(RunPointerSteps(AltClick(seen, screen(anchorAt), wxMOUSE_BTN_LEFT),
                                [&] { return pane.GetSelectionBox().GetAnchor() == anchor; }));
    ASSERT_EQ(pane.GetSelectionBox().GetAnchor(), anchor);

    // "Export Selection Box" writes the box and its anchor into the chosen file.
    const std::string cpt = home / "box.cpt";
    files.savePaths = {cpt};
    NCommandManager::Instance().UpdateContext();
    ASSERT_TRUE(application.HandleMenuCommand(kExportBoxCommand));
    ASSERT_EQ(files.saveTitles.size(), 1u);
    EXPECT_EQ(files.saveTitles[0].rfind("Export Crop Area for ", 0), 0u) << files.saveTitles[0];
    ASSERT_TRUE(std::filesystem::exists(cpt));
    EXPECT_EQ(RunXmllint(cpt), 0);
    const std::string check =
        "import sys, xml.etree.ElementTree as ET\n"
        "r = ET.parse(sys.argv[1]).getroot()\n"
        "assert r.tag == 'SelectionBox', r.tag\n"
        "b, a = r.find('box'), r.find('anchor')\n"
        "got = [int(b.find(n).text) for n in ('left', 'top', 'width', 'height')]\n"
        "got += [int(a.find(n).text) for n in ('x', 'y')]\n"
        "want = [int(v) for v in sys.argv[2:]]\n"
        "assert got == want, (got, want)\n";
    const std::string script = home / "check_cpt.py";
    std::ofstream(script) << check;
    std::string output;
    EXPECT_EQ(RunShell("/usr/bin/python3 " + Quoted(script) + " " + Quoted(cpt) + " " +
                           std::to_string(box.left) + " " + std::to_string(box.top) + " " +
                           std::to_string(box.right - box.left + 1) + " " +
                           std::to_string(box.bottom - box.top + 1) + " " +
                           std::to_string(anchor.x) + " " + std::to_string(anchor.y),
                       output),
              0)
        << output;
    // The pane with its box, handles and anchor.
    RunLoopFor(500ms);
    const std::filesystem::path shot = OutputFolder() / "peak-editing-box.png";
    std::filesystem::remove(shot);
    EXPECT_EQ(std::system(("import -window root " + Quoted(shot.string())).c_str()), 0);

    // "Add Isotopes" is a command of sheets (the pool counts as none): the run goes to a sheet
    // of its own, where a drag links one free isotope to the other, 0.5 m/z away, answered Yes.
    Sheet* sheet = sheets->CreateSheet(NStr("Run"), SheetsManager::kRawDataSheet);
    ASSERT_NE(sheet, nullptr);
    GelPane* shown = sheet->AddPane(gel, NStr("Run"), 0);
    ASSERT_NE(shown, nullptr);
    GelPane& editing = *shown;
    ASSERT_TRUE(RunLoopUntil(
        [&]
        {
            RefreshMSImageManager::Get().InstallFinishedFrames();
            return application.GetApplicationMode() == 2 && editing.IsVisible() &&
                   editing.GetState() == GelPaneMS::kIdle && !editing.HasPendingFrame() &&
                   editing.GetDisplayImage() != nullptr;
        }));
    sheet->SelectAllPanes(true);
    const auto onScreen = [&](const QPoint& model)
    { return ScreenOf(editing, editing.ModelToViewPoint(model), sheetsWindow); };
    wxStatusBar* bar = window.frame->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    const std::string name = editing.GetName().GetText();
    const std::string before = PeakTooltip(*bar);
    EXPECT_NE(before.find(name + " : 0 / 3"), std::string::npos) << before;
    // The command's menu mask allows it in the peak-editing mode only, which a pending edit
    // sets: the mode is chosen as the command's execute does.
    application.SetMouseMode(kAddIsotopesCommand, 16);
    const std::size_t asked = answers.boxes.size();
    ASSERT_TRUE(RunPointerSteps(Drag(onScreen(QPoint(100, 50)), onScreen(QPoint(150, 50))),
                                [&] { return CountOfKind(gel, BaseSpot::kCharge) == 1; }))
        << "the drag linked no isotopes";
    ASSERT_EQ(answers.boxes.size(), asked + 1) << "one question";
    ASSERT_EQ(CountOfKind(gel, BaseSpot::kCharge), 1);
    const BaseSpot* first = PeakAt(gel, QPoint(100, 50));
    ASSERT_NE(first, nullptr);
    const auto* peptide = dynamic_cast<const Charge*>(first->GetParent());
    ASSERT_NE(peptide, nullptr);
    EXPECT_EQ(peptide->GetCharge(), 2);
    EXPECT_EQ(peptide->GetChildren().GetCount(), 2);
    EXPECT_EQ(PeakAt(gel, QPoint(300, 150))->GetParent(), nullptr) << "the third stays free";
    // The tooltip counts the isotopes of the run (kinds isotope and peak): the three are still
    // there, two of them now in the peptide.
    const std::string after = PeakTooltip(*bar);
    EXPECT_NE(after.find(name + " : "), std::string::npos) << after;
    EXPECT_NE(after.find(" / 3"), std::string::npos) << after;
    EXPECT_EQ(CountOfKind(gel, BaseSpot::kLoneIsotope), 1);
    EXPECT_EQ(CountOfKind(gel, BaseSpot::kGroupedIsotope), 2);
    RunLoopFor(500ms);
    const std::filesystem::path linked = OutputFolder() / "peak-editing-linked.png";
    std::filesystem::remove(linked);
    EXPECT_EQ(std::system(("import -window root " + Quoted(linked.string())).c_str()), 0);
    ASSERT_TRUE(window.shell->Close());
}
