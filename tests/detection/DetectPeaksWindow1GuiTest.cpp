#include "detection/DetectPeptideDialog.h"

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

// The first detector's "Detect Peaks" window in the program's sheets manager, under Xvfb: two
// MS-Runs that were detected once, in panes of one sheet.
namespace
{
constexpr int kHostId = 990751;
const DialogTemplate kHost{kHostId, "Sheets", 8, "MS Sans Serif", 320, 200, 0, {}};

class HostWindow : public QWindow
{
public:
    HostWindow() : QWindow(QWindowResource(kHostId), QApplication::Get(), nullptr, true) {}
};

class SheetModeHost : public SheetsCommandHost
{
public:
    int GetApplicationMode() override { return 2; }
};

class RunCmd : public NCmd
{
public:
    RunCmd(const char* name, int id) : NCmd(NStr(name), 16, 1, 14, -1, -1, false), m_id(id) {}
    int GetId() const override { return m_id; }
    bool Execute(CommandContext&) override { return true; }

private:
    int m_id;
};

std::vector<int> Ids(Gel& gel)
{
    std::vector<int> ids;
    for (const BaseSpot* peak : gel.GetSpotsManager()->GetSpots())
        ids.push_back(peak->GetId());
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::string TextOf(QBaseWindow& window, int identifier)
{
    NString text;
    if (QTextControl* control = window.GetTextControl(identifier))
        control->GetText(text);
    return Text(text);
}

struct World
{
    World()
    {
        BuildPalettes();
        BuildColourTable();
        GelPane::InstallFactory();
        previousHost = CommandHost::Install(&host);
        ResourceRegistry::AddDialog(&kHost);
        for (RunCmd* command : {&detect, &deisotope, &both})
            NCommandManager::Instance().AddCommand(command);
        InstallDetectPeaksWindowFinder();
        BaseDetectDialog::SetUserPreferences(&preferences);
        BaseDetectDialog::SetAutoPreview(true);
        // Two MS-Runs of three isotope traces each, detected once with the defaults.
        DetectionRun run;
        run.title = NStr("Detect Peaks");
        run.deisotopeChecked = false;
        for (const char* name : {"a.ims", "b.ims"})
        {
            Image image = Blank(60, 80);
            AddTrace(image, {10, 30, 8000});
            AddTrace(image, {30, 30, 6000});
            AddTrace(image, {50, 30, 3000});
            gels.push_back(OpenRun(folder / name, image));
            GelPane pane(*gels.back(), nullptr);
            NDynamicArray<GelPane*> panes;
            panes.Add(&pane);
            NUndoList::OpenBatch();
            run.RunOnPanes(panes, nullptr, false);
            own.push_back(Ids(*gels.back()));
        }
        window = new HostWindow;
        window->Show();
        manager = new SheetsManager(*window, QPoint(0, 0), QPoint(420, 260));
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World()
    {
        BaseDetectDialog::DeleteWindows();
        BaseDetectDialog::SetUserPreferences(nullptr);
        UninstallDetectPeaksWindowFinder();
        delete manager;
        RefreshMSImageManager::Get().Shutdown();
        delete window;
        RunLoopFor(50ms);
        for (RunCmd* command : {&detect, &deisotope, &both})
            NCommandManager::Instance().RemoveCommand(command);
        ResourceRegistry::RemoveDialog(&kHost);
        (void)CommandHost::Install(previousHost);
        SetCommandTarget(nullptr);
    }

    /// A sheet of kind with a pane of each MS-Run, the first pane selected.
    Sheet* MakeSheet(int kind)
    {
        Sheet* sheet = manager->CreateSheet(NStr("Runs"), kind);
        EXPECT_NE(sheet, nullptr);
        if (sheet == nullptr)
            return nullptr;
        panes.clear();
        for (const Ptr<Gel>& gel : gels)
            panes.push_back(sheet->AddPane(*gel, NStr("Stack"), 0));
        NDynamicArray<GelPane*> first;
        first.Add(panes[0]);
        sheet->SelectPanes(first, true);
        return sheet;
    }

    /// Types text into an edit of the window as a user does.
    static void Type(BaseDetectDialog& dialog, int identifier, const char* text)
    {
        auto* edit = dynamic_cast<wxTextCtrl*>(PeerOf(dialog).FindNativeControl(identifier));
        ASSERT_NE(edit, nullptr);
        edit->SetValue(text);
    }

    static void Press(BaseDetectDialog& dialog, int identifier)
    {
        auto* button = dynamic_cast<QPushText*>(dialog.FindControl(identifier));
        ASSERT_NE(button, nullptr);
        button->Press();
    }

    ShownApplication shown;
    RecordingPresenter presenter;
    SheetModeHost host;
    CommandHost* previousHost = nullptr;
    RunCmd detect{"Detect Peaks", 40657};
    RunCmd deisotope{"Deisotope", 40658};
    RunCmd both{"Detect Peaks and Deisotope", 40659};
    ApplicationPreferences applicationPreferences;
    NUserPreferences preferences{applicationPreferences};
    TempFolder folder;
    std::vector<Ptr<Gel>> gels;
    std::vector<std::vector<int>> own;
    HostWindow* window = nullptr;
    SheetsManager* manager = nullptr;
    std::vector<GelPane*> panes;
};
} // namespace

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
    {
        std::ofstream table(OutputFolder() / "dialog-10173.tsv");
        static const char* const kClasses[] = {"Button", "ListBox", "Static", "ScrollBar",
                                               "ComboBox", "Edit", "Tree", "Progress",
                                               "TrackBar", "RichEdit"};
        table << "id\tclass\ttext\tx\ty\tcx\tcy\n";
        table << resource->id << "\tDialog\t" << resource->caption << "\t0\t0\t" << resource->cx
              << '\t' << resource->cy << '\n';
        for (const ControlTemplate& control : resource->controls)
            table << control.id << '\t' << kClasses[int(control.controlClass)] << '\t'
                  << control.text << '\t' << control.x << '\t' << control.y << '\t' << control.cx
                  << '\t' << control.cy << '\n';
        EXPECT_TRUE(table.good());
    }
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
    EXPECT_EQ(DetectPeptideDialog2::GetMadeInstance(), nullptr);
    NString title;
    dialog.GetTitle(title);
    EXPECT_EQ(Text(title), "Detect Peaks");
    EXPECT_EQ(TextOf(dialog, 1600), "Auto Preview");
    // "Last": the preferences' plain set.
    EXPECT_EQ(TextOf(dialog, 1300), "10");
    EXPECT_EQ(TextOf(dialog, 1301), "3");
    EXPECT_EQ(dialog.GetDetectionValues().contrast, 10000);
    ASSERT_NE(dialog.GetTrackBar(1400), nullptr);
    EXPECT_EQ(dialog.GetTrackBar(1400)->GetPosition(), 100);

    QMessage defaults(BaseDetectDialog::kDefaultCommand);
    EXPECT_TRUE(dialog.DoCommand(defaults));
    EXPECT_EQ(TextOf(dialog, 1300), "0.15");
    EXPECT_EQ(TextOf(dialog, 1301), "1");
    EXPECT_EQ(dialog.GetTrackBar(1400)->GetPosition(), 50);
    EXPECT_EQ(TextOf(dialog, 1304), "2");
    const MSDetectionValues& values = dialog.GetDetectionValues();
    EXPECT_FLOAT_EQ(values.massInDa, 0.15f);
    EXPECT_EQ(values.timeMin, 1);
    EXPECT_EQ(values.contrast, 50);

    BaseDetectDialog::SetAutoPreview(false);
    World::Type(dialog, 1300, "0.05");
    World::Type(dialog, 1304, "4");
    dialog.GetTrackBar(1400)->SetPosition(80);
    dialog.ReadControls(false);
    EXPECT_FLOAT_EQ(dialog.GetDetectionValues().massInDa, 0.05f);
    EXPECT_EQ(dialog.GetDetectionValues().contrast, 80);
    const DeisotopeValues& deisotope = dialog.GetDeisotopeValues();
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
    BaseDetectDialog::SetAutoPreview(false);
    QMessage defaults(BaseDetectDialog::kDefaultCommand);
    EXPECT_TRUE(dialog.DoCommand(defaults));
    World::Type(dialog, 1300, "0.05");

    NUndoList::OpenBatch();
    World::Press(dialog, BaseDetectDialog::kOkButton);
    EXPECT_FALSE(dialog.IsOpen());
    EXPECT_TRUE(world.presenter.boxes.empty()) << world.presenter.boxes.front().content;
    EXPECT_TRUE(world.preferences.detection.IsDefined());
    EXPECT_FLOAT_EQ(world.preferences.detection.values.massInDa, 0.05f);
    for (std::size_t i = 0; i < world.gels.size(); ++i)
    {
        Gel& gel = *world.gels[i];
        SCOPED_TRACE(Text(gel.GetName()));
        const std::vector<int> ids = Ids(gel);
        EXPECT_FALSE(ids.empty());
        EXPECT_NE(ids, world.own[i]);
        const auto* set = dynamic_cast<const MSDetectionParameters*>(gel.GetDetectionParameters());
        ASSERT_NE(set, nullptr);
        EXPECT_FLOAT_EQ(set->values.massInDa, 0.05f);

        world.host.GetGelUndoList(gel).UndoRedoBatch(true, 16);
        EXPECT_EQ(Ids(gel), world.own[i]);
    }
    SetCurrentDetector(previousDetector);
}
