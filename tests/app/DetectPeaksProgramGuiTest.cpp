#include "AreaShots.h"
#include "GuiLoop.h"
#include "GuiScreens.h"
#include "ImageTools.h"
#include "MatchSetTestTree.h"
#include "PoolImport.h"
#include "RunXmllint.h"
#include "ShellRun.h"
#include "ShellWindow.h"
#include "TempFolder.h"

#include "app/Application.h"
#include "command/CommandContext.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "detection/DetectPeptideDialog.h"
#include "detection/DetectPeptideDialog2.h"
#include "display/GelPane.h"
#include "display/GelPaneMS.h"
#include "display/RefreshMSImageManager.h"
#include "display/SelectionBox.h"
#include "importwin/ParsingListDialogNew.h"
#include "msrun/Gel.h"
#include "msrun/GelMS.h"
#include "msrun/GlobalID.h"
#include "msrun/MSRunDataFile.h"
#include "msrun/SpotsManager.h"
#include "msrun/TagParts.h"
#include "prefs/MSDetectionParameters.h"
#include "prefs/NUserPreferences.h"
#include "prefs/UserParameterInformation.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "sheets/ImagePool.h"
#include "sheets/MatchSetSheet.h"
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
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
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

std::vector<int> IdsOf(Gel& gel)
{
    std::vector<int> ids;
    for (const BaseSpot* peak : gel.GetSpotsManager()->GetSpots())
        ids.push_back(peak->GetId());
    std::sort(ids.begin(), ids.end());
    return ids;
}

/// Writes the script's small run as home/name; false when the script fails.
bool WriteRun(const TempFolder& home, const std::string& name, std::string& output)
{
    return RunShell(
               "/usr/bin/python3 " +
                   Quoted(std::string(SPX_TEST_DATA_DIR) + "/../detection/write_small_mzxml.py") +
                   " " + Quoted(home / name) + " " + Quoted(home / (name + ".tsv")),
               output) == 0;
}

std::string EditText(BaseDetectDialog& dialog, int identifier)
{
    auto* edit = dynamic_cast<wxTextCtrl*>(PeerOf(dialog).FindNativeControl(identifier));
    return edit != nullptr ? std::string(edit->GetValue().utf8_str()) : "(none)";
}

void TypeInto(BaseDetectDialog& dialog, int identifier, const char* text)
{
    auto* edit = dynamic_cast<wxTextCtrl*>(PeerOf(dialog).FindNativeControl(identifier));
    ASSERT_NE(edit, nullptr) << identifier;
    edit->SetValue(text);
}

void Press(BaseDetectDialog& dialog, int identifier)
{
    auto* button = dynamic_cast<QPushText*>(dialog.FindControl(identifier));
    ASSERT_NE(button, nullptr) << identifier;
    button->Press();
}

/// Waits until 40657 can run on the current sheet.
bool WaitForDetectPeaks()
{
    return RunLoopUntil(
        []
        {
            NCommandManager::Instance().UpdateContext();
            return NCommandManager::Instance().FindCommand(40657)->CanRun();
        },
        60s);
}

/// How many pixels differ between two shots, and how many of them lie outside near.
std::pair<int, int> Changes(const std::map<std::pair<int, int>, std::uint32_t>& before,
                            const std::map<std::pair<int, int>, std::uint32_t>& after,
                            const QRect& near)
{
    int changed = 0;
    int far = 0;
    for (const auto& [at, colour] : after)
    {
        const auto old = before.find(at);
        if (old == before.end() || old->second == colour)
            continue;
        ++changed;
        far += near.Contains(QPoint(at.first, at.second)) ? 0 : 1;
    }
    return {changed, far};
}
} // namespace

