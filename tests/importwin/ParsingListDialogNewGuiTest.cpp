/*
 * Drives the import window through the real toolkit: files are added as rows, the import is
 * started or a dialog is answered, and the outcome is read back from the table, the disk, the
 * registered files and the recorded messages. Small helper classes take the place of the vendor
 * reader, the save dialog and the desktop. ShownWindow prepares colours, folder, hooks and window
 * in the needed order and undoes them; the first two tests do the same by hand. An import goes on
 * while the test waits, so the waiting loops also run the delayed callbacks. Hooks and preferences
 * are global and must be reset before the objects they point to die.
 */
#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "MessageRecorder.h"
#include "TempFolder.h"
#include "TestOutput.h"
#include "WindowShot.h"

#include "base/NFilePathArray.h"
#include "base/NFolder.h"
#include "import/VendorComponents.h"
#include "importwin/ImageRangeDialog.h"
#include "importwin/ParsingListDialogNew.h"
#include "native/XCommandIds.h"
#include "native/XTableControl.h"
#include "native/XWindowPeer.h"
#include "platform/NDesktop.h"
#include "platform/SystemServices.h"
#include "prefs/NLCMSPreferences.h"
#include "project/ImportFileManager.h"
#include "ui/DelayedCallback.h"
#include "ui/QEditField.h"
#include "ui/QMessage.h"
#include "ui/QPushText.h"
#include "ui/QSaveFileDialog.h"
#include "ui/QTableControl.h"
#include "view/DisplayPalettes.h"

#include <gtest/gtest.h>
#include <wx/aui/auibar.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/panel.h>
#include <wx/grid.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>

using namespace std::chrono_literals;

namespace
{
// SPX_SAMPLES_DIR must expand to a string literal, because it is joined to the rest by literal
// concatenation. The tests that import the sample assert first that it exists, so a missing
// download is reported as such and not as a failed import.
const std::string kSample =
    SPX_SAMPLES_DIR "/usr/lib/R/site-library/readMzXmlData/Examples/A1-0_A1.mzXML";

// Reads the field as it stands in the open dialog. The identifier must belong to an edit field of
// that dialog, because what GetEditField returns is used at once.
std::string FieldText(QDialog& dialog, int identifier)
{
    NString text;
    dialog.GetEditField(identifier)->GetText(text);
    return text.GetText();
}

NFilePath PathOf(const std::string& text)
{
    NFilePath path;
    path.Set(NFilePath::Empty(), NString(text.c_str()));
    return path;
}

/// A Voyager file of six spectra on three plate rows ("YPosAbs" 5 6 7, 2 3, 1), each with
/// two points.
class ThreeRowsAccess : public BiospecDataAccess
{
public:
    explicit ThreeRowsAccess(std::string path) : m_path(std::move(path)) {}
    long OpenFile(const NBaseString& path) override
    {
        // Any path but the one given to the constructor ends in an exception, so an import that
        // opened some other file would fail instead of quietly reading this data.
        if (m_path != path.GetText())
            throw AutomationError(-2147467259);
        return 1;
    }
    long GetSpectrumCount() override { return long(std::size(kPositions)); }
    long GetSpectrumProperty(long spectrum, const NBaseString&, NString& text) override
    {
        // Spectrum numbers start at 1 and the table at 0, so spectrum 1 reads "5" and spectrum 6
        // reads "1". The property name is ignored: whichever property is asked for, the position
        // is the answer.
        text = kPositions[spectrum - 1];
        return 1;
    }
    long GetSpectrumData(long spectrum, VendorArray& data) override
    {
        const double s = double(spectrum);
        // The first two values are the same for each spectrum and the last two grow with its
        // number: spectrum 3 gives 30 and 60. The two bounds pairs describe a block of two by two,
        // which is why four values are passed.
        data = VendorArray::Doubles({{0, 2}, {0, 2}}, {1000.0, 1000.5, 10 * s, 20 * s});
        return 2;
    }

private:
    // The values fall twice, from 7 to 2 and from 3 to 1, which marks off the three rows. The
    // spectrum count is taken from the length of this table, so an added entry needs no other
    // change in the class.
    static constexpr const char* kPositions[] = {"5", "6", "7", "2", "3", "1"};
    std::string m_path;
};

/// Answers the save dialogs with queued paths (none left: cancel) and keeps what they asked.
class QueuedSaveDialogs : public QFileDialog::Presenter
{
public:
    // Install returns the presenter it replaces, and the destructor puts that one back. Objects of
    // this class must therefore end in the reverse order of their creation, as scoped locals do.
    QueuedSaveDialogs() : m_previous(QFileDialog::Install(this)) {}
    ~QueuedSaveDialogs() override { QFileDialog::Install(m_previous); }

