#include "native/XSaveFileDialog.h"

#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "ModalDialogDriver.h"
#include "TempFolder.h"
#include "ToolkitCriticals.h"
#include "base/NFilePathArray.h"
#include "native/XSetFolderDialog.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>

#include <chrono>
#include <functional>
#include <string>

// The file chooser goes on filling its lists after it closed: each test of these suites runs
// in a process of its own (tests/CMakeLists.txt), so that none meets another's leftovers.
namespace
{
using FileDialogDriver = ModalDialogDriver<wxFileDialog>;

QSaveFileDialog::Request ImageRequest(const std::string& folder)
{
    QSaveFileDialog::Request request;
    request.title = NStr("Export Image");
    request.defaultName = NStr("Sheet");
    request.folder = NFilePath(NFilePath::Empty(), NStr(folder.c_str()));
    for (const NFileType::Type type : {4, 5, 3})
        (void)request.types.Add(type);
    request.overwritePrompt = true;
    return request;
}

TEST(XSaveFileDialog, ShowsTheRequestAndAnswersPathAndFilterEntry)
{
    TempFolder folder;
    std::string title;
    std::string directory;
    std::string name;
    long style = 0;
    FileDialogDriver driver(
        [&](wxFileDialog& dialog)
        {
            title = std::string(dialog.GetMessage().utf8_str());
            directory = std::string(dialog.GetDirectory().utf8_str());
            name = std::string(dialog.GetFilename().utf8_str());
            style = dialog.GetWindowStyle();
            const wxString chosen = wxString::FromUTF8(folder / "chosen.tif");
            dialog.SetPath(chosen);
            dialog.SetFilterIndex(2);
            // The chooser takes the new name in its own time.
            (void)RunLoopUntil([&] { return dialog.GetPath() == chosen; });
            dialog.EndModal(wxID_OK);
        });
    XSaveFileDialog presenter;
    NFilePath path;
    int index = -1;
    ASSERT_TRUE(presenter.RunSaveFileDialog(ImageRequest(folder.Path()), path, index));
    EXPECT_TRUE(driver.shown);
    EXPECT_EQ(title, "Export Image");
    EXPECT_EQ(directory, folder.Path());
    EXPECT_EQ(name, "Sheet");
    EXPECT_NE(style & wxFD_SAVE, 0);
    EXPECT_NE(style & wxFD_OVERWRITE_PROMPT, 0);
    EXPECT_EQ(std::string(path.GetText()), folder / "chosen.tif");
    EXPECT_EQ(index, 2);
}

TEST(XSaveFileDialog, CancelIsNoChoice)
{
    TempFolder folder;
    FileDialogDriver driver([](wxFileDialog& dialog) { dialog.EndModal(wxID_CANCEL); });
    XSaveFileDialog presenter;
    NFilePath path;
    int index = -1;
    EXPECT_FALSE(presenter.RunSaveFileDialog(ImageRequest(folder.Path()), path, index));
    EXPECT_TRUE(driver.shown);
    EXPECT_TRUE(path.IsEmpty());
}
} // namespace