// A new user imports an MS data file written by a script into the image pool, shows the run in a
// sheet, opens "Detect Peaks" and types in "Erode" and "Dilate": after the change delay the run
// shows temporary peaks, all inside the selection box. OK on a sheet without match set leaves the
// window open with the preview cleared; Cancel closes it and the run is as it was.
TEST(DetectPeaksProgramGuiTest, DetectPeaksPreviewsAnImportedRunInsideItsSelectionBox)
{
    TempFolder home;
    std::string output;
    const std::string mzxml = home / "small.mzXML";
    ASSERT_EQ(
        RunShell("/usr/bin/python3 " +
                     Quoted(std::string(SPX_TEST_DATA_DIR) + "/../detection/write_small_mzxml.py") +
                     " " + Quoted(mzxml) + " " + Quoted(home / "truth.tsv"),
                 output),
        0)
        << output;
    FirstButton answers;
    ShellWindow window(home.Path());
    Application& application = window.App();
    application.GetUserPreferences().lcms.endImportMessage = false;
    RunLoopFor(300ms);

    ASSERT_NO_FATAL_FAILURE(ImportIntoPool(application, {mzxml}));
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
    ASSERT_TRUE(RunLoopUntil([&] { return application.GetApplicationMode() == 2; }, 60s));
    // The pane shows its image.
    const auto settled = [&]
    {
        RefreshMSImageManager::Get().InstallFinishedFrames();
        return pane.IsVisible() && pane.GetState() == GelPaneMS::kIdle && !pane.HasPendingFrame() &&
               pane.GetDisplayImage() != nullptr;
    };
    ASSERT_TRUE(RunLoopUntil(settled, 60s)) << "the pane got its frame";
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
    EXPECT_TRUE(RunLoopUntil([&] { return application.GetApplicationMode() == 8; }, 60s))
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
    ASSERT_TRUE(RunLoopUntil(previewed, 60s))
        << "no preview after typing: dilate "
        << DetectPeptideDialog2::GetMadeInstance()->GetDetectionValues().dilateValue << ", records "
        << dialog->GetPreviewSet().size() << ", installed " << run.AreTemporarySpotsInstalled()
        << ", peaks " << PeaksOf(run).size() << ", box " << box.left << "," << box.top << ","
        << box.right << "," << box.bottom;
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
    EXPECT_TRUE(RunLoopUntil([&] { return application.GetApplicationMode() == 2; }, 60s));
    ASSERT_TRUE(window.shell->Close());
}

