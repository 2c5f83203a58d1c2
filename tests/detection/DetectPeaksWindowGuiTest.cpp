/*
 * Checks the second detector's dialog from opening to closing: its template, its "Load" menu, the
 * delayed preview, and what Cancel and OK leave behind. The tests take the dialog with
 * GetInstance, open it for a sheet of World and then act through edits, commands and buttons.
 * Previews put temporary peaks on the selected MS-Run; Cancel removes them, while OK on a
 * match-set sheet replaces the peaks of both MS-Runs and can be undone. No test here sets the
 * current detector, so they need the one that opens this dialog to be current already.
 */
#include "detection/DetectPeptideDialog2.h"

#include "DetectPeaksWindowWorld.h"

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

// The window on its template: title, label texts, "Auto Preview"; the template written out as a
// table; opening puts the default selection box on the first pane; the "Load" menu lists
// "Default", "Last" and the sheet's MS-Runs, and its entries load their values.
TEST(DetectPeaksWindowGuiTest, TheWindowOnItsTemplateAndItsLoadMenu)
{
    World world;
    Sheet* sheet = world.MakeSheet(Sheet::kRawDataSheet);
    ASSERT_NE(sheet, nullptr);

    const DialogTemplate* resource = ResourceRegistry::Dialog(DetectPeptideDialog2::kResourceId);
    ASSERT_NE(resource, nullptr);
    WriteDialogTable(*resource, "dialog-10210.tsv");
    EXPECT_EQ(resource->cx, 205);
    EXPECT_EQ(resource->cy, 320);

    // GetInstance makes the dialog without opening it, so title and labels can be read before any
    // sheet is involved.
    DetectPeptideDialog2& dialog = DetectPeptideDialog2::GetInstance();
    NString title;
    dialog.GetTitle(title);
    EXPECT_EQ(Text(title), "Detect Peaks");
    const std::pair<int, const char*> labels[] = {
        {1201, "Dilate"},           {1202, "Erode"},
        {1203, "Intensity Threshold %"}, {1204, "Max Dist X (pixel)"},
        {1205, "Max Dist Y (pixel)"}, {1206, "Min Size Y"},
        {1207, "Max elution (pixel)"}, {1214, "Max Peak width (Da)"},
        {1209, "Spectrum tolerance"}, {1211, "Min Charge"},
        {1212, "Max Charge"},       {1213, "Nb isotopes min"},
        {1600, "Auto Preview"}};
    for (const auto& [identifier, text] : labels)
        EXPECT_EQ(TextOf(dialog, identifier), text) << identifier;

    // An instance that exists but is not open does not count as the open window.
    EXPECT_EQ(FindOpenDetectPeaksWindow(), nullptr);
    OpenDetectPeaksWindow(sheet);
    EXPECT_EQ(FindOpenDetectPeaksWindow(), &dialog);
    EXPECT_TRUE(IsDetectPeaksWindowOpen());
    ASSERT_NE(DetectPeaksWindowFinder::Get(), nullptr);
    EXPECT_TRUE(DetectPeaksWindowFinder::Get()->IsOpenFor(sheet));
    // The central half of the 60 x 80 image.
    EXPECT_EQ(world.panes[0]->GetSelectionBox().GetRect(), QRect(15, 20, 44, 59));
    EXPECT_FALSE(world.panes[1]->HasSelectionBox());
    // Another sheet may not become current meanwhile.
    EXPECT_FALSE(sheet->CanLeaveFor(nullptr));

    auto* bar = dynamic_cast<QToolBar*>(dialog.GetToolBar());
    ASSERT_NE(bar, nullptr);
    QToolBar::Entry* load = bar->Find(BaseDetectDialog::kLoadCommand);
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(Text(load->caption), "Load");
    // The popup is opened before its entries are read, as a user would see them. Each entry is
    // then flattened to number and caption, with " |" added where it begins a group, so one
    // comparison covers numbers, order and separators.
    bar->OpenPopup(*load);
    std::vector<std::string> entries;
    for (const auto& entry : load->entries)
        entries.push_back(std::to_string(entry->number) + " " + Text(entry->caption) +
                          (entry->beginGroup ? " |" : ""));
    EXPECT_EQ(entries, (std::vector<std::string>{"56789 Default", "56790 Last",
                                                 "56791 " + Text(world.gels[0]->GetName()) + " |",
                                                 "56792 " + Text(world.gels[1]->GetName())}));

    // "Default", then the second MS-Run's stored set (detected with dilate 2 here).
    auto stored = MSDetectionParameters2::Create(MSDetectionValues2{});
    stored->values.dilateValue = 2;
    stored->values.yMinSize = 3;
    world.gels[1]->SetDetectionParameters(std::move(stored));
    // 7 is neither the default nor the stored value, so the "1" expected after "Default" can only
    // come from the command.
    World::Type(dialog, 1301, "7");
    QMessage defaults(BaseDetectDialog::kDefaultCommand);
    EXPECT_TRUE(dialog.DoCommand(defaults));
    EXPECT_EQ(TextOf(dialog, 1301), "1");
    EXPECT_EQ(TextOf(dialog, 1303), "0.001");
    EXPECT_EQ(TextOf(dialog, 1310), "1");
    EXPECT_EQ(TextOf(dialog, 1311), "5");
    // Run entries are numbered from kFirstRunCommand in pane order, so adding 1 gives 56792, the
    // second MS-Run, whose set has dilate 2 and minimum size 3.
    QMessage second(BaseDetectDialog::kFirstRunCommand + 1);
    EXPECT_TRUE(dialog.DoCommand(second));
    EXPECT_EQ(TextOf(dialog, 1301), "2");
    EXPECT_EQ(TextOf(dialog, 1306), "3");
    EXPECT_EQ(dialog.GetDetectionValues().dilateValue, 2);
    QMessage other(4242);
    // DoCommand returns true even for a number that is not in the menu, so its result does not
    // tell whether anything was loaded.
    EXPECT_TRUE(dialog.DoCommand(other)) << "every number is taken";

    World::Press(dialog, BaseDetectDialog::kCancelButton);
    EXPECT_EQ(FindOpenDetectPeaksWindow(), nullptr);
    EXPECT_FALSE(IsDetectPeaksWindowOpen());
}