namespace
{
TEST(XSaveFileDialog, OpenRunAsksForExistingFilesSeveralAboveAMaximumOfOne)
{
    TempFolder folder;
    struct Case
    {
        const char* name;
        int maximumCount;
        bool multiple;
    };
    const Case cases[] = {{"Single", 1, false}, {"Multiple", 3, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        long style = 0;
        int filterIndex = -1;
        FileDialogDriver driver(
            [&](wxFileDialog& dialog)
            {
                style = dialog.GetWindowStyle();
                filterIndex = dialog.GetFilterIndex();
                dialog.EndModal(wxID_CANCEL);
            });
        QFileDialog::Request request = ImageRequest(folder.Path());
        request.maximumCount = c.maximumCount;
        request.typeIndex = 1;
        XSaveFileDialog presenter;
        NFilePathArray paths;
        int index = -1;
        EXPECT_FALSE(presenter.RunLoadFileDialog(request, paths, index));
        EXPECT_TRUE(driver.shown);
        EXPECT_EQ(paths.GetCount(), 0);
        EXPECT_NE(style & wxFD_OPEN, 0);
        EXPECT_NE(style & wxFD_FILE_MUST_EXIST, 0);
        EXPECT_EQ((style & wxFD_MULTIPLE) != 0, c.multiple);
        EXPECT_EQ(style & wxFD_CHANGE_DIR, 0);
        EXPECT_EQ(filterIndex, 1);
    }
}
} // namespace

namespace
{
/// Runs run while the main frame shows, cancels the dialog that shows, and checks that the
/// frame took no input meanwhile and takes it again afterwards.
template <class Dialog>
void ExpectModalScope(const std::function<bool()>& run)
{
    ShownApplication shown;
    bool frameEnabled = true;
    ModalDialogDriver<Dialog> driver(
        [&](Dialog& dialog)
        {
            frameEnabled = shown.frame->IsEnabled();
            dialog.EndModal(wxID_CANCEL);
        });
    EXPECT_FALSE(run());
    EXPECT_TRUE(driver.shown);
    EXPECT_FALSE(frameEnabled);
    EXPECT_TRUE(shown.frame->IsEnabled());
}

TEST(XFileDialogs, RunInTheModalScope)
{
    ToolkitCriticals::TolerateChooserLeftovers(); // each dialog is cancelled as it shows
    TempFolder folder;
    const QFileDialog::Request request = ImageRequest(folder.Path());
    XSaveFileDialog files;
    {
        SCOPED_TRACE("Open");
        ExpectModalScope<wxFileDialog>(
            [&]
            {
                NFilePathArray paths;
                int index = 0;
                return files.RunLoadFileDialog(request, paths, index);
            });
    }
    {
        SCOPED_TRACE("Save");
        ExpectModalScope<wxFileDialog>(
            [&]
            {
                NFilePath path;
                int index = 0;
                return files.RunSaveFileDialog(request, path, index);
            });
    }
    {
        SCOPED_TRACE("Folder");
        XSetFolderDialog folders;
        QSetFolderDialog::Request folderRequest;
        folderRequest.title = NStr("Search");
        folderRequest.folder = request.folder;
        ExpectModalScope<wxDirDialog>(
            [&]
            {
                NFilePath chosen;
                return folders.RunFolderDialog(folderRequest, chosen);
            });
    }
}
} // namespace

namespace
{
TEST(XSaveFileDialog, AsksBeforeReplacingAFileNamedByTheAddedExtension)
{
    TempFolder folder;
    TempFolder::WriteBytes(folder / "sheet.png", "old");
    struct Case
    {
        const char* name;
        const char* typed;
        bool chosen;
        const char* path;
        std::size_t questions;
    };
    const Case cases[] = {
        {"ExistingAfterCompletionIsAsked", "sheet", false, "", 1},
        {"NewFileIsNotAsked", "other", true, "other.png", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingPresenter boxes; // answers "No", the default button
        FileDialogDriver driver(
            [&](wxFileDialog& dialog)
            {
                TypeIntoChooser(dialog, wxString::FromUTF8(folder / c.typed));
            });
        QFileDialog::Request request = ImageRequest(folder.Path());
        request.defaultExtension = NStr("png");
        XSaveFileDialog presenter;
        NFilePath path;
        int index = -1;
        EXPECT_EQ(presenter.RunSaveFileDialog(request, path, index), c.chosen);
        EXPECT_EQ(boxes.boxes.size(), c.questions);
        EXPECT_EQ(std::string(path.GetText()), c.chosen ? folder / c.path : "");
    }
}
} // namespace

namespace
{
/// Presses Esc in the dialog that shows; true when the dialog closed on it (else it is
/// cancelled by program after the wait limit, so that the test goes on). The toolkit shows no
/// moment at which a native dialog has taken the keyboard, and a key typed before is lost: Esc
/// comes again every 2 s while the dialog stays open. The first comes once the dialog's loop has
/// nothing left to handle: the file chooser closed while it still fills its lists reports
/// criticals. Everything runs from timers and idle passes of the dialog's own modal loop: a loop
/// nested in it would take the dialog's end.
template <class Dialog>
bool ClosesOnEsc(const std::function<bool()>& run)
{
    Dialog* shown = nullptr;
    bool cancelled = false;
    bool pressed = false;
    std::chrono::steady_clock::time_point end;
    const auto firstPress = [&](wxIdleEvent& event)
    {
        event.Skip();
        if (shown == nullptr || pressed)
            return;
        const wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        if (loop != nullptr && loop->Pending())
        {
            event.RequestMore();
            return;
        }
        pressed = true;
        shown->Raise();
        (void)wxUIActionSimulator().Char(WXK_ESCAPE);
    };
    wxTheApp->Bind(wxEVT_IDLE, firstPress);
    wxTimer esc;
    esc.Bind(wxEVT_TIMER,
             [&](wxTimerEvent&)
             {
                 if (std::chrono::steady_clock::now() >= end)
                 {
                     esc.Stop();
                     cancelled = true;
                     shown->EndModal(wxID_CANCEL);
                     return;
                 }
                 // The keyboard goes to the dialog, with or without a window manager.
                 shown->Raise();
                 (void)wxUIActionSimulator().Char(WXK_ESCAPE);
             });
    ModalDialogDriver<Dialog> driver(
        [&](Dialog& dialog)
        {
            shown = &dialog;
            end = std::chrono::steady_clock::now() + kWaitLimit;
            wxWakeUpIdle();
            (void)esc.Start(2000);
        });
    EXPECT_FALSE(run());
    esc.Stop();
    wxTheApp->Unbind(wxEVT_IDLE, firstPress);
    EXPECT_TRUE(driver.shown);
    return driver.shown && !cancelled;
}

TEST(XFileDialogs, CloseOnEsc)
{
    ToolkitCriticals::TolerateChooserLeftovers(); // each dialog closes as soon as it can
    TempFolder folder;
    ShownApplication shown;
    const QFileDialog::Request request = ImageRequest(folder.Path());
    XSaveFileDialog files;
    EXPECT_TRUE(ClosesOnEsc<wxFileDialog>(
        [&]
        {
            NFilePathArray paths;
            int index = 0;
            return files.RunLoadFileDialog(request, paths, index);
        }))
        << "open";
    EXPECT_TRUE(ClosesOnEsc<wxFileDialog>(
        [&]
        {
            NFilePath path;
            int index = 0;
            return files.RunSaveFileDialog(request, path, index);
        }))
        << "save";
    XSetFolderDialog folders;
    QSetFolderDialog::Request folderRequest;
    folderRequest.title = NStr("Search");
    folderRequest.folder = request.folder;
    EXPECT_TRUE(ClosesOnEsc<wxDirDialog>(
        [&]
        {
            NFilePath chosen;
            return folders.RunFolderDialog(folderRequest, chosen);
        }))
        << "folder";
    EXPECT_TRUE(shown.frame->IsEnabled());
}
} // namespace