// OK on the sheet of a match set of two imported runs detects both; the sheet's undo takes the
// whole run back and redo brings it again. Saved, each run's data file holds the detection set
// with its user, date and version, which xmllint and a python script read; closed and opened
// again, the run's entry of "Load" shows the values once more.
TEST(DetectPeaksProgramGuiTest, OkOnAMatchSetIsUndoneSavedAndLoadedAgain)
{
    TempFolder home;
    std::string output;
    ASSERT_TRUE(WriteRun(home, "first.mzXML", output)) << output;
    ASSERT_TRUE(WriteRun(home, "second.mzXML", output)) << output;
    ProjectInFolder project; // outlives the sheets of its match set
    FirstButton answers;
    ShellWindow window(home.Path());
    Application& application = window.App();
    application.GetUserPreferences().lcms.endImportMessage = false;
    RunLoopFor(300ms);
    ImportIntoPool(application, {home / "first.mzXML", home / "second.mzXML"});
    Sheet* pool = GetImagePoolSheet();
    ASSERT_NE(pool, nullptr);
    NDynamicArray<GelPane*> poolPanes;
    pool->GetAllPanes(poolPanes);
    ASSERT_EQ(poolPanes.GetCount(), 2) << (answers.boxes.empty() ? "" : answers.boxes.back());
    // A match set of both runs in a project of its own.
    NPopulation* root = project.AddRoot("M");
    std::vector<NPopulationLeaf*> leaves;
    for (GelPane* pane : poolPanes)
    {
        leaves.push_back(
            NPopulation::AddMSRun(root, pane->GetGel().GetId(), Tree<NPopulation>::kLast, false));
        ASSERT_NE(leaves.back(), nullptr) << ::testing::PrintToString(answers.boxes);
    }
    ASSERT_TRUE(root->Save());

    Sheet* sheet = OpenMatchSetSheet(root);
    ASSERT_NE(sheet, nullptr) << ::testing::PrintToString(answers.boxes);
    NDynamicArray<GelPane*> panes;
    sheet->GetAllPanes(panes);
    ASSERT_EQ(panes.GetCount(), 2);
    std::vector<Gel*> runs = {&panes[0]->GetGel(), &panes[1]->GetGel()};
    std::vector<std::vector<int>> own;
    for (Gel* run : runs)
        own.push_back(IdsOf(*run));
    ASSERT_TRUE(RunLoopUntil([&] { return application.GetApplicationMode() == 2; }, 60s));
    sheet->SelectAllPanes(true);
    ASSERT_TRUE(DetectPeaksEnabled(sheet));
    ASSERT_TRUE(application.HandleMenuCommand(40657));
    BaseDetectDialog* dialog = FindOpenDetectPeaksWindow();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetSheet(), sheet);
    BaseDetectDialog::SetAutoPreview(false);
    EXPECT_FALSE(root->Save()) << "no save while the window is open";
    // The profile traces are a few columns wide: no dilation or erosion; a longest elution of
    // its own to find again.
    TypeInto(*dialog, 1301, "0");
    TypeInto(*dialog, 1302, "0");
    TypeInto(*dialog, 1307, "150");
    answers.boxes.clear();
    Press(*dialog, BaseDetectDialog::kOkButton);
    EXPECT_EQ(FindOpenDetectPeaksWindow(), nullptr) << "OK on a match set closes the window";
    EXPECT_TRUE(answers.boxes.empty()) << answers.boxes.front();
    std::vector<std::vector<int>> detected;
    for (std::size_t i = 0; i < runs.size(); ++i)
    {
        SCOPED_TRACE(i);
        detected.push_back(IdsOf(*runs[i]));
        EXPECT_FALSE(detected[i].empty());
        EXPECT_NE(detected[i], own[i]);
        EXPECT_FALSE(runs[i]->AreTemporarySpotsInstalled());
        const auto* set =
            dynamic_cast<const MSDetectionParameters2*>(runs[i]->GetDetectionParameters());
        ASSERT_NE(set, nullptr);
        EXPECT_FLOAT_EQ(set->values.maxElutionDuration, 150.0f);
    }

    // One batch over both runs: one undo of the sheet takes it all back.
    EXPECT_NE(UndoRedo(sheet, true, 31), NUndoList::kNoBatch);
    for (std::size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(IdsOf(*runs[i]), own[i]) << i;
    EXPECT_NE(UndoRedo(sheet, false, 31), NUndoList::kNoBatch);
    for (std::size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(IdsOf(*runs[i]), detected[i]) << i;

    ASSERT_TRUE(root->Save()) << ::testing::PrintToString(answers.boxes);
    const std::string user = UserParameterInformation::GetStampUserName().GetText();
    EXPECT_FALSE(user.empty());
    const std::string script = home / "check.py";
    {
        std::ofstream out(script);
        // The part as the data file holds it: the text of its "Tag" of that slot.
        out << "import sys, xml.etree.ElementTree as ET\n"
               "tags = [t for t in ET.parse(sys.argv[1]).getroot().iter('Tag')\n"
               "        if t.get('Type') == sys.argv[2]]\n"
               "assert len(tags) == 1, len(tags)\n"
               "part = ET.fromstring(tags[0].text)\n"
               "print(part.tag)\n"
               "for name in ('User', 'Date', 'Version'):\n"
               "    print(part.get(name, '(none)'))\n";
    }
    for (std::size_t i = 0; i < leaves.size(); ++i)
    {
        SCOPED_TRACE(i);
        const NFilePath& dataFile = leaves[i]->GetDataID().GetPath();
        EXPECT_EQ(RunXmllint(dataFile.GetText()), 0);
        TagParts parts;
        NFilePath imagePath;
        GlobalID imageIdentifier;
        std::int32_t imageKind = 0;
        ASSERT_TRUE(
            ReadMSRunDataFile(dataFile, parts, imagePath, imageIdentifier, imageKind, false));
        const char* part = parts.Get(GelMS::kDetectionSlot);
        ASSERT_NE(part, nullptr);
        const std::string extracted = home / ("detection" + std::to_string(i) + ".xml");
        {
            std::ofstream out(extracted, std::ios::binary);
            out << part;
        }
        EXPECT_EQ(RunXmllint(extracted), 0) << part;
        std::string read;
        ASSERT_EQ(RunShell("/usr/bin/python3 " + Quoted(script) + " " + Quoted(dataFile.GetText()) +
                               " " + std::to_string(GelMS::kDetectionSlot),
                           read),
                  0)
            << read;
        std::vector<std::string> lines;
        std::istringstream in(read);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        ASSERT_EQ(lines.size(), 4u) << read;
        EXPECT_EQ(lines[0], "Detection_Parameters");
        EXPECT_EQ(lines[1], user);
        EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)")))
            << lines[2];
        EXPECT_TRUE(std::regex_match(lines[3], std::regex(R"([1-9]\d*)"))) << lines[3];
    }

    // Closed, the runs are released; the match set opened again reads them from their files.
    ASSERT_TRUE(application.GetSheetsManager()->Close(panes));
    (void)RunLoopUntil(
        [&]
        {
            return std::all_of(leaves.begin(), leaves.end(),
                               [](NPopulationLeaf* leaf) { return leaf->GetOpenGel() == nullptr; });
        });
    for (NPopulationLeaf* leaf : leaves)
        EXPECT_EQ(leaf->GetOpenGel(), nullptr) << "still open";
    sheet = OpenMatchSetSheet(root);
    ASSERT_NE(sheet, nullptr);
    panes.RemoveLast(panes.GetCount());
    sheet->GetAllPanes(panes);
    ASSERT_EQ(panes.GetCount(), 2);
    // The detected peaks come back as the detection left them: enabled.
    for (std::size_t i = 0; i < runs.size(); ++i)
    {
        EXPECT_EQ(IdsOf(panes[int(i)]->GetGel()), detected[i]) << i;
        NDynamicArray<BaseSpot*> enabled;
        (void)panes[int(i)]->GetGel().GetSpotsManager()->GetEnabledSpots(enabled);
        EXPECT_EQ(enabled.GetCount(), int(detected[i].size())) << i;
    }
    sheet->SelectAllPanes(true);
    const bool runnable = RunLoopUntil(
        []
        {
            NCommandManager::Instance().UpdateContext();
            return NCommandManager::Instance().FindCommand(40657)->CanRun();
        },
        60s);
    ASSERT_TRUE(runnable) << "mode " << application.GetApplicationMode() << ", current sheet "
                          << (application.GetSheetsManager()->GetCurrentSheet() == sheet)
                          << ", enabled " << DetectPeaksEnabled(sheet);
    ASSERT_TRUE(application.HandleMenuCommand(40657));
    dialog = FindOpenDetectPeaksWindow();
    ASSERT_NE(dialog, nullptr);
    QMessage defaults(BaseDetectDialog::kDefaultCommand);
    EXPECT_TRUE(dialog->DoCommand(defaults));
    EXPECT_EQ(EditText(*dialog, 1307), "200");
    EXPECT_EQ(EditText(*dialog, 1301), "1");
    QMessage load(BaseDetectDialog::kFirstRunCommand + 1);
    EXPECT_TRUE(dialog->DoCommand(load));
    EXPECT_EQ(EditText(*dialog, 1307), "150");
    EXPECT_EQ(EditText(*dialog, 1301), "0");
    EXPECT_EQ(EditText(*dialog, 1302), "0");
    Press(*dialog, BaseDetectDialog::kCancelButton);
    EXPECT_EQ(FindOpenDetectPeaksWindow(), nullptr);
    BaseDetectDialog::SetAutoPreview(true);
    ASSERT_TRUE(window.shell->Close());
}