    bool RunSaveFileDialog(const QFileDialog::Request& request, NFilePath& path,
                           int& typeIndex) override
    {
        // The request is recorded before the queue is looked at, so a cancelled dialog counts too.
        // Titles and names grow with each call, while the types are replaced and hold those of the
        // last request.
        titles.push_back(request.title.GetText());
        names.push_back(request.defaultName.GetText());
        types.assign(request.types.begin(), request.types.end());
        if (answers.empty())
            return false;
        path = PathOf(answers.front());
        answers.pop_front();
        typeIndex = 0;
        return true;
    }
    bool RunLoadFileDialog(const QFileDialog::Request&, NFilePathArray&, int&) override
    {
        return false;
    }

    std::deque<std::string> answers;
    std::vector<std::string> titles;
    std::vector<std::string> names;
    std::vector<NFileType::Type> types;

private:
    QFileDialog::Presenter* m_previous;
};

/// The window of a test: the program's colours, an imported-files folder and the open hook.
struct ShownWindow
{
    // The preferences and the hook are set before GetInstance creates the window, and the file
    // manager is handed over last because it needs the window. The shared list of opened paths is
    // emptied first, since it outlives each test.
    ShownWindow()
    {
        BuildColourTable();
        std::filesystem::create_directories(folder / "imported");
        opened.clear();
        ParsingListDialogNew::SetOpenInImagePool([](const NFilePath& path)
                                                 { opened.push_back(path.GetText()); });
        // Without this a finished import would put up its end message and wait for a click that
        // nobody makes.
        preferences.endImportMessage = false; // no modal box in the test
        ParsingListDialogNew::SetPreferences(&preferences);
        window = ParsingListDialogNew::GetInstance();
        window->SetImportFileManager(&imports);
    }
    // The window goes first, while the file manager, the preferences and the application it uses
    // are still alive; members are destroyed after this body. The global hooks are cleared next,
    // so nothing keeps a pointer to the preferences member.
    ~ShownWindow()
    {
        window->CloseWindow();
        delete window;
        ParsingListDialogNew::SetOpenInImagePool(nullptr);
        ParsingListDialogNew::SetPreferences(nullptr);
        ReleasePalettesAndColours();
    }
    ShownWindow(const ShownWindow&) = delete;
    ShownWindow& operator=(const ShownWindow&) = delete;

    /// Runs the import to its end.
    bool Run()
    {
        // Returns false when the import has not ended within 60 seconds. The condition does part
        // of the work itself: it runs the delayed callbacks on this thread before it asks whether
        // the import is still running.
        return RunLoopUntil(
            []
            {
                RunDelayedCallbacks();
                return !ParsingListDialogNew::IsImportRunning();
            },
            60s);
    }

    // Lists the paths in the order in which the manager returns them, so a comparison with a
    // vector checks order and duplicates as well as presence.
    std::vector<std::string> Registered() const
    {
        std::vector<FileWithState*> files;
        imports.GetAllFiles(files);
        std::vector<std::string> out;
        for (const FileWithState* file : files)
            out.push_back(file->GetText());
        return out;
    }

    ShownApplication shown;
    TempFolder folder;
    // The initializer reads folder, which must stay declared above it. The "imported" directory is
    // created later, in the constructor's body, so the manager is built from a path that does not
    // exist on disk yet.
    ImportFileManager imports{
        NFolder(NFilePath::Empty(), NString((folder / "imported").c_str()))};
    NLCMSPreferences preferences;
    ParsingListDialogNew* window = nullptr;
    // Static because the hook is a lambda without captures and can reach no member of a particular
    // object.
    static inline std::vector<std::string> opened;
};

/// The toolkit's desktop with a work area narrowed to a given width.
class NarrowDesktop : public NDesktop
{
public:
    explicit NarrowDesktop(int width) : m_width(width), m_previous(NDesktop::Install(this)) {}
    ~NarrowDesktop() override { (void)NDesktop::Install(m_previous); }

