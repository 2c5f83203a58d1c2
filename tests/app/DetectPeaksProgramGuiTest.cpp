#include "GuiLoop.h"
#include "GuiScreens.h"
#include "ImageTools.h"
#include "ShellRun.h"
#include "ShellWindow.h"
#include "TempFolder.h"

#include "app/Application.h"
#include "command/CommandContext.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "detection/DetectPeptideDialog2.h"
#include "display/GelPane.h"
#include "display/GelPaneMS.h"
#include "display/RefreshMSImageManager.h"
#include "display/SelectionBox.h"
#include "importwin/ParsingListDialogNew.h"
#include "msrun/Gel.h"
#include "msrun/SpotsManager.h"
#include "prefs/NUserPreferences.h"
#include "sheets/ImagePool.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/DelayedCallback.h"
#include "ui/QMessage.h"
#include "ui/QPushText.h"

#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace
{
bool DetectPeaksEnabled(Sheet* sheet)
{
    NCmd* command = NCommandManager::Instance().FindCommand(40657);
    if (command == nullptr)
        return false;
    CommandContext context;
    context.Update(sheet);
    return command->IsEnabled(context);
}

std::vector<const BaseSpot*> PeaksOf(Gel& gel)
{
    std::vector<const BaseSpot*> peaks;
    for (const BaseSpot* peak : gel.GetSpotsManager()->GetSpots())
        peaks.push_back(peak);
    return peaks;
}
} // namespace

