#include "native/XSetFolderDialog.h"

#include "ModalDialogDriver.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <wx/dirdlg.h>

#include <string>

// The file chooser goes on filling its lists after it closed: each test of these suites runs
// in a process of its own (tests/CMakeLists.txt), so that none meets another's leftovers.
namespace
{
using FolderDialogDriver = ModalDialogDriver<wxDirDialog>;

QSetFolderDialog::Request SearchRequest(const std::string& folder)
{
    QSetFolderDialog::Request request;
    request.title = NStr("Search file run.ims");
    request.prompt = NStr("Look in:");
    request.folder = NFilePath(NFilePath::Empty(), NStr(folder.c_str()));
    return request;
}

TEST(XSetFolderDialog, ShowsTheRequestAndNeedsAChosenFolder)
{
    TempFolder folder;
    std::string title;
    std::string prompt;
    long style = 0;
    FolderDialogDriver driver(
        [&](wxDirDialog& dialog)
        {
            title = std::string(dialog.GetTitle().utf8_str());
            prompt = std::string(dialog.GetMessage().utf8_str());
            style = dialog.GetWindowStyle();
            // OK without a folder chosen in the chooser.
            dialog.EndModal(wxID_OK);
        });
    XSetFolderDialog presenter;
    NFilePath chosen;
    EXPECT_FALSE(presenter.RunFolderDialog(SearchRequest(folder.Path()), chosen));
    EXPECT_TRUE(driver.shown);
    EXPECT_EQ(title, "Search file run.ims");
    EXPECT_EQ(prompt, "Look in:");
    EXPECT_NE(style & wxDD_DIR_MUST_EXIST, 0);
    EXPECT_TRUE(chosen.IsEmpty());
}

TEST(XSetFolderDialog, CancelIsNoChoice)
{
    TempFolder folder;
    FolderDialogDriver driver([](wxDirDialog& dialog) { dialog.EndModal(wxID_CANCEL); });
    XSetFolderDialog presenter;
    NFilePath chosen;
    EXPECT_FALSE(presenter.RunFolderDialog(SearchRequest(folder.Path()), chosen));
    EXPECT_TRUE(driver.shown);
    EXPECT_TRUE(chosen.IsEmpty());
}
} // namespace