    void ShowCriticalAlert(const NBaseString& text) override
    {
        // Alerts go on to the desktop that was installed before, so a critical message during the
        // test is not swallowed. Only the work area is changed here, and the beep is silent.
        if (m_previous != nullptr)
            m_previous->ShowCriticalAlert(text);
    }
    void Beep() override {}
    QRect GetWorkArea() override
    {
        // The right edge belongs to the rectangle, hence the minus one: a left edge of 0 and a
        // width of 700 give a right edge of 699. The fallback is 1280 by 1024 by the same rule.
        QRect area = m_previous != nullptr ? m_previous->GetWorkArea() : QRect(0, 0, 1279, 1023);
        area.right = area.left + m_width - 1;
        return area;
    }
    bool GetThemeColorName(NString& out) override
    {
        return m_previous != nullptr && m_previous->GetThemeColorName(out);
    }

private:
    int m_width;
    NDesktop* m_previous;
};
} // namespace

// Follows one file through its whole life: added as "Not parsed", started by command, finished in
// the table, written to the folder, registered with the manager and handed to the open hook. At
// the end it checks that closing empties the list and that deletion clears the single instance.
TEST(ParsingListDialogNewGuiTest, ImportsASampleRegistersItAndShowsTheRowFinished)
{
    ASSERT_TRUE(std::filesystem::exists(kSample)) << "scripts/setup.sh fetches the samples";
    ShownApplication shown;
    // The program's colours, as the application sets them at start: cells and bars use them.
    BuildColourTable();
    TempFolder folder;
    std::filesystem::create_directories(folder / "imported");
    ImportFileManager imports(NFolder(NFilePath::Empty(), NString((folder / "imported").c_str())));
    // Static so that the hook below, which captures nothing, can fill it. A static keeps its
    // content when the test is repeated in one process, so it is emptied before use.
    static std::vector<std::string> opened;
    opened.clear();
    ParsingListDialogNew::SetOpenInImagePool([](const NFilePath& path)
                                             { opened.push_back(path.GetText()); });

    NLCMSPreferences preferences;
    preferences.endImportMessage = false; // no modal box in the test
    ParsingListDialogNew::SetPreferences(&preferences);
    ParsingListDialogNew* window = ParsingListDialogNew::GetInstance();
    EXPECT_EQ(ParsingListDialogNew::GetInstance(), window);
    window->SetImportFileManager(&imports);
    EXPECT_EQ(window->GetMinSize(), QPoint(100, 150));
    NFilePathArray paths;
    (void)paths.Add(PathOf(kSample));
    ASSERT_TRUE(window->AddFilesAndShow(paths, 49));
    EXPECT_EQ(window->GetTable().GetRows().GetRecordCount(), 1);
    EXPECT_EQ(std::string(window->GetList().GetRow(0).status.GetText()), "Not parsed");

    QMessage start(ParsingListDialogNew::kStartCommand);
    EXPECT_TRUE(window->DoCommand(start));
    EXPECT_TRUE(ParsingListDialogNew::IsImportRunning());
    ASSERT_TRUE(RunLoopUntil(
        []
        {
            RunDelayedCallbacks();
            return !ParsingListDialogNew::IsImportRunning();
        },
        60s));
    (void)RunLoopUntil(
        [&]
        {
            // The import can be over before the table has caught up, so the cell itself is
            // awaited. The result of this wait is dropped on purpose, because the checks below
            // show which text was there instead.
            const QTableRecord* first = window->GetTable().GetRows().GetRecord(0);
            return first != nullptr &&
                   std::string(first->GetCell(1)->GetText().GetText()) == "Finish";
        });

    const QTableRecord* record = window->GetTable().GetRows().GetRecord(0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::string(record->GetCell(0)->GetText().GetText()), "A1-0_A1.mzXML");
    EXPECT_EQ(std::string(record->GetCell(1)->GetText().GetText()), "Finish");
    EXPECT_EQ(record->GetCell(2)->GetValue(), 100);
    EXPECT_EQ(record->GetCell(2)->barColor, 19);
    EXPECT_EQ(std::string(record->GetCell(4)->GetText().GetText()), "A1-0_A1.ims");
    const std::string time = record->GetCell(5)->GetText().GetText();
    // A finished run shows "00s" even when it took less than a second, so the text ends in "s"
    // however fast the machine is. The "-" of a run without a time would fail here.
    EXPECT_EQ(time.back(), 's') << time;

    std::vector<FileWithState*> files;
    imports.GetAllFiles(files);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(std::string(files[0]->GetText()), folder / "imported/A1-0_A1.ims");
    EXPECT_EQ(files[0]->GetState(), 8);
    EXPECT_TRUE(std::filesystem::exists(folder / "imported/A1-0_A1.ims"));
    // Comparing the whole vector also proves that the result was opened once and not twice.
    EXPECT_EQ(opened, std::vector<std::string>{folder / "imported/A1-0_A1.ims"});

    EXPECT_TRUE(SaveClientShot(*window, OutputFolder() / "import-window.png"));
    window->CloseWindow();
    EXPECT_EQ(window->GetList().GetCount(), 0);
    delete window;
    EXPECT_EQ(ParsingListDialogNew::FindInstance(), nullptr);
    // The preferences object is a local of this test, so the pointer to it must be withdrawn
    // before the function returns; otherwise a later window would read a dead object.
    ParsingListDialogNew::SetOpenInImagePool(nullptr);
    ParsingListDialogNew::SetPreferences(nullptr);
    ReleasePalettesAndColours();
}

