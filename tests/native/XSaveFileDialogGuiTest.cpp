#include "native/XSaveFileDialog.h"

#include "GuiLoop.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>

namespace
{
/// Acts once on the file dialog that shows, from a timer of the dialog's own modal loop. The
/// native file dialog is no top-level window of the toolkit's list: the modal hook finds it.
class FileDialogDriver : public wxModalDialogHook
{
public:
    explicit FileDialogDriver(std::function<void(wxFileDialog&)> act) : m_act(std::move(act))
    {
        Register();
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Look(); });
        (void)m_timer.Start(20);
    }
    ~FileDialogDriver() override { Unregister(); }

    bool shown = false;

protected:
    int Enter(wxDialog* dialog) override
    {
        m_dialog = dynamic_cast<wxFileDialog*>(dialog);
        return wxID_NONE;
    }
    void Exit(wxDialog*) override { m_dialog = nullptr; }

private:
    void Look()
    {
        if (m_dialog == nullptr || !m_dialog->IsShown() || shown)
            return;
        shown = true;
        m_timer.Stop();
        m_act(*m_dialog);
    }

    std::function<void(wxFileDialog&)> m_act;
    wxFileDialog* m_dialog = nullptr; // the one in its modal run
    wxTimer m_timer;
};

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
            (void)RunLoopUntil([&] { return dialog.GetPath() == chosen; }, std::chrono::seconds(5));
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
