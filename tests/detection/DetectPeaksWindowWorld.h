/*
 * Builds the surroundings in which the "Detect Peaks" windows can be tested and takes them down
 * again. Constructing a World installs the host, commands, finder and preferences, detects two
 * generated MS-Runs once and records their peak ids, then opens a window with a sheets manager. A
 * test calls MakeSheet next, opens the dialog on that sheet and works it with Type and Press; Ids
 * and TextOf read back the results. Much of this is registered globally by address, so the
 * destructor has to withdraw it before the members die.
 */
#pragma once

#include "detection/BaseDetectDialog.h"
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

// The "Detect Peaks" windows in the program's sheets manager, in a window under Xvfb: two
// MS-Runs that were detected once, in panes of one sheet.
namespace detect_window_test
{
using namespace std::chrono_literals;
using namespace detection_test;

// The same number is used by the template below and by HostWindow, which looks its resource up by
// it.
inline constexpr int kHostId = 990751;
inline const DialogTemplate kHost{kHostId, "Sheets", 8, "MS Sans Serif", 320, 200, 0, {}};

// The frame that carries the sheets manager. Its template kHost has to be registered before one is
// constructed, which World's constructor sees to.
class HostWindow : public QWindow
{
public:
    HostWindow() : QWindow(QWindowResource(kHostId), QApplication::Get(), nullptr, true) {}
};

// Answers the application mode with a fixed 2, so what depends on the mode does not vary between
// tests.
class SheetModeHost : public SheetsCommandHost
{
public:
    int GetApplicationMode() override { return 2; }
};

// A command that exists under a given id but does nothing and reports success; peaks in these
// tests change through the dialogs or direct runs, not through it.
class RunCmd : public NCmd
{
public:
    RunCmd(const char* name, int id) : NCmd(NStr(name), 16, 1, 14, -1, -1, false), m_id(id) {}
    int GetId() const override { return m_id; }
    bool Execute(CommandContext&) override { return true; }

private:
    int m_id;
};

// Returns the peak ids in ascending order, so two lists can be compared whatever order the spots
// are kept in.
inline std::vector<int> Ids(Gel& gel)
{
    std::vector<int> ids;
    for (const BaseSpot* peak : gel.GetSpotsManager()->GetSpots())
        ids.push_back(peak->GetId());
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Temporary peaks take their ids from the top million of the int range: with 32 bits, 2146483648
// to 2147483647 are temporary and 2146483647 is not.
inline bool IsTemporary(int id)
{
    return id > INT_MAX - 1000000;
}

// A missing control yields an empty text, so a comparison with expected text fails instead of the
// test crashing.
inline std::string TextOf(QBaseWindow& window, int identifier)
{
    NString text;
    if (QTextControl* control = window.GetTextControl(identifier))
        control->GetText(text);
    return Text(text);
}

// One complete environment per test. Members are destroyed in reverse order after the destructor's
// body, so what others depend on is declared first.
struct World
{
    World()
    {
        BuildPalettes();
        BuildColourTable();
        GelPane::InstallFactory();
        // The host that was installed before is kept and put back by the destructor.
        previousHost = CommandHost::Install(&host);
        ResourceRegistry::AddDialog(&kHost);
        for (RunCmd* command : {&detect, &deisotope, &both})
            NCommandManager::Instance().AddCommand(command);
        InstallDetectPeaksWindowFinder();
        BaseDetectDialog::SetUserPreferences(&preferences);
        // The flag is static and some tests switch it off, so each World starts with it on.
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
            // A pane without a sheet, needed just for this run; it ends with the loop pass, and
            // the panes the tests use come from MakeSheet.
            GelPane pane(*gels.back(), nullptr);
            NDynamicArray<GelPane*> panes;
            panes.Add(&pane);
            NUndoList::OpenBatch();
            run.RunOnPanes(panes, nullptr, false);
            // Pushed in step with gels, so own[i] is the starting state of gels[i] that undo and
            // Cancel are compared with.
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
        // The dialogs go first, while the preferences, the finder and the sheets they work with
        // are still in place; the manager goes before the window it was built on.
        BaseDetectDialog::DeleteWindows();
        BaseDetectDialog::SetUserPreferences(nullptr);
        UninstallDetectPeaksWindowFinder();
        delete manager;
        RefreshMSImageManager::Get().Shutdown();
        delete window;
        // Lets the event loop handle what is still pending after the deletions, before the
        // commands and the host are withdrawn.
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
        // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded
        // above and null is returned for the caller to test.
        if (sheet == nullptr)
            return nullptr;
        // The list describes the latest sheet only; panes[i] shows gels[i].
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
        // Works on the native control because wxTextCtrl::SetValue sends a text event, as typing
        // does. A failed assertion leaves only this helper, and the test goes on.
        auto* edit = dynamic_cast<wxTextCtrl*>(PeerOf(dialog).FindNativeControl(identifier));
        ASSERT_NE(edit, nullptr);
        edit->SetValue(text);
    }

    // Fails the test if the identifier belongs to no push button; otherwise it triggers the button
    // directly, without mouse events.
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
    // Declared before preferences, which is constructed from it.
    ApplicationPreferences applicationPreferences;
    NUserPreferences preferences{applicationPreferences};
    // Declared before gels, so the MS-Runs are released before the folder object holding their
    // files is destroyed.
    TempFolder folder;
    std::vector<Ptr<Gel>> gels;
    std::vector<std::vector<int>> own;
    HostWindow* window = nullptr;
    SheetsManager* manager = nullptr;
    // Filled by MakeSheet and not deleted by World.
    std::vector<GelPane*> panes;
};

/// Writes a dialog template as a table (id, class, text, x, y, cx, cy) to the tests' output.
inline void WriteDialogTable(const DialogTemplate& resource, const char* fileName)
{
    std::ofstream table(OutputFolder() / fileName);
    // Indexed by the numeric value of controlClass, so the order must follow that enumeration and
    // a new class needs an entry here.
    static const char* const kClasses[] = {"Button", "ListBox", "Static", "ScrollBar",
                                           "ComboBox", "Edit", "Tree", "Progress",
                                           "TrackBar", "RichEdit"};
    table << "id\tclass\ttext\tx\ty\tcx\tcy\n";
    // The dialog itself is the first row, at 0, 0 with its full size; its controls follow in
    // template order.
    table << resource.id << "\tDialog\t" << resource.caption << "\t0\t0\t" << resource.cx
          << '\t' << resource.cy << '\n';
    for (const ControlTemplate& control : resource.controls)
        table << control.id << '\t' << kClasses[int(control.controlClass)] << '\t'
              << control.text << '\t' << control.x << '\t' << control.y << '\t' << control.cx
              << '\t' << control.cy << '\n';
    // A file that could not be opened is reported here as well, since the stream is then in a
    // failed state.
    EXPECT_TRUE(table.good());
}
} // namespace detect_window_test