// A crash part way through a batch loses no finished run: the workspace lists each run as it is
// handed to the pool, not once at the end.
TEST(ParsingListDialogNewGuiTest, SavesTheWorkspaceAsEachRunIsHandedToThePool)
{
    ASSERT_TRUE(std::filesystem::exists(kSample)) << "scripts/setup.sh fetches the samples";
    ShownApplication shown;
    BuildColourTable();
    TempFolder folder;
    std::filesystem::create_directories(folder / "imported");
    NFilePathArray paths;
    for (const char* name : {"first.mzXML", "second.mzXML", "third.mzXML"})
    {
        // Three copies under different names keep the destination names apart, so each file
        // becomes a run of its own without a question about a name clash.
        std::filesystem::copy_file(kSample, folder / name);
        (void)paths.Add(PathOf(folder / name));
    }
    // The save hook captures nothing, so it reaches the local manager through this static pointer.
    // The hook is removed at the end of the test, before the manager dies.
    static ImportFileManager* s_imports = nullptr;
    ImportFileManager imports(NFolder(NFilePath::Empty(), NString((folder / "imported").c_str())));
    s_imports = &imports;
    // What each save would write: the runs registered by then.
    static std::vector<std::size_t> s_saved;
    s_saved.clear();
    ParsingListDialogNew::SetWorkspaceSave(
        []
        {
            std::vector<FileWithState*> files;
            s_imports->GetAllFiles(files);
            s_saved.push_back(files.size());
        });
    ParsingListDialogNew::SetOpenInImagePool([](const NFilePath&) {});
    NLCMSPreferences preferences;
    preferences.endImportMessage = false;
    ParsingListDialogNew::SetPreferences(&preferences);
    ParsingListDialogNew* window = ParsingListDialogNew::GetInstance();
    window->SetImportFileManager(&imports);
    ASSERT_TRUE(window->AddFilesAndShow(paths, 49));
    QMessage start(ParsingListDialogNew::kStartCommand);
    EXPECT_TRUE(window->DoCommand(start));
    ASSERT_TRUE(RunLoopUntil(
        []
        {
            RunDelayedCallbacks();
            return !ParsingListDialogNew::IsImportRunning();
        },
        60s));
    // Each save has to come after its run is registered and before the next one is. One save at
    // the end would give {3}, and saving ahead of the registration would give {0, 1, 2}.
    EXPECT_EQ(s_saved, (std::vector<std::size_t>{1, 2, 3}));

    window->CloseWindow();
    delete window;
    ParsingListDialogNew::SetWorkspaceSave(nullptr);
    ParsingListDialogNew::SetOpenInImagePool(nullptr);
    ParsingListDialogNew::SetPreferences(nullptr);
    ReleasePalettesAndColours();
}

