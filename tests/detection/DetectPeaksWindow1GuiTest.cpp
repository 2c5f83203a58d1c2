/*
 * Drives the first detector's dialog as a user would and checks what it shows, stores and runs. A
 * World supplies the sheet, its panes and the preferences; the current detector is set to 0 before
 * OpenDetectPeaksWindow, because that setting decides which dialog is made. Values then travel
 * from the edits and the slider into the dialog's value sets, and on OK into the preferences and
 * the MS-Runs. The setting lives outside World, so both tests put the former detector back at
 * their end.
 */
#include "detection/DetectPeptideDialog.h"

#include "DetectPeaksWindowWorld.h"

#include "detection/DetectPeptideDialog2.h"
#include "prefs/UserParameterInformation.h"
#include "DetectionRuns.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "GuiScreens.h"
#include "TempFolder.h"
#include "TestOutput.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "display/GelPane.h"
#include "display/RefreshMSImageManager.h"
#include "display/SelectionBox.h"
#include "display/SpotOverlayManager.h"
#include "msrun/SpotsManager.h"
#include "prefs/ApplicationPreferences.h"
#include "prefs/NUserPreferences.h"
#include "project/DetectPeaksWindow.h"
#include "resources/DialogTemplate.h"
#include "resources/ResourceRegistry.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsCommandHost.h"
#include "sheets/SheetsManager.h"
#include "ui/CommandWithDynamicPopup.h"
#include "ui/QApplication.h"
#include "ui/QMessage.h"
#include "ui/QPushText.h"
#include "ui/QResource.h"
#include "ui/QTextControl.h"
#include "ui/QToolBar.h"
#include "ui/QTrackBar.h"
#include "ui/QWindow.h"
#include "view/DisplayPalettes.h"

#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace detection_test;

using namespace detect_window_test;

// The first detector's preference opens the first window on its template, written out as a
// table; "Default" takes the sheet's mass step; the slider shows the contrast within 1 to 100
// while the stored plain 10000 stays until the controls are read.
TEST(DetectPeaksWindow1GuiTest, TheFirstWindowOnItsTemplate)
{
    World world;
    Sheet* sheet = world.MakeSheet(Sheet::kRawDataSheet);
    ASSERT_NE(sheet, nullptr);
    const DialogTemplate* resource = ResourceRegistry::Dialog(DetectPeptideDialog::kResourceId);
    ASSERT_NE(resource, nullptr);
    WriteDialogTable(*resource, "dialog-10173.tsv");
    // These are the identifiers the dialog code and the checks below address; 1, 2 and 3 are in
    // the template too, next to the edits, slider and labels.
    for (const int identifier : {1300, 1301, 1400, 1304, 1600, 1601, 1602, 1, 2, 3})
        EXPECT_TRUE(std::any_of(resource->controls.begin(), resource->controls.end(),
                                [&](const ControlTemplate& c) { return c.id == identifier; }))
            << identifier;

    const int previousDetector = GetCurrentDetector();
    SetCurrentDetector(0);
    OpenDetectPeaksWindow(sheet);
    DetectPeptideDialog* made = DetectPeptideDialog::GetMadeInstance();
    ASSERT_NE(made, nullptr);
    DetectPeptideDialog& dialog = *made;
    EXPECT_EQ(FindOpenDetectPeaksWindow(), &dialog);
    // Holds across tests because World's destructor calls DeleteWindows, so a second-detector
    // window made earlier is gone by now.
    EXPECT_EQ(DetectPeptideDialog2::GetMadeInstance(), nullptr);
    NString title;
    dialog.GetTitle(title);
    EXPECT_EQ(Text(title), "Detect Peaks");
    EXPECT_EQ(TextOf(dialog, 1600), "Auto Preview");
    // "Last": the preferences' plain set.
    EXPECT_EQ(TextOf(dialog, 1300), "10");
    EXPECT_EQ(TextOf(dialog, 1301), "3");
    // Checked before any command or control reading, since both replace the stored contrast: the
    // set holds 10000 while the slider stands at its upper end, 100.
    EXPECT_EQ(dialog.GetDetectionValues().contrast, 10000);
    ASSERT_NE(dialog.GetTrackBar(1400), nullptr);
    EXPECT_EQ(dialog.GetTrackBar(1400)->GetPosition(), 100);

    QMessage defaults(BaseDetectDialog::kDefaultCommand);
    EXPECT_TRUE(dialog.DoCommand(defaults));
    EXPECT_EQ(TextOf(dialog, 1300), "0.15");
    EXPECT_EQ(TextOf(dialog, 1301), "1");
    EXPECT_EQ(dialog.GetTrackBar(1400)->GetPosition(), 50);
    EXPECT_EQ(TextOf(dialog, 1304), "2");
    // A reference to the dialog's own set, so it is enough to take it once the command has filled
    // it.
    const MSDetectionValues& values = dialog.GetDetectionValues();
    EXPECT_FLOAT_EQ(values.massInDa, 0.15f);
    EXPECT_EQ(values.timeMin, 1);
    EXPECT_EQ(values.contrast, 50);

    // With the preview off the edits below start no detection, and the test itself decides when
    // the controls are read.
    BaseDetectDialog::SetAutoPreview(false);
    World::Type(dialog, 1300, "0.05");
    World::Type(dialog, 1304, "4");
    dialog.GetTrackBar(1400)->SetPosition(80);
    // Moves the typed and slid values into the sets: "0.05" becomes massInDa, slider position 80
    // becomes contrast, and "4" in edit 1304 becomes the deisotope scanTolerance.
    dialog.ReadControls(false);
    EXPECT_FLOAT_EQ(dialog.GetDetectionValues().massInDa, 0.05f);
    EXPECT_EQ(dialog.GetDetectionValues().contrast, 80);
    const DeisotopeValues& deisotope = dialog.GetDeisotopeValues();
    // The charges 1 to 5 and the minimum of 3 isotopes were not typed here; reading the controls
    // must leave them at these values.
    EXPECT_EQ(deisotope.minCharge, 1);
    EXPECT_EQ(deisotope.maxCharge, 5);
    EXPECT_EQ(deisotope.scanTolerance, 4);
    EXPECT_EQ(deisotope.nbIsotopeMin, 3);

    World::Press(dialog, BaseDetectDialog::kCancelButton);
    EXPECT_EQ(FindOpenDetectPeaksWindow(), nullptr);
    SetCurrentDetector(previousDetector);
}

