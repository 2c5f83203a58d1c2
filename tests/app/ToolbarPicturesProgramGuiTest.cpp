#include "BitmapPixels.h"
#include "DialogSteps.h"
#include "GuiLoop.h"
#include "PoolPanes.h"
#include "ProgramRuns.h"
#include "ShellWindow.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationManager.h"
#include "annotation/OverlayAnnotationManager.h"
#include "app/Application.h"
#include "base/NStr.h"
#include "command/NCommandManager.h"
#include "display/GelPane.h"
#include "display/GelPaneMS.h"
#include "display/RefreshMSImageManager.h"
#include "importwin/ParsingListDialogNew.h"
#include "native/XCommandIds.h"
#include "sheets/Sheet.h"
#include "ui/NDialogSelector.h"
#include "ui/QPushText.h"

#include <gtest/gtest.h>
#include <wx/aui/auibar.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Every toolbar the program builds (the main window's, the report, plot and 3D windows', the
// import window's) shows a picture on each button that no other button of the same bar
// shows, unless both run the same command.
namespace
{
using namespace std::chrono_literals;

constexpr int kMSRunTable = 40854;
constexpr int k3DView = 40373;
constexpr int kChromatogramFromSelection = 40699;

/// One button: its command and the pixels of its picture.
struct Button
{
    int number;
    wxBitmap picture;
    std::vector<std::uint8_t> pixels;
};

/// The buttons of every toolbar under window, one list per bar, with the bar's window title.
void CollectBars(wxWindow& window, const wxString& title,
                 std::vector<std::pair<std::string, std::vector<Button>>>& bars)
{
    if (auto* bar = dynamic_cast<wxAuiToolBar*>(&window))
    {
        std::vector<Button> buttons;
        for (std::size_t i = 0; i < bar->GetToolCount(); ++i)
        {
            const wxAuiToolBarItem* tool = bar->FindToolByIndex(int(i));
            int number = 0;
            if (tool == nullptr || tool->GetKind() != wxITEM_NORMAL ||
                !XCommandIds::FindNumber(tool->GetId(), number))
                continue;
            const wxBitmap picture = tool->GetBitmapBundle().GetBitmap(wxDefaultSize);
            buttons.push_back({number, picture, RgbaOf(picture)});
        }
        bars.emplace_back(title.utf8_string(), std::move(buttons));
    }
    for (wxWindow* child : window.GetChildren())
        CollectBars(*child, title, bars);
}

std::int32_t Value(int x, int y)
{
    return (x * 7 + y * 3) % 100 + (x == 10 && y == 40 ? 5000 : 0);
}
} // namespace

TEST(ToolbarPicturesProgramGuiTest, NoTwoButtonsOfABarShareAPictureUnlessTheyRunOneCommand)
{
    TempFolder home;
    const std::string run = home / "run.ims";
    ASSERT_TRUE(WriteRunOf(run, 32, 80, &Value, 400.0, 0.5, 60.0, 2.0));
    ShellWindow window(home.Path());
    Application& application = window.App();
    RunLoopFor(300ms);
    application.OpenCommandLine(NStr(("\"" + run + "\"").c_str()));
    Sheet* pool = nullptr;
    NDynamicArray<GelPane*> panes;
    ASSERT_TRUE(WaitForPoolPanes(pool, panes, 1));
    GelPane& pane = *panes[0];
    ASSERT_TRUE(RunLoopUntil(
        [&]
        {
            RefreshMSImageManager::Get().InstallFinishedFrames();
            return pane.IsVisible() && pane.GetState() == GelPaneMS::kIdle &&
                   !pane.HasPendingFrame() && pane.GetDisplayImage() != nullptr;
        },
        10s));
    // A selected annotation for the chromatogram; its merge question takes the first row.
    Annotation* annotation = Annotation::CreateAt(*pane.GetGel().GetAnnotationManager(),
                                                  QRect(10, 0, 11, 79), nullptr);
    ASSERT_NE(annotation, nullptr);
    OverlayAnnotationManager* layer = OverlayAnnotationManager::Of(pane);
    ASSERT_NE(layer, nullptr);
    OverlayAnnotation* object = layer->GetContainer()->GetOverlay(annotation->GetIndex());
    ASSERT_NE(object, nullptr);
    pool->SelectAllPanes(true);
    object->ChangeState(NVisualObject::kSetSelected);
    for (const int command : {kChromatogramFromSelection, kMSRunTable, k3DView})
    {
        DialogSteps first({[](QDialog& dialog) { dialog.GetPushText(1)->Click(); }});
        NCommandManager::Instance().UpdateContext();
        EXPECT_TRUE(application.HandleMenuCommand(command)) << command;
        RunLoopFor(200ms);
    }
    ParsingListDialogNew::GetInstance()->Show();

    std::vector<std::pair<std::string, std::vector<Button>>> bars;
    // The windows open and lay their bars out in their own time on a busy machine.
    (void)RunLoopUntil(
        [&]
        {
            bars.clear();
            for (wxWindow* top : wxTopLevelWindows)
                CollectBars(*top, top->GetLabel(), bars);
            return bars.size() >= 8;
        });
    // The main window's four bars and the table, plot, 3D and import windows' bars.
    EXPECT_GE(bars.size(), 8u);
    std::size_t total = 0;
    for (const auto& [title, buttons] : bars)
    {
        total += buttons.size();
        for (std::size_t i = 0; i < buttons.size(); ++i)
            for (std::size_t j = i + 1; j < buttons.size(); ++j)
            {
                if (buttons[i].number != buttons[j].number)
                {
                    EXPECT_NE(buttons[i].pixels, buttons[j].pixels)
                        << buttons[i].number << " and " << buttons[j].number << " on a bar of "
                        << title;
                }
            }
    }
    EXPECT_GE(total, 40u);

    // The bars one row each, at twice their size, into all-toolbars.png.
    constexpr int kCell = 52;
    std::size_t widest = 0;
    for (const auto& bar : bars)
        widest = std::max(widest, bar.second.size());
    wxBitmap sheet(int(widest) * kCell + 8, int(bars.size()) * kCell + 8, 24);
    {
        wxMemoryDC dc(sheet);
        dc.SetBackground(wxBrush(wxColour(236, 236, 236)));
        dc.Clear();
        for (std::size_t row = 0; row < bars.size(); ++row)
            for (std::size_t i = 0; i < bars[row].second.size(); ++i)
            {
                const wxBitmap& picture = bars[row].second[i].picture;
                if (picture.IsOk())
                    dc.DrawBitmap(wxBitmap(picture.ConvertToImage().Scale(
                                      picture.GetWidth() * 2, picture.GetHeight() * 2)),
                                  4 + int(i) * kCell, 4 + int(row) * kCell, true);
            }
    }
    std::filesystem::create_directories(OutputFolder());
    EXPECT_TRUE(sheet.SaveFile((OutputFolder() / "all-toolbars.png").string(), wxBITMAP_TYPE_PNG));

    ParsingListDialogNew::GetInstance()->CloseWindow();
    delete ParsingListDialogNew::FindInstance();
}