// With the first detector chosen ("Version 1"), "Detect Peaks" opens the first window, which
// previews on the selection box of a match set's run; "Show Peak Shape Filled", "Show Peak Id" and
// "Select All Peaks" from the menus change the screen where the peaks are; OK detects and the
// sheet's undo takes it back.
TEST(DetectPeaksProgramGuiTest, TheFirstDetectorPreviewsAndShowsItsPeaks)
{
    TempFolder home;
    std::string output;
    ASSERT_TRUE(WriteRun(home, "run.mzXML", output)) << output;
    ProjectInFolder project; // outlives the sheets of its match set
    FirstButton answers;
    ShellWindow window(home.Path());
    Application& application = window.App();
    application.GetUserPreferences().lcms.endImportMessage = false;
    RunLoopFor(300ms);
    ImportIntoPool(application, {home / "run.mzXML"});
    Sheet* pool = GetImagePoolSheet();
    ASSERT_NE(pool, nullptr);
    NDynamicArray<GelPane*> poolPanes;
    pool->GetAllPanes(poolPanes);
    ASSERT_EQ(poolPanes.GetCount(), 1) << (answers.boxes.empty() ? "" : answers.boxes.back());

    // The Options dialog's detection list is hidden and has no entries, so its OK always
    // chooses the second detector: the first one is chosen as the list's "Version 1" would.
    EXPECT_EQ(GetCurrentDetector(), 1) << "the second detector at every start";
    struct Detector
    {
        Detector() { SetCurrentDetector(0); }
        ~Detector() { SetCurrentDetector(1); }
    } first;

    NPopulation* root = project.AddRoot("M");
    NPopulationLeaf* leaf = NPopulation::AddMSRun(root, poolPanes[0]->GetGel().GetId(),
                                                  Tree<NPopulation>::kLast, false);
    ASSERT_NE(leaf, nullptr);
    ASSERT_TRUE(root->Save());
    Sheet* sheet = OpenMatchSetSheet(root);
    ASSERT_NE(sheet, nullptr) << ::testing::PrintToString(answers.boxes);
    NDynamicArray<GelPane*> panes;
    sheet->GetAllPanes(panes);
    ASSERT_EQ(panes.GetCount(), 1);
    GelPane& pane = *panes[0];
    Gel& run = pane.GetGel();
    const std::vector<int> own = IdsOf(run);
    const auto settled = [&]
    {
        RefreshMSImageManager::Get().InstallFinishedFrames();
        return pane.IsVisible() && pane.GetState() == GelPaneMS::kIdle && !pane.HasPendingFrame() &&
               pane.GetDisplayImage() != nullptr;
    };
    ASSERT_TRUE(RunLoopUntil(settled, 60s)) << "the pane got its frame";
    sheet->SelectAllPanes(true);
    ASSERT_TRUE(WaitForDetectPeaks());
    ASSERT_TRUE(application.HandleMenuCommand(40657));
    BaseDetectDialog* dialog = FindOpenDetectPeaksWindow();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog, DetectPeptideDialog::GetMadeInstance()) << "the first window";
    EXPECT_EQ(DetectPeptideDialog2::GetMadeInstance(), nullptr);
    NString title;
    dialog->GetTitle(title);
    EXPECT_STREQ(title.GetText(), "Detect Peaks");
    ASSERT_TRUE(pane.HasSelectionBox()) << "the window puts a box on the first pane";
    const QRect box = pane.GetSelectionBox().GetRect();

    // "Auto Preview" on: the values typed preview after the change delay.
    BaseDetectDialog::SetAutoPreview(true);
    QMessage defaults(BaseDetectDialog::kDefaultCommand);
    EXPECT_TRUE(dialog->DoCommand(defaults));
    // A mass window of one m/z step of the import and single-scan peaks.
    TypeInto(*dialog, DetectPeptideDialog::kMassEdit, "0.05");
    TypeInto(*dialog, DetectPeptideDialog::kTimeEdit, "1");
    const auto previewed = [&]
    {
        RunDelayedCallbacks();
        const MSDetectionValues& values =
            DetectPeptideDialog::GetMadeInstance()->GetDetectionValues();
        if (std::abs(values.massInDa - 0.05f) > 1e-6f || values.timeMin != 1)
            return false;
        const std::vector<int> ids = IdsOf(run);
        return run.AreTemporarySpotsInstalled() && !ids.empty() &&
               std::all_of(ids.begin(), ids.end(), [](int id) { return id > INT_MAX - 1000000; });
    };
    ASSERT_TRUE(RunLoopUntil(previewed, 60s))
        << "no preview: installed " << run.AreTemporarySpotsInstalled() << ", peaks "
        << IdsOf(run).size() << ", records " << dialog->GetPreviewSet().size() << ", mass "
        << DetectPeptideDialog::GetMadeInstance()->GetDetectionValues().massInDa << ", contrast "
        << DetectPeptideDialog::GetMadeInstance()->GetDetectionValues().contrast << ", box "
        << box.left << "," << box.top << "," << box.right << "," << box.bottom << ", boxes "
        << ::testing::PrintToString(answers.boxes);
    // The selection box in the image area's pixels.
    const QRect local = pane.GetLocalBounds();
    const QRect shown = pane.GetBounds();
    const QRect view = pane.ModelToViewRect(box);
    const QPoint offset(shown.left - local.left, shown.top - local.top);
    for (const BaseSpot* peak : run.GetSpotsManager()->GetSpots())
        EXPECT_TRUE(box.Contains(peak->GetPosition()))
            << peak->GetX() << "," << peak->GetY() << " outside the selection box";

    const wxWindow& area = window.frame->GetImageArea();
    auto before = ShotOf(area, "detect1-preview.png");
    ASSERT_FALSE(before.empty());
    // Each command changes the screen around the previewed peaks only: filled shapes reach
    // along their elution, the selection marks and the box's handles, the identifiers of the
    // selected peaks beside them.
    const struct
    {
        int command;
        const char* shot;
        int margin;
    } steps[] = {{40189, "detect1-filled.png", 20},
                 {5203, "detect1-selected.png", 20},
                 {5713, "detect1-ids.png", 60}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.shot);
        NCommandManager::Instance().UpdateContext();
        ASSERT_TRUE(application.HandleMenuCommand(step.command)) << step.command;
        auto after = ShotOf(area, step.shot);
        const QRect near(view.left + offset.x - step.margin, view.top + offset.y - step.margin,
                         view.right + offset.x + step.margin, view.bottom + offset.y + step.margin);
        const auto [changed, far] = Changes(before, after, near);
        EXPECT_GT(changed, 10);
        EXPECT_LE(far, changed / 100) << changed << " pixels changed";
        before = std::move(after);
    }

    Press(*dialog, BaseDetectDialog::kOkButton);
    EXPECT_EQ(FindOpenDetectPeaksWindow(), nullptr);
    EXPECT_TRUE(answers.boxes.empty()) << answers.boxes.front();
    const std::vector<int> detected = IdsOf(run);
    EXPECT_FALSE(detected.empty());
    EXPECT_NE(detected, own);
    EXPECT_FALSE(run.AreTemporarySpotsInstalled());
    EXPECT_NE(dynamic_cast<const MSDetectionParameters*>(run.GetDetectionParameters()), nullptr);
    EXPECT_NE(UndoRedo(sheet, true, 31), NUndoList::kNoBatch);
    EXPECT_EQ(IdsOf(run), own);
    EXPECT_NE(UndoRedo(sheet, false, 31), NUndoList::kNoBatch);
    EXPECT_EQ(IdsOf(run), detected);
    ASSERT_TRUE(window.shell->Close());
}
