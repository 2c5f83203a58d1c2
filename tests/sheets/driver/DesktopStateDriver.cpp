// Keeps the image area of a workspace and brings it back, without a window: the second process
// of the desktop-state round trip. Usage: DesktopStateDriver write|read|read-double <home>.
// "write" makes the workspace <home>/Spexia/Projects/Experiment3.mws (the program's default one
// for that home) with the MS-Runs "single", "g1" and "g2" in the image pool and a raw-data sheet
// "Raw" of stacks "A" (single, g1) and "B" (g2) laid out (2, 1), shows every pane at a zoom and
// origin of its own and saves everything as "Save All" does without the workspace window; the
// main window it keeps stands at (120, 90), 900 x 640.
// "read" opens that workspace and restores its sheets into an image area of the same size,
// "read-double" into one twice as wide and high. Each writes the sheets it has on its output.
#include "GelWorld.h"
#include "NoticeRecorder.h"
#include "PaneWorld.h"
#include "PoolFixtures.h"
#include "base/NFolder.h"
#include "base/NStr.h"
#include "display/GelMoveZoomParam.h"
#include "display/GelPane.h"
#include "project/NWorkspace.h"
#include "sheets/DesktopState.h"
#include "sheets/GelStackPane.h"
#include "sheets/ImagePool.h"
#include "sheets/LoadPaneManager.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QCommander.h"
#include "ui/QDelayedCallbackManager.h"

// The view fakes' root pane is not needed here and shares its name with the pane tests' pane.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
constexpr int kWidth = 800;
constexpr int kHeight = 600;

std::string Name(const GelPane& pane)
{
    NString base;
    pane.GetGel().GetId().GetPath().GetBaseNameAndExtension(base);
    return base.GetText();
}

/// One line per sheet in tab order: "<current *>Name(kind) grid c x r", then per stack
/// " [title c x r: file@zoomX,zoomY(originX,originY)/cellWidth ...]".
std::string Describe(SheetsManager& manager)
{
    NDynamicArray<Sheet*> sheets;
    manager.GetSheets(sheets);
    std::string out;
    for (Sheet* sheet : sheets)
    {
        const QPoint grid = sheet->GetGridSize();
        out += std::string(sheet == manager.GetCurrentSheet() ? "*" : "") +
               sheet->GetTitle().GetText() + "(" + std::to_string(sheet->GetKind()) + ") " +
               std::to_string(grid.x) + "x" + std::to_string(grid.y);
        NDynamicArray<GelStackPane*> stacks;
        sheet->GetStacks(stacks);
        for (GelStackPane* stack : stacks)
        {
            const QPoint layout = stack->GetLayout();
            out += std::string(" [") + stack->GetTitle().GetText() + " " +
                   std::to_string(layout.x) + "x" + std::to_string(layout.y) + ":";
            NDynamicArray<GelPane*> panes;
            stack->GetPanes(panes);
            for (GelPane* pane : panes)
            {
                char view[160];
                std::snprintf(view, sizeof view, " %s@%.4g,%.4g(%d,%d)/%d", Name(*pane).c_str(),
                              double(pane->GetPaneZoom().x), double(pane->GetPaneZoom().y),
                              pane->GetOffset().x, pane->GetOffset().y,
                              pane->GetParentView()->GetLocalBounds().GetSize().x);
                out += view;
            }
            out += "]";
        }
        out += "\n";
    }
    return out;
}

/// Shows the pane at zoom with origin in its present parent.
bool ShowAt(GelPane& pane, float zoom, const QPoint& origin)
{
    const std::unique_ptr<NParameterList> display = GelMoveZoomParam().NewList();
    const QPoint size = pane.GetParentView()->GetLocalBounds().GetSize();
    display->GetAt(0)->SetInt(origin.x);
    display->GetAt(1)->SetInt(origin.y);
    display->GetAt(2)->SetFloat(zoom);
    display->GetAt(3)->SetFloat(zoom);
    display->GetAt(4)->SetInt(size.x);
    display->GetAt(5)->SetInt(size.y);
    return ApplyGelMoveZoomParam(*display, pane);
}

/// The main window as the state keeps it: a fixed place.
class FixedWindow : public DesktopWindow
{
public:
    FixedWindow() : m_previous(Install(this)) {}
    FixedWindow(const FixedWindow&) = delete;
    FixedWindow& operator=(const FixedWindow&) = delete;
    ~FixedWindow() override { (void)Install(m_previous); }

