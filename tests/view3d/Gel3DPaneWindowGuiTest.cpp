#include "view3d/Gel3DPane.h"

#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "GuiScreens.h"
#include "ShellRun.h"
#include "TempFolder.h"
#include "TestOutput.h"
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "display/GelPane.h"
#include "display/SelectionBox.h"
#include "msrun/FileIDManager.h"
#include "msrun/Gel.h"
#include "msrun/GlobalID.h"
#include "msrun/MSDataAccess.h"
#include "native/XGLRootPane.h"
#include "resources/ResourceRegistry.h"
#include "sheets/Sheet.h"
#include "sheets/SheetPaneHost.h"
#include "ui/QDialog.h"
#include "ui/QFont.h"
#include "ui/QMessage.h"
#include "ui/QResource.h"
#include "view3d/Gel3DPaneReport.h"
#include "view3d/Gel3DPane_Gel.h"
#include "view3d/RenderImage3D.h"

#include <gtest/gtest.h>
#include <wx/window.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

using namespace std::chrono_literals;

namespace
{
using enum ControlClass;

// The template is registered under this number and the window's constructor looks it up by the
// same one, so the two must agree.
constexpr int kWindowId = 7983;

// clang-format off
/// The report window's stand-in: the pane's placeholder over the whole window.
const DialogTemplate kPaneWindow{
    kWindowId, "3D View", 8, "MS Sans Serif", 400, 300,
    DialogFlag::kSizable | DialogFlag::kSysMenu,
    {
        {Static, 0, 0, Gel3DPane::kPlaceholderId, ":L:T:R:B", 0, 0, 400, 300},
    }};
// clang-format on

const bool s_registered = []
{
    // Runs during static initialisation, after the template defined above it, so that the dialog
    // is registered before a test builds the window. Only the address is passed, of an object that
    // lives as long as the program.
    ResourceRegistry::AddDialog(&kPaneWindow);
    return true;
}();

const std::string kSample =
    std::string(SPX_SAMPLES_DIR) + "/usr/lib/R/site-library/readMzXmlData/Examples/A1-0_A1.mzXML";

/// Stands in for the report: its window hosts the pane and dispatches the pane's commands
/// that the keys of this test send.
class KeyWindow : public QDialog, public Gel3DPaneReport
{
public:
    KeyWindow() : QDialog(QWindowResource(kWindowId), nullptr, QApplication::Get(), false, nullptr)
    {
    }

    Sheet* GetReportSheet() const override { return sheet; }
    int GetSynchronizationMode() const override { return kRegion; }
    bool HasHiddenViews() const override { return false; }
    bool IsSynchronizationSuspended() const override { return false; }
    QFont GetReportFont() const override { return QFont(); }
    bool HandlePaneCommand(QMessage& message) override
    {
        // Counted before the switch, so a command that is not handled counts too; the test waits
        // on this number to know that a key has arrived.
        ++commands;
        switch (message.number)
        {
        case 39216:
            pane->SetTool(Gel3DPane::kRotation);
            break;
        case 39217:
            pane->SetTool(Gel3DPane::kZoomContrast);
            break;
        case 39231:
            pane->Rotate(0, 1);
            break;
        case 39233:
            pane->Rotate(-1, 0);
            break;
        case 39236:
            pane->Zoom(1);
            break;
        default:
            // Reports the command as not handled and leaves without asking for a redraw.
            return false;
        }
        // The setters run first, then one redraw is requested for the new state.
        pane->Invalidate();
        return true;
    }
    void StopAnimations() override {}