// OK on a match-set sheet runs the first detector on every pane and stores its set; undo takes
// the run back.
TEST(DetectPeaksWindow1GuiTest, OkRunsTheFirstDetector)
{
    World world;
    Sheet* sheet = world.MakeSheet(Sheet::kMatchSetSheet);
    ASSERT_NE(sheet, nullptr);
    const int previousDetector = GetCurrentDetector();
    SetCurrentDetector(0);
    OpenDetectPeaksWindow(sheet);
    ASSERT_NE(DetectPeptideDialog::GetMadeInstance(), nullptr);
    DetectPeptideDialog& dialog = *DetectPeptideDialog::GetMadeInstance();
    ASSERT_TRUE(dialog.IsOpen());
    // The flag is static and outlives this dialog; the next World sets it to true again.
    BaseDetectDialog::SetAutoPreview(false);
    QMessage defaults(BaseDetectDialog::kDefaultCommand);
    EXPECT_TRUE(dialog.DoCommand(defaults));
    // 0.05 differs from the default 0.15, so finding it later in the preferences and in the
    // MS-Runs proves that the typed text was used.
    World::Type(dialog, 1300, "0.05");

    // A new batch keeps the run started by OK apart from the detection World made, so undoing one
    // batch stops at World's peaks.
    NUndoList::OpenBatch();
    World::Press(dialog, BaseDetectDialog::kOkButton);
    EXPECT_FALSE(dialog.IsOpen());
    // The streamed message is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(world.presenter.boxes.empty()) << world.presenter.boxes.front().content;
    EXPECT_TRUE(world.preferences.detection.IsDefined());
    EXPECT_FLOAT_EQ(world.preferences.detection.values.massInDa, 0.05f);
    for (std::size_t i = 0; i < world.gels.size(); ++i)
    {
        Gel& gel = *world.gels[i];
        SCOPED_TRACE(Text(gel.GetName()));
        const std::vector<int> ids = Ids(gel);
        EXPECT_FALSE(ids.empty());
        // Ids are sorted, so a difference means other peaks, not another order of the same ones.
        EXPECT_NE(ids, world.own[i]);
        // The type of the stored set tells which detector ran: this one is MSDetectionParameters,
        // while the second detector's runs leave MSDetectionParameters2.
        const auto* set = dynamic_cast<const MSDetectionParameters*>(gel.GetDetectionParameters());
        ASSERT_NE(set, nullptr);
        EXPECT_FLOAT_EQ(set->values.massInDa, 0.05f);

        // Undo lists are kept per MS-Run, so each one is undone by itself and compared with the
        // ids World recorded at the same index.
        world.host.GetGelUndoList(gel).UndoRedoBatch(true, 16);
        EXPECT_EQ(Ids(gel), world.own[i]);
    }
    SetCurrentDetector(previousDetector);
}