// The fake file offers images 0 to 2. The scripted dialog raises the minimum to 1 and leaves the
// maximum, so images 1 and 2 are built.
TEST(ParsingListDialogNewGuiTest, AsksTheVoyagerImageRangeAndImportsOnlyTheChosenImages)
{
    ShownWindow shown;
    const std::string input = shown.folder / "plate.dat";
    TempFolder::WriteBytes(input, "voyager");
    // The factory keeps its own copy of the path and makes a new reader each time it is called.
    // The seven bytes written to the file are not what ThreeRowsAccess serves; it compares the
    // path and answers from its table.
    VendorComponents::InstallVoyager([input] { return std::make_unique<ThreeRowsAccess>(input); });
    NFilePathArray paths;
    (void)paths.Add(PathOf(input));
    ASSERT_TRUE(shown.window->AddFiles(paths, 46));
    // The row carries the bare name. The number and the extension appear in the results, as
    // plate-01.ims and plate-02.ims.
    EXPECT_EQ(std::string(shown.window->GetList().GetRow(0).destinationFile.GetText()), "plate");

    std::string asked;
    // The steps must be in place before the start command, because the dialog opens inside that
    // command and would otherwise find nobody to answer it.
    DialogSteps steps({
        [&](QDialog& dialog)
        {
            // Both fields are read before the minimum is overwritten, so this holds the range the
            // dialog proposed and not the one chosen.
            asked = FieldText(dialog, ImageRangeDialog::kMinimumId) + ".." +
                    FieldText(dialog, ImageRangeDialog::kMaximumId);
            dialog.GetEditField(ImageRangeDialog::kMinimumId)->SetText(NStr("1"));
            dialog.GetPushText(1)->Click();
        },
    });
    QMessage start(ParsingListDialogNew::kStartCommand);
    EXPECT_TRUE(shown.window->DoCommand(start));
    ASSERT_TRUE(shown.Run());
    // Takes the fake reader out again, so that a later test does not get a factory bound to this
    // test's folder.
    VendorComponents::InstallVoyager({});
    EXPECT_FALSE(steps.HadToCancel());
    // The range was asked before the run, on this thread, within the file's three images.
    EXPECT_EQ(asked, "0..2");
    EXPECT_EQ(std::string(shown.window->GetList().GetRow(0).status.GetText()), "Finish");
    // Results are numbered by their place among the chosen images, from 1, and not by their index
    // in the file: image 1 becomes plate-01 and image 2 becomes plate-02.
    const std::vector<std::string> built = {shown.folder / "imported/plate-01.ims",
                                            shown.folder / "imported/plate-02.ims"};
    EXPECT_EQ(ShownWindow::opened, built);
    EXPECT_EQ(shown.Registered(), built);
    EXPECT_FALSE(std::filesystem::exists(shown.folder / "imported/plate-03.ims"));
}

// The proposed name is taken, both on disk and in the manager. After "Change" the save dialog is
// answered three times: outside the folder, with a taken name, and with a free one. The first two
// answers bring a message and the dialog again.
TEST(ParsingListDialogNewGuiTest, ChangeTakesAFreeNameChosenInTheImportedFilesFolder)
{
    ShownWindow shown;
    const std::string imported = shown.folder / "imported";
    TempFolder::WriteBytes(imported + "/run.ims", "older");
    TempFolder::WriteBytes(imported + "/taken.ims", "other");
    shown.imports.AddFile(PathOf(imported + "/run.ims"), 8, NString());
    MessageRecorder messages; // the question's first button is "Change"
    QueuedSaveDialogs dialogs;
    dialogs.answers = {shown.folder / "elsewhere.ims", imported + "/taken.ims",
                       imported + "/chosen.ims"};
    NFilePathArray paths;
    (void)paths.Add(PathOf("/data/run.mzXML"));
    ASSERT_TRUE(shown.window->AddFiles(paths, 37));

    EXPECT_EQ(std::string(shown.window->GetList().GetRow(0).destinationFile.GetText()),
              "chosen.ims");
    EXPECT_EQ(dialogs.titles, std::vector<std::string>(3, "Save File Name"));
    // The dialog does not open with the clashing name but with a free variant of it.
    EXPECT_EQ(dialogs.names.front(), "run(1)");
    EXPECT_EQ(dialogs.types, std::vector<NFileType::Type>{NFileType::Type(10)});
    // One question and two refusals. The accepted third answer brings no message.
    ASSERT_EQ(messages.Messages().size(), 3u);
    EXPECT_EQ(messages.Messages()[0].title, "New file");
    EXPECT_EQ(messages.Messages()[0].buttons[0], "Change");
    EXPECT_EQ(messages.Messages()[1].title, "Open files");
    EXPECT_EQ(messages.Messages()[1].text, "File must be save in folder: '" + imported + "'.");
    EXPECT_EQ(messages.Messages()[2].text, "This destination name already exists.");
    // The folder is remembered as the import output folder.
    EXPECT_EQ(std::string(shown.preferences.msOutputFolder.GetText()), imported);

    // Cancelling the dialog adds nothing.
    ASSERT_FALSE(shown.window->AddFiles(paths, 37));
    // The answers are used up, so the dialog was cancelled. The row of the first call is still the
    // only one, and the fourth title shows that the user was asked again.
    EXPECT_EQ(shown.window->GetList().GetCount(), 1);
    EXPECT_EQ(dialogs.titles.size(), 4u);
}