// Typing in "Dilate" previews after the change delay: the selected pane's MS-Run shows temporary
// peaks inside its selection box, the other keeps its own. Cancel gives back the own peaks, the
// modified flags, and hides again the peaks the window showed.
TEST(DetectPeaksWindowGuiTest, TypingPreviewsAndCancelGivesEverythingBack)
{
    World world;
    Sheet* sheet = world.MakeSheet(Sheet::kRawDataSheet);
    ASSERT_NE(sheet, nullptr);
    Gel& a = *world.gels[0];
    Gel& b = *world.gels[1];
    // Only the first MS-Run starts with its flags cleared; the second keeps what World's detection
    // left. Both states are recorded, since Cancel must restore them whatever they are.
    a.ClearModified(-1);
    const bool modifiedA = a.ArePeaksModified();
    const bool modifiedB = b.ArePeaksModified();
    // With the peaks hidden beforehand, the window has to show them itself, which is what lets
    // Cancel hide them again.
    for (GelPane* pane : world.panes)
        pane->GetSpotOverlays().SetPeaksVisibility(NVisualObject::kClearVisible);

    DetectPeptideDialog2& dialog = DetectPeptideDialog2::GetInstance();
    OpenDetectPeaksWindow(sheet);
    ASSERT_TRUE(dialog.IsOpen());
    EXPECT_TRUE(dialog.ArePeaksShownByWindow());
    EXPECT_FALSE(world.panes[1]->GetSpotOverlays().IsHiddenAsAWhole());

    World::Type(dialog, 1301, "2");
    // Temporary peaks alone would not prove the point, because opening the window can already
    // preview with the former values. The wait therefore also needs the typed 2 to have reached
    // the value set, and it rejects an empty list, for which all_of would be true.
    const auto previewed = [&]
    {
        if (dialog.GetDetectionValues().dilateValue != 2)
            return false;
        const std::vector<int> ids = Ids(a);
        return !ids.empty() && std::all_of(ids.begin(), ids.end(), IsTemporary);
    };
    // The preview comes from the event loop after a delay, so the loop has to run here; 8 seconds
    // is the limit, not the usual wait.
    ASSERT_TRUE(RunLoopUntil(previewed, 8s)) << "no preview after typing";
    const QRect box = world.panes[0]->GetSelectionBox().GetRect();
    for (const BaseSpot* peak : a.GetSpotsManager()->GetSpots())
    {
        EXPECT_TRUE(box.Contains(peak->GetPosition()))
            << peak->GetX() << "," << peak->GetY() << " outside the box";
    }
    EXPECT_EQ(Ids(b), world.own[1]) << "the pane that is not selected is not previewed";
    EXPECT_FALSE(b.AreTemporarySpotsInstalled());
    // Showing temporary peaks must not mark the MS-Run as modified, as nothing has been accepted
    // yet.
    EXPECT_EQ(a.ArePeaksModified(), modifiedA);

    World::Press(dialog, BaseDetectDialog::kCancelButton);
    EXPECT_FALSE(dialog.IsOpen());
    EXPECT_FALSE(a.AreTemporarySpotsInstalled());
    // The same ids as before the window opened, so the former peaks themselves are back rather
    // than newly detected ones.
    EXPECT_EQ(Ids(a), world.own[0]);
    EXPECT_EQ(Ids(b), world.own[1]);
    EXPECT_EQ(a.ArePeaksModified(), modifiedA);
    EXPECT_EQ(b.ArePeaksModified(), modifiedB);
    for (GelPane* pane : world.panes)
        EXPECT_TRUE(pane->GetSpotOverlays().IsHiddenAsAWhole()) << "hidden again";
}