    Placement GetPlacement() override { return Placement{QPoint(120, 90), QPoint(900, 640), false, false}; }
    void Maximize() override {}
    void Place(const QPoint&, const QPoint&) override {}

private:
    DesktopWindow* m_previous;
};

NFilePath File(const std::string& folder, const char* name)
{
    return msimage_test::PathOf(folder + "/" + name + ".ims");
}

bool Write(SheetsManager& manager, NWorkspace& workspace, const std::string& imported)
{
    pool_test::PoolRuns runs(imported);
    Sheet* raw = manager.CreateSheet(NStr("Raw"), Sheet::kRawDataSheet);
    if (raw == nullptr)
        return false;
    LoadPaneManager loader;
    loader.AddFile(File(imported, "single"), NStr("A"), NStr(""));
    loader.AddFile(File(imported, "g1"), NStr("A"), NStr(""));
    loader.AddFile(File(imported, "g2"), NStr("B"), NStr(""));
    if (!loader.LoadAll(*raw, false, true))
        return false;
    raw->SetGridSize(2, 1);
    for (const char* name : {"single", "g1", "g2"})
        if (!OpenInImagePool(File(imported, name)))
            return false;
    RunDelayedCallbacks();
    // Every pane of both sheets at a view of its own.
    NDynamicArray<Sheet*> sheets;
    manager.GetSheets(sheets);
    int step = 0;
    for (Sheet* sheet : sheets)
    {
        (void)manager.SetCurrentSheet(sheet);
        RunDelayedCallbacks();
        NDynamicArray<GelPane*> panes;
        sheet->GetAllPanes(panes);
        for (GelPane* pane : panes)
        {
            ++step;
            if (!ShowAt(*pane, 1.5f + 0.5f * float(step), QPoint(step, 2 * step)))
                return false;
        }
    }
    (void)manager.SetCurrentSheet(raw);
    RunDelayedCallbacks();
    NWorkspaceWriter writer(workspace);
    writer.WriteDesktop(workspace.GetDesktop());
    return writer.WriteWorkspace();
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string mode = argv[1];
    const std::string home = argv[2];
    const std::string imported = home + "/config/Spexia/Imported Files";
    std::filesystem::create_directories(home + "/Spexia/Projects");
    std::filesystem::create_directories(imported);
    std::filesystem::permissions(home + "/config/Spexia/Imported Files",
                                 std::filesystem::perms::owner_all);
    WorkspaceLocations locations;
    locations.projectsFolder = NFolder(msimage_test::PathOf(home + "/Spexia"), NStr("Projects"));
    locations.defaultWorkspace = msimage_test::PathOf(home + "/Spexia/Projects/Experiment3.mws");
    locations.importedFiles =
        NFolder(msimage_test::PathOf(home + "/config/Spexia"), NStr("Imported Files"));

    TestCommandHost commands;
    NoticeRecorder notices;
    IdlePump pump;
    ProjectsManager projects;
    NWorkspace workspace(projects, locations);
    SheetsDesktop desktop;
    workspace.SetDesktop(&desktop);
    FakeRootPanePeerFactory peers;
    FixedWindow window;
    GelPane::InstallFactory();
    int result = 0;
    {
        auto manager = std::make_unique<SheetsManager>();
        const int scale = mode == "read-double" ? 2 : 1;
        manager->SetSize(QPoint(kWidth * scale, kHeight * scale));
        manager->ChangeState(NVisualObject::kVisibleNotSelected);
        RunDelayedCallbacks();
        if (mode == "write")
        {
            workspace.OpenAtStartup();
            InstallWorkspace(&workspace);
            if (!Write(*manager, workspace, imported))
                result = 3;
        }
        else if (mode == "read" || mode == "read-double")
        {
            if (!workspace.Open(locations.defaultWorkspace))
                result = 4;
            InstallWorkspace(&workspace);
            if (result == 0 && !workspace.ReadDesktopAndView())
                result = 5;
            RunDelayedCallbacks();
        }
        else
            result = 2;
        pump.Pump();
        std::fputs(Describe(*manager).c_str(), stdout);
        if (!notices.Describe().empty())
            std::fprintf(stderr, "%s\n", notices.Describe().c_str());
        manager.reset();
        RunDelayedCallbacks();
        QDelayedCallbackManager::Get().DeleteAll();
    }
    SetCommandTarget(nullptr);
    InstallWorkspace(nullptr);
    return result;
}
