/*
 * Runs command 41051 against a real shell window with two panes and checks both halves of its
 * effect: the spot shape of each pane, then the dialog that asks for a visibility. Two small runs
 * are written to a temporary folder, opened and placed on one sheet, and the event loop turns
 * until the command can run. A step queued beforehand reads the dialog and answers it while the
 * command is running; its findings go into locals that are checked afterwards. The visibility
 * factor is static state, so the test sets it before the command and again at the end.
 */
#include "DialogSteps.h"
#include "GuiLoop.h"
#include "ShellWindow.h"
#include "TempFolder.h"

#include "base/NFilePath.h"
#include "base/NStr.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "display/GelPane.h"
#include "display/SpotOverlayManager.h"
#include "msrun/Gel.h"
#include "msrun/MSImageFile.h"
#include "prefs/NUserPreferences.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "sheets/SpotsVisibilityDialog.h"
#include "ui/QPushText.h"
#include "ui/QTrackBar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

// "Show Peak Shape Adaptive" from the program's command table: the shape of every pane, then the
// "Spots Visibility" dialog as the command opens it.
namespace
{
/// A flat run of 40 x 20 at path, opened with its image read.
Ptr<Gel> WriteRun(const std::string& path)
{
    NFilePath file;
    file.Set(NFilePath::Empty(), NStr(path.c_str()));
    // The writer is closed before the gel is created, so the gel opens a finished file. Every one
    // of the 20 rows holds 40 values of 100.
    MSImageFile::Writer writer;
    EXPECT_TRUE(writer.Open(file, QPoint(40, 20), 100.0, 0.5, 0.0, 1.0));
    const std::vector<std::int32_t> row(40, 100);
    for (int y = 0; y < 20; ++y)
        (void)writer.AddRow(row);
    EXPECT_TRUE(writer.Close());
    Ptr<Gel> gel;
    CreateGelForNewFile(file, gel);
    EXPECT_TRUE(gel->EnsureImage());
    return gel;
}
} // namespace

TEST(PeakShapeAdaptiveGuiTest, SetsTheAdaptiveShapeThenAsksForTheVisibility)
{
    // Declared before the window, so it is destroyed after it; both run files live in this folder.
    TempFolder home;
    FirstButton answers;
    ShellWindow window(home.Path());
    SheetsManager* sheets = window.App().GetSheetsManager();
    ASSERT_NE(sheets, nullptr);
    Ptr<Gel> alpha = WriteRun(home / "alpha.ims");
    Ptr<Gel> beta = WriteRun(home / "beta.ims");
    Sheet* sheet = sheets->CreateSheet(NStr("Runs"), SheetsManager::kRawDataSheet);
    ASSERT_NE(sheet, nullptr);
    GelPane* first = sheet->AddPane(*alpha, NStr("A"), 0);
    GelPane* second = sheet->AddPane(*beta, NStr("B"), 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    NCommandManager& commands = NCommandManager::Instance();
    NCmd* adaptive = commands.FindCommand(41051);
    ASSERT_NE(adaptive, nullptr);
    // The command context is refreshed on each pass, before CanRun is asked. The pane must also
    // have a width, so the command does not run before layout; after 10 seconds the test gives up.
    ASSERT_TRUE(RunLoopUntil(
        [&] {
            commands.UpdateContext();
            return sheets->GetCurrentSheet() == sheet && first->GetSize().x > 0 &&
                   adaptive->CanRun();
        },
        std::chrono::seconds(10)));
    EXPECT_FALSE(adaptive->IsChecked());
    // Gives the track bar a known start: 0.5 on its 0 to 100 range is position 50.
    SpotOverlayManager::SetVisibilityFactor(0.5);

    std::string title;
    std::string message;
    bool captionsShown = true;
    // The -1 values lie outside the expected results, so a step that never ran cannot pass the
    // checks below.
    int minimum = -1;
    int maximum = -1;
    int start = -1;
    int modeWhileAsking = -1;
    // The step captures the locals by reference and must be in place before RunCommand, which
    // opens the dialog.
    DialogSteps steps({
        [&](QDialog& dialog)
        {
            NString text;
            dialog.GetTitle(text);
            title = text.GetText();
            dialog.GetMessageText(text);
            message = text.GetText();
            for (const int id : {SpotsVisibilityDialog::kLowCaptionId,
                                 SpotsVisibilityDialog::kHighCaptionId,
                                 SpotsVisibilityDialog::kNoteId})
                captionsShown = captionsShown && dialog.FindControl(id)->IsVisible();
            QTrackBar* bar = dialog.GetTrackBar(SpotsVisibilityDialog::kTrackBarId);
            minimum = bar->GetMinimum();
            maximum = bar->GetMaximum();
            start = bar->GetPosition();
            // Read while the dialog is still open, and from the second pane, to show that the
            // shape precedes the answer and reaches beyond the first pane.
            modeWhileAsking = second->GetSpotOverlays().GetShapeMode();
            // Differs from the start of 50, so the final factor of 30 / 100 = 0.30 can only come
            // from this move.
            bar->SetPosition(30);
            dialog.GetPushText(1)->Click();
        },
    });
    ASSERT_TRUE(commands.RunCommand(41051));
    EXPECT_EQ(steps.GetDone(), 1u);
    EXPECT_FALSE(steps.HadToCancel());
    EXPECT_EQ(title, "Spots Visibility");
    EXPECT_EQ(message, "Set the visibility");
    EXPECT_FALSE(captionsShown) << "1200, 1201 and 1500 are hidden";
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 100);
    EXPECT_EQ(start, 50);
    // The shape is set before the dialog opens; "Close" applies the bar's last position.
    EXPECT_EQ(modeWhileAsking, SpotOverlayManager::kModeAdaptive);
    EXPECT_DOUBLE_EQ(SpotOverlayManager::GetVisibilityFactor(), 0.30);
    for (GelPane* pane : {first, second})
        EXPECT_EQ(pane->GetSpotOverlays().GetShapeMode(), SpotOverlayManager::kModeAdaptive);
    EXPECT_EQ(window.App().GetUserPreferences().defaultPeakShape,
              SpotOverlayManager::kModeAdaptive);
    EXPECT_TRUE(adaptive->IsChecked());
    EXPECT_FALSE(commands.FindCommand(40188)->IsChecked()) << "outlined is off";
    SpotOverlayManager::SetVisibilityFactor(0.5);
}