// OK on a sheet that shows no match set leaves the window open with its preview cleared.
TEST(DetectPeaksWindowGuiTest, OkOnASheetWithoutMatchSetLeavesTheWindowOpen)
{
    World world;
    Sheet* sheet = world.MakeSheet(Sheet::kRawDataSheet);
    ASSERT_NE(sheet, nullptr);
    Gel& a = *world.gels[0];
    DetectPeptideDialog2& dialog = DetectPeptideDialog2::GetInstance();
    OpenDetectPeaksWindow(sheet);
    // Waits for a preview to exist first; without it the check after OK that no temporary peaks
    // are installed would pass without showing anything.
    ASSERT_TRUE(RunLoopUntil([&] { return a.AreTemporarySpotsInstalled(); }, 5s))
        << "the refresh makes the record and auto-previews it";

    World::Press(dialog, BaseDetectDialog::kOkButton);
    EXPECT_TRUE(dialog.IsOpen());
    EXPECT_FALSE(a.AreTemporarySpotsInstalled());
    EXPECT_EQ(Ids(a), world.own[0]);
    // OK did not close the window, so the test closes it while the sheet is still there.
    World::Press(dialog, BaseDetectDialog::kCancelButton);
}

// OK on a match-set sheet runs every pane (also the one not selected), stores the values as the
// preferences' "Last" sets and closes; undo on each MS-Run brings the former peaks back.
TEST(DetectPeaksWindowGuiTest, OkOnAMatchSetSheetRunsEveryPaneAndUndoTakesItBack)
{
    World world;
    Sheet* sheet = world.MakeSheet(Sheet::kMatchSetSheet);
    ASSERT_NE(sheet, nullptr);
    DetectPeptideDialog2& dialog = DetectPeptideDialog2::GetInstance();
    OpenDetectPeaksWindow(sheet);
    ASSERT_TRUE(dialog.IsOpen());
    // No preview runs in this test, so the new peaks below come from OK alone.
    BaseDetectDialog::SetAutoPreview(false);
    // The text goes straight into the control instead of through Type, and the value is picked up
    // when OK reads the controls.
    if (QTextControl* dilate = dialog.GetTextControl(1301))
        dilate->SetText(NStr("2"));

    // Puts the OK run in a batch of its own, so the undo below does not also take back World's
    // first detection.
    NUndoList::OpenBatch();
    World::Press(dialog, BaseDetectDialog::kOkButton);
    EXPECT_FALSE(dialog.IsOpen());
    EXPECT_EQ(FindOpenDetectPeaksWindow(), nullptr);
    EXPECT_TRUE(world.presenter.boxes.empty()) << world.presenter.boxes.front().content;
    // OK has to store two sets, the detection values with the new dilate and the deisotope values;
    // both become defined.
    EXPECT_EQ(world.preferences.detection2.values.dilateValue, 2);
    EXPECT_TRUE(world.preferences.detection2.IsDefined());
    EXPECT_TRUE(world.preferences.deisotope.IsDefined());
    for (std::size_t i = 0; i < world.gels.size(); ++i)
    {
        Gel& gel = *world.gels[i];
        SCOPED_TRACE(Text(gel.GetName()));
        const std::vector<int> ids = Ids(gel);
        EXPECT_FALSE(ids.empty());
        EXPECT_NE(ids, world.own[i]);
        // Accepted peaks must carry ordinary ids; one from the temporary range would mean that a
        // preview peak was left in the result.
        EXPECT_FALSE(std::any_of(ids.begin(), ids.end(), IsTemporary));
        // The cast succeeds only for the second detector's parameter type, so it also confirms
        // which detector ran.
        const auto* set =
            dynamic_cast<const MSDetectionParameters2*>(gel.GetDetectionParameters());
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->values.dilateValue, 2);
        EXPECT_NE(gel.GetDeisotopeParameters(), nullptr);

        // One batch per MS-Run is enough to return to the ids recorded by World, although OK ran
        // both panes at once.
        world.host.GetGelUndoList(gel).UndoRedoBatch(true, 16);
        EXPECT_EQ(Ids(gel), world.own[i]);
    }
}