TEST(ParsingListDialogNewGuiTest, OpensWideEnoughToShowEveryColumnWithinTheWorkArea)
{
    struct Case
    {
        const char* name;
        int workWidth; // 0: the screen's
    };
    for (const Case& each : {Case{"Screen", 0}, Case{"NarrowScreen", 700}})
    {
        SCOPED_TRACE(each.name);
        // Declared before the window so that the narrowed work area is already in force when the
        // window is sized, and is given back only after the window has gone.
        std::unique_ptr<NarrowDesktop> narrow;
        if (each.workWidth > 0)
            narrow = std::make_unique<NarrowDesktop>(each.workWidth);
        ShownWindow shown;
        // Rows enough for the vertical scroll bar.
        NFilePathArray paths;
        for (int i = 0; i < 40; ++i)
            (void)paths.Add(PathOf("/data/run" + std::to_string(i) + ".mzXML"));
        ASSERT_TRUE(shown.window->AddFilesAndShow(paths, 37));
        auto* table = dynamic_cast<XTableControl*>(shown.window->GetTable().GetTablePeer());
        ASSERT_NE(table, nullptr);
        wxGrid* grid = table->GetGrid();
        // Both conditions are needed: column widths and client sizes mean little until the grid is
        // on the screen and holds its 40 rows.
        ASSERT_TRUE(
            RunLoopUntil([grid] { return grid->IsShownOnScreen() && grid->GetNumberRows() == 40; }))
            << "the window did not show its rows";
        ASSERT_EQ(grid->GetNumberCols(), 6);
        const wxRect window = wxGetTopLevelParent(grid)->GetScreenRect();
        EXPECT_LE(window.width, GetWorkAreaSize().x);
        if (each.workWidth > 0)
        {
            // Here the columns are wanted wider than the work area, so the window has to use all
            // of it. The checks on full visibility below cannot hold in this case and are skipped.
            EXPECT_EQ(window.width, each.workWidth) << "as wide as the work area lets it";
            continue;
        }
        // Every column's right edge within the cells' window, and that inside the window.
        wxWindow* cells = grid->GetGridWindow();
        // Makes sure the rows overflow the view, so that the vertical scroll bar takes its share
        // of the width. Without it the check on the columns would pass in the easier layout.
        ASSERT_GT(grid->GetNumberRows() * grid->GetDefaultRowSize(), cells->GetClientSize().y);
        // No title cut either.
        wxClientDC dc(grid->GetGridColLabelWindow());
        // The text must be measured in the font the titles are drawn with, or the comparison with
        // the column width says nothing.
        dc.SetFont(grid->GetLabelFont());
        int right = 0;
        for (int col = 0; col < grid->GetNumberCols(); ++col)
        {
            EXPECT_LT(dc.GetTextExtent(grid->GetColLabelValue(col)).x, grid->GetColSize(col))
                << grid->GetColLabelValue(col);
            right += grid->GetColSize(col);
        }
        EXPECT_LE(right, cells->GetClientSize().x);
        // Both rectangles are compared in screen coordinates, because the cells' window and the
        // top-level window each have their own origin.
        const wxRect shownCells(cells->ClientToScreen(wxPoint(0, 0)), cells->GetClientSize());
        EXPECT_GE(shownCells.x, window.x);
        EXPECT_LE(shownCells.GetRight(), window.GetRight());
        EXPECT_TRUE(SaveClientShot(*shown.window, OutputFolder() / "import-window-columns.png"));
    }
}