    // Set by the test after construction and not owned here; the pane must be set before the first
    // key arrives.
    Sheet* sheet = nullptr;
    Gel3DPane* pane = nullptr;
    int commands = 0;
};

/// The sample's one spectrum as five scans a second apart, so that the run is a surface.
std::string FiveScans(const TempFolder& folder)
{
    std::ifstream in(kSample, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t begin = text.find("<scan ");
    // The 7 is the length of the closing tag, so the copied piece includes it.
    const std::size_t end = text.find("</scan>") + 7;
    const std::string scan = text.substr(begin, end - begin);
    std::string scans;
    for (int i = 1; i <= 5; ++i)
    {
        std::string copy = scan;
        // Each copy gets its own number and start time. The lengths 7 and 13 match the searched
        // texts exactly; if one of them is not in the sample, replace throws on the position that
        // was not found.
        copy.replace(copy.find("num=\"1\""), 7, "num=\"" + std::to_string(i) + "\"");
        copy.replace(copy.find("PT0.00000000S"), 13, "PT" + std::to_string(i) + ".00000000S");
        scans += copy + "\n";
    }
    std::string out = text.substr(0, begin) + scans + text.substr(end);
    // The header has to state the number of scans that now follow it.
    out.replace(out.find("scanCount=\"1\""), 13, "scanCount=\"5\"");
    const std::string path = folder / "five.mzXML";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned.
    std::ofstream(path, std::ios::binary) << out;
    return path;
}

Ptr<Gel> OpenRun(const std::string& path)
{
    NFilePath file;
    file.Set(NFilePath::Empty(), NStr(path.c_str()));
    GlobalID identifier;
    // A fresh identifier is registered together with the file, AddEntry fills in the id, and the
    // gel is then opened through that id rather than through the path.
    identifier.Generate();
    GelID id;
    GetFileIDManager().AddEntry(identifier, file, 1, id);
    Ptr<Gel> gel(new Gel(id));
    EXPECT_TRUE(gel->EnsureImage());
    return gel;
}

/// The column of the largest value of the run's first row.
int StrongestColumn(Gel& gel, int width)
{
    // Region and target size are both width x 1, so nothing is reduced and an index in the row is
    // also a column of the image. Of equal values the leftmost wins.
    NImage<std::int32_t> row;
    EXPECT_TRUE(
        gel.GetDataAccess()->ReadRegion(0, 0, width - 1, 0, QPoint(width, 1), row, nullptr));
    int best = 0;
    for (int x = 1; x < row.GetWidth(); ++x)
        if (row.At(x, 0) > row.At(best, 0))
            best = x;
    return best;
}
} // namespace

TEST(Pane3DWindow, KeysOnTheCanvasSelectTheToolZoomAndTurnTheImportedRun)
{
    // Selects Mesa's software renderer, which has to be set before a GL context is created.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    ASSERT_TRUE(std::filesystem::exists(kSample)) << "scripts/setup.sh fetches the samples";
    TempFolder folder;
    const std::string run = folder / "five.ims";
    std::string output;
    ASSERT_EQ(RunShell("'" SPX_IMPORT_TOOL "' '" + FiveScans(folder) + "' '" + run + "'", output),
              0)
        << output;

    ShownApplication app;
    GelPane::InstallFactory();
    SheetPaneHost::Ensure();
    Ptr<Gel> gel = OpenRun(run);
    const QRect image = gel->GetImageRect();
    // One row per scan; a single row could not be shown as a surface.
    ASSERT_EQ(image.bottom - image.top + 1, 5);
    std::unique_ptr<Sheet> sheet(NewSheetOfKind(nullptr, NStr("Runs"), 0));
    GelPane* gelPane = sheet->AddPane(*gel, NStr("A"), 0);
    ASSERT_NE(gelPane, nullptr);
    const int peak = StrongestColumn(*gel, image.right + 1);
    // Up to 150 columns on either side of the peak and all five rows, cut at the edges of the
    // image: a peak at column 40 gives 0 to 190.
    const QRect box(std::max(0, peak - 150), 0, std::min(image.right, peak + 150), 4);
    gelPane->SetSelectionBox(box, QPoint(box.left, box.top));
    ASSERT_TRUE(gelPane->HasSelectionBox());

    KeyWindow window;
    window.sheet = sheet.get();
    auto* pane = new Gel3DPane(window, window);
    window.pane = pane;
    pane->LoadRuns({Gel3DPaneReport::Data{gelPane, gelPane->GetSelectionBox().GetRect()}});
    ASSERT_EQ(pane->GetRunCount(), 1);
    pane->SetShowAxes(false);
    pane->ShowDefaultView();
    // Starts with a different tool from the one F6 selects, so that the later check proves the key
    // worked.
    pane->SetTool(Gel3DPane::kZoomContrast);
    window.Show();
    auto* peer = static_cast<XGLRootPane*>(pane->GetPeer());
    wxWindow* canvas = peer->GetWindow();
    ASSERT_TRUE(RunLoopUntil([&] { return canvas->IsShownOnScreen(); }, 3s));
    // The simulator types into whichever window has the focus, so the test waits for the canvas to
    // have it.
    canvas->SetFocus();
    ASSERT_TRUE(RunLoopUntil([&] { return canvas->HasFocus(); }, 3s));

    std::vector<int> keys = {WXK_F6};
    keys.insert(keys.end(), 10, WXK_HOME);
    keys.push_back(WXK_LEFT);
    keys.push_back(WXK_UP);
    for (const int key : keys)
    {
        // Taken before the key is sent; waiting for the count to rise handles the keys one at a
        // time and names the key that got lost.
        const int before = window.commands;
        (void)wxUIActionSimulator().Char(key);
        ASSERT_TRUE(RunLoopUntil([&] { return window.commands > before; }, 2s)) << key;
    }
    EXPECT_EQ(pane->GetTool(), Gel3DPane::kRotation);
    // Ten Home presses zoom in by 1.005 each, to about 1.051. Left adds 1 to the default azimuth
    // of 25, and Up takes 1 from the elevation of 45.
    EXPECT_NEAR(pane->GetZoom(), std::pow(1.005, 10), 1e-5);
    int azimuth = 0, elevation = 0;
    pane->GetViewAngles(azimuth, elevation);
    EXPECT_EQ(azimuth, 26);
    EXPECT_EQ(elevation, 44);

    // A frame at the final state, then the screen.
    ASSERT_TRUE(RunLoopUntil([&] { return pane->IsCurrentScene(); }, 3s));
    // Gives the screen time to show the finished frame before it is captured.
    RunLoopFor(300ms);
    const std::filesystem::path shot = OutputFolder() / "3d-pane-keys.png";
    // A picture from an earlier run is removed, so the check for the file proves that this run
    // made it.
    std::filesystem::remove(shot);
    ASSERT_EQ(std::system(("import -window root " + shot.string()).c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(shot));

    // The pane goes first, while the window it was built on and the gel pane behind its run still
    // exist.
    delete pane;
    sheet.reset();
}