// A new user imports an MS data file written by a script into the image pool, shows the run in a
// sheet, opens "Detect Peaks" and types in "Erode" and "Dilate": after the change delay the run shows
// temporary peaks, all inside the selection box. OK on a sheet without match set leaves the
// window open with the preview cleared; Cancel closes it and the run is as it was.
TEST(DetectPeaksProgramGuiTest, DetectPeaksPreviewsAnImportedRunInsideItsSelectionBox)
{
    TempFolder home;
    std::string output;
    const std::string mzxml = home / "small.mzXML";
    ASSERT_EQ(RunShell("/usr/bin/python3 " +
                           Quoted(std::string(SPX_TEST_DATA_DIR) +
                                  "/../detection/write_small_mzxml.py") +
                           " " + Quoted(mzxml) + " " + Quoted(home / "truth.tsv"),
                       output),
              0)
        << output;
    FirstButton answers;
    ShellWindow window(home.Path());
    Application& application = window.App();
    application.GetUserPreferences().lcms.endImportMessage = false;
    RunLoopFor(300ms);

    ChoosingFileDialog files({mzxml});
    ASSERT_TRUE(application.HandleMenuCommand(41067));
    ParsingListDialogNew* importWindow = ParsingListDialogNew::FindInstance();
    ASSERT_NE(importWindow, nullptr);
    QMessage start(ParsingListDialogNew::kStartCommand);
    EXPECT_TRUE(importWindow->DoCommand(start));
    ASSERT_TRUE(RunLoopUntil(
        []
        {
            RunDelayedCallbacks();
            return !ParsingListDialogNew::IsImportRunning();
        },
        60s));
    importWindow->Hide();
    RunLoopFor(500ms);
    Sheet* pool = GetImagePoolSheet();
    ASSERT_NE(pool, nullptr);
    NDynamicArray<GelPane*> poolPanes;
    pool->GetAllPanes(poolPanes);
    ASSERT_EQ(poolPanes.GetCount(), 1) << (answers.boxes.empty() ? "" : answers.boxes.back());
    Gel& run = poolPanes[0]->GetGel();
    // The pool counts as no sheet: its menus have no "Detect Peaks". The run goes to a sheet of
    // its own.
    pool->SelectAllPanes(true);
    EXPECT_FALSE(NCommandManager::Instance().FindCommand(40657)->CanRun());
    SheetsManager* sheets = application.GetSheetsManager();
    Sheet* sheet = sheets->CreateSheet(NStr("Run"), Sheet::kRawDataSheet);
    ASSERT_NE(sheet, nullptr);
    GelPane* added = sheet->AddPane(run, NStr("Run"), 0);
    ASSERT_NE(added, nullptr);
    GelPane& pane = *added;
    ASSERT_TRUE(RunLoopUntil([&] { return application.GetApplicationMode() == 2; }, 5s));
    // The pane shows its image.
    const auto settled = [&]
    {
        RefreshMSImageManager::Get().InstallFinishedFrames();
        return pane.IsVisible() && pane.GetState() == GelPaneMS::kIdle &&
               !pane.HasPendingFrame() && pane.GetDisplayImage() != nullptr;
    };
    ASSERT_TRUE(RunLoopUntil(settled, 10s)) << "the pane got its frame";
    ASSERT_FALSE(run.GetImageRect().IsEmpty());
    const std::size_t ownCount = PeaksOf(run).size();
    const bool modified = run.ArePeaksModified();

    EXPECT_FALSE(DetectPeaksEnabled(sheet)) << "no pane is selected";
    sheet->SelectAllPanes(true);
    EXPECT_TRUE(DetectPeaksEnabled(sheet));
    // The user draws a selection box over what the pane shows, less an eighth on each side.
    const QRect shown = pane.ViewToModelRect(pane.GetLocalBounds());
    const int w = shown.right - shown.left;
    pane.SetSelectionBox(
        QRect(shown.left + w / 8, shown.top + 1, shown.right - w / 8, shown.bottom - 1),
        QPoint(-32000, -32000));
    ASSERT_TRUE(pane.HasSelectionBox());
    const QRect box = pane.GetSelectionBox().GetRect();

    ASSERT_TRUE(application.HandleMenuCommand(40657));
    BaseDetectDialog* dialog = FindOpenDetectPeaksWindow();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog, DetectPeptideDialog2::GetMadeInstance());
    EXPECT_EQ(dialog->GetSheet(), sheet);
    EXPECT_FALSE(DetectPeaksEnabled(sheet)) << "one window at a time";
    EXPECT_TRUE(RunLoopUntil([&] { return application.GetApplicationMode() == 8; }, 5s))
        << "the detection sheet mode";
    EXPECT_EQ(pane.GetSelectionBox().GetRect(), box) << "a pane with a box gets no default one";

    // The profile traces of this run are a few columns wide: no dilation or erosion.
    for (const int identifier : {1302, 1301})
    {
        auto* edit = dynamic_cast<wxTextCtrl*>(PeerOf(*dialog).FindNativeControl(identifier));
        ASSERT_NE(edit, nullptr);
        edit->SetValue("0");
    }
    const auto previewed = [&]
    {
        RunDelayedCallbacks();
        if (DetectPeptideDialog2::GetMadeInstance()->GetDetectionValues().dilateValue != 0)
            return false;
        const std::vector<const BaseSpot*> peaks = PeaksOf(run);
        return run.AreTemporarySpotsInstalled() && !peaks.empty() &&
               std::all_of(peaks.begin(), peaks.end(),
                           [](const BaseSpot* peak) { return peak->GetId() > INT_MAX - 1000000; });
    };
    ASSERT_TRUE(RunLoopUntil(previewed, 20s))
        << "no preview after typing: dilate "
        << DetectPeptideDialog2::GetMadeInstance()->GetDetectionValues().dilateValue
        << ", records " << dialog->GetPreviewSet().size() << ", installed "
        << run.AreTemporarySpotsInstalled() << ", peaks " << PeaksOf(run).size() << ", box "
        << box.left << "," << box.top << "," << box.right << "," << box.bottom;
    std::vector<int> ids;
    for (const BaseSpot* peak : PeaksOf(run))
    {
        ids.push_back(peak->GetId());
        EXPECT_TRUE(box.Contains(peak->GetPosition()))
            << peak->GetX() << "," << peak->GetY() << " outside the selection box";
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_LE(ids.back(), INT_MAX - 1);
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "identifiers repeat";
    EXPECT_EQ(run.ArePeaksModified(), modified);
    const std::filesystem::path shot = OutputFolder() / "detect-peaks-preview.png";
    std::filesystem::remove(shot);
    EXPECT_EQ(std::system(("import -window root " + shot.string()).c_str()), 0);

    auto* ok = dynamic_cast<QPushText*>(dialog->FindControl(BaseDetectDialog::kOkButton));
    ASSERT_NE(ok, nullptr);
    ok->Press();
    EXPECT_EQ(FindOpenDetectPeaksWindow(), dialog)
        << "OK on a sheet without match set leaves the window open";
    EXPECT_FALSE(run.AreTemporarySpotsInstalled());
    EXPECT_EQ(PeaksOf(run).size(), ownCount);

    auto* cancel = dynamic_cast<QPushText*>(dialog->FindControl(BaseDetectDialog::kCancelButton));
    ASSERT_NE(cancel, nullptr);
    cancel->Press();
    EXPECT_EQ(FindOpenDetectPeaksWindow(), nullptr);
    EXPECT_FALSE(run.AreTemporarySpotsInstalled());
    EXPECT_EQ(PeaksOf(run).size(), ownCount);
    EXPECT_EQ(run.ArePeaksModified(), modified);
    EXPECT_TRUE(DetectPeaksEnabled(sheet));
    EXPECT_TRUE(RunLoopUntil([&] { return application.GetApplicationMode() == 2; }, 5s));
    ASSERT_TRUE(window.shell->Close());
}