// With rows waiting, "Start" is drawn as a button that can be pressed: enabled, in colour
// (a grey outline reads as disabled), while "Stop" is disabled.
TEST(ParsingListDialogNewGuiTest, StartIsDrawnPressableWhileRowsWait)
{
    ShownWindow shown;
    NFilePathArray paths;
    (void)paths.Add(PathOf("/data/run.mzXML"));
    ASSERT_TRUE(shown.window->AddFilesAndShow(paths, 37));
    wxPanel* panel = static_cast<XWindowPeer*>(shown.window->GetPeer())->GetClientPanel();
    ASSERT_TRUE(RunLoopUntil([panel] { return panel->IsShownOnScreen(); }))
        << "the window did not show";
    wxAuiToolBar* bar = nullptr;
    // Takes the first tool bar among the panel's children; other children yield null from the cast
    // and are passed over.
    for (wxWindow* child : panel->GetChildren())
        if (bar == nullptr)
            bar = dynamic_cast<wxAuiToolBar*>(child);
    ASSERT_NE(bar, nullptr);
    const int start = XCommandIds::GetId(ParsingListDialogNew::kStartCommand);
    const int stop = XCommandIds::GetId(ParsingListDialogNew::kStopCommand);
    EXPECT_TRUE(bar->GetToolEnabled(start));
    EXPECT_FALSE(bar->GetToolEnabled(stop));

    // The button as the screen shows it: some pixels of strong colour.
    bar->Update();
    const wxRect rect = bar->GetToolRect(start);
    ASSERT_FALSE(rect.IsEmpty());
    int vivid = 0;
    // The count is kept outside the lambda, so that after a timeout the check below reports the
    // number from the last attempt. Each attempt copies the button from the screen again, since
    // painting may come late.
    const auto drawnVivid = [&]
    {
        wxBitmap shot(rect.width, rect.height, 24);
        {
            // The inner block ends the memory DC before the bitmap is converted, because a bitmap
            // must not be used while it is still selected into a DC.
            wxClientDC source(bar);
            wxMemoryDC memory(shot);
            (void)memory.Blit(0, 0, rect.width, rect.height, &source, rect.x, rect.y);
        }
        const wxImage image = shot.ConvertToImage();
        vivid = 0;
        for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i)
        {
            const unsigned char* p = image.GetData() + 3 * i;
            // The spread between the strongest and the weakest channel measures colour: a grey of
            // 120, 120, 120 gives 0, while 40, 160, 70 gives 120 and counts. The limit of 20 such
            // pixels below ignores a few stray ones from smoothed edges.
            vivid += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) >= 80 ? 1 : 0;
        }
        return vivid >= 20;
    };
    (void)RunLoopUntil(drawnVivid); // painted in its own time
    EXPECT_GE(vivid, 20) << "Start is drawn grey";
    EXPECT_TRUE(SaveClientShot(*shown.window, OutputFolder() / "import-window-start.png"));
}

// Each refused file must give exactly one message with its own text and detail, make AddFiles
// return false and leave the list empty. The three cases are an unsupported format, a reader that
// is not installed and a folder.
TEST(ParsingListDialogNewGuiTest, ARefusedFileIsToldWithWhatIsWrong)
{
    ShownWindow shown;
    const std::string mzML = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                             "<mzML xmlns=\"http://psi.hupo.org/ms/mzml\"><run id=\"r\"/></mzML>";
    TempFolder::WriteBytes(shown.folder / "run.mzML", mzML);
    TempFolder::WriteBytes(shown.folder / "run.raw", "raw bytes");
    // A folder whose name ends like a readable file, so that the extension alone cannot decide.
    std::filesystem::create_directories(shown.folder / "folder.mzXML");
    struct Case
    {
        const char* name;
        const char* text;
        const char* detail;
    };
    const Case cases[] = {
        {"run.mzML", "The file 'run.mzML' can not be imported.",
         "mzML files are not read; convert them to mzXML"},
        {"run.raw", "The file 'run.raw' can not be imported.",
         "The reader of Thermo Xcalibur raw files, the Xcalibur raw file reader component, is "
         "not installed."},
        {"folder.mzXML", "The file 'folder.mzXML' is a folder.", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new recorder for each file starts its count at zero, so the single expected message
        // belongs to this case.
        MessageRecorder messages;
        NFilePathArray paths;
        (void)paths.Add(PathOf(shown.folder / c.name));
        EXPECT_FALSE(shown.window->AddFiles(paths, 49));
        EXPECT_EQ(shown.window->GetList().GetCount(), 0);
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].title, "Search file type");
        EXPECT_EQ(messages.Messages()[0].text, c.text);
        EXPECT_EQ(messages.Messages()[0].detail, c.detail);
    }
}
