// The History, Script and Undo windows and the about box over the program's shell: three runs,
// the History window with its filter, a script made of them, saved, reopened and run as one undo
// step, the undo list over that step, and the about box; screenshots of each.

#include "DialogSteps.h"
#include "GuiLoop.h"
#include "RunXmllint.h"
#include "ShellWindow.h"
#include "TempFolder.h"
#include "app/AboutBox.h"
#include "app/ActionLists.h"
#include "app/ActionTreeItems.h"
#include "app/HistoryWindow.h"
#include "app/ScriptWindow.h"
#include "app/UndoDialog.h"
#include "base/NFilePath.h"
#include "command/CommandContext.h"
#include "command/NAction.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "msrun/MSImageFile.h"
#include "platform/SystemServices.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QEditField.h"
#include "ui/QGroupingCaption.h"
#include "ui/QMessage.h"
#include "ui/QPopUpList.h"
#include "ui/QPushText.h"
#include "ui/QScrollList.h"
#include "ui/QStaticText.h"
#include "ui/QTreeCtrl.h"
#include "ui/QWindowPeer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// Writes a flat image, the same row of 400 values of 100 added 200 times, then opens the file as a
// new run and loads its image. The row length has to match the width given to the writer. Failed
// expectations are reported but do not stop the caller.
Ptr<Gel> WriteRun(const std::string& path)
{
    NFilePath file;
    file.Set(NFilePath::Empty(), NStr(path.c_str()));
    MSImageFile::Writer writer;
    EXPECT_TRUE(writer.Open(file, QPoint(400, 200), 100.0, 0.5, 0.0, 1.0));
    const std::vector<std::int32_t> row(400, 100);
    for (int y = 0; y < 200; ++y)
        (void)writer.AddRow(row);
    EXPECT_TRUE(writer.Close());
    Ptr<Gel> gel;
    CreateGelForNewFile(file, gel);
    EXPECT_TRUE(gel->EnsureImage());
    return gel;
}

// Walks the whole window list without stopping at a match, so with several windows of the type the
// last one listed is returned, and null when there is none.
template <class T> T* OpenWindowOf()
{
    T* found = nullptr;
    for (QWindow* window : QWindow::GetAllWindows())
        if (auto* typed = dynamic_cast<T*>(window))
            found = typed;
    return found;
}

// Reads only the root's direct children, so parameters nested under an action do not appear. A
// window without a root gives an empty list, the same answer as a root without children.
std::vector<std::string> Lines(NActionReport& window)
{
    std::vector<std::string> out;
    if (QTreeItem* root = window.GetRoot())
    {
        QTreeItemArray items;
        root->GetChildren(items, 0, 0);
        for (QTreeItem* item : items)
        {
            NString text;
            item->GetText(text);
            out.emplace_back(text.GetText());
        }
    }
    return out;
}

// Adds to whatever is selected already and needs a window that has a root.
void SelectAll(NActionReport& window)
{
    QTreeItemArray items;
    window.GetRoot()->GetChildren(items, 0, 0);
    for (QTreeItem* item : items)
        item->SetSelected(nullptr, true);
}

// Runs the real shell with one sheet holding one selected pane, so commands are run by number
// through the command manager as the program would run them.
class ActionWindowsGui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<ShellWindow>(home.Path());
        InstallUndoDialogChooser();
        sheets = window->App().GetSheetsManager();
        ASSERT_NE(sheets, nullptr);
        alpha = WriteRun(home / "alpha.ims");
        sheet = sheets->CreateSheet(NStr("Runs"), SheetsManager::kRawDataSheet);
        ASSERT_NE(sheet, nullptr);
        pane = sheet->AddPane(*alpha, NStr("A"), 0);
        ASSERT_NE(pane, nullptr);
        sheet->SelectAllPanes(true);
        NCommandManager& commands = NCommandManager::Instance();
        // Whether a command can run depends on the context, which is refreshed on each pass. The
        // wait ends once the sheet is current, layout has given the pane a width and the first
        // zoom command is ready; without it the commands run by the tests could be refused.
        ASSERT_TRUE(RunLoopUntil(
            [&]
            {
                commands.UpdateContext();
                return sheets->GetCurrentSheet() == sheet && pane->GetSize().x > 0 &&
                       commands.FindCommand(40232)->CanRun();
            }));
        RunLoopFor(std::chrono::milliseconds(200));
    }

    void TearDown() override
    {
        UninstallUndoDialogChooser();
        // The pointer does not own the pane, so it is cleared before the window is destroyed.
        pane = nullptr;
        window.reset();
    }

    TempFolder home;
    FirstButton answers;
    std::unique_ptr<ShellWindow> window;
    SheetsManager* sheets = nullptr;
    Ptr<Gel> alpha;
    Sheet* sheet = nullptr;
    GelPane* pane = nullptr;
};
} // namespace

TEST_F(ActionWindowsGui, HistoryMakesAScriptThatRunsAsOneUndoStep)
{
    NCommandManager& commands = NCommandManager::Instance();
    // In order, these are the runs listed below as "Zoom Images 1:32", "Zoom Images 1:16" and
    // "Move Images Up". They come before the History window is opened, so the window has to show
    // actions recorded earlier.
    for (const int number : {40232, 40233, 6005})
        ASSERT_TRUE(commands.RunCommand(number)) << number;
    ASSERT_TRUE(commands.RunCommand(40281));
    HistoryWindow* history = OpenWindowOf<HistoryWindow>();
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(history->IsDocked());
    NString title;
    history->GetTitle(title);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that leaves the rest of the title open.
    EXPECT_EQ(std::string(title.GetText()).rfind("History (", 0), 0u) << title.GetText();
    // "Only Edit" hides the navigation runs; "All" shows them, oldest first.
    EXPECT_EQ(Lines(*history), std::vector<std::string>{});
    QPopUpList* filter = history->GetPopUpList(1350);
    ASSERT_NE(filter, nullptr);
    filter->SetSelection(kFilterAll);
    // Setting the selection is followed by the notification that stands for the user's pick, and
    // the list is read only after that.
    filter->NotifyAction(false);
    const std::vector<std::string> runs = {"Zoom Images 1:32", "Zoom Images 1:16",
                                           "Move Images Up"};
    EXPECT_EQ(Lines(*history), runs);
    RunLoopFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(SaveScreenshot(*history, "history-window.png"));

    SelectAll(*history);
    QMessage create(HistoryWindow::kCreateScriptCommand);
    ASSERT_TRUE(history->DoCommand(create));
    ScriptWindow* script = OpenWindowOf<ScriptWindow>();
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(Lines(*script), runs);
    RunLoopFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(SaveScreenshot(*script, "script-window.png"));

    // Saved through the save dialog, then reopened in a new window.
    const std::string path = home / "three.srt";
    // The same path answers both the save and the open dialog, so this object has to stay alive
    // until the open command below has run.
    ChoosingFileDialog dialogs({path});
    dialogs.savePaths = {path};
    QMessage save(NActionReport::kSaveCommand);
    ASSERT_TRUE(script->DoCommand(save));
    ASSERT_TRUE(std::filesystem::exists(path));
    // An exit code of 0 means xmllint could parse the saved script as XML.
    EXPECT_EQ(RunXmllint(path), 0);
    script->Close(true);
    ScriptWindow* reopened = OpenScriptWindow();
    QMessage open(NActionReport::kOpenCommand);
    ASSERT_TRUE(reopened->DoCommand(open));
    EXPECT_EQ(Lines(*reopened), runs);
    EXPECT_FALSE(reopened->GetPath().IsEmpty());

    // The run is one undo step named after the script.
    const int before = NUndoList::GetBatchNumber();
    QMessage run(ScriptWindow::kRunCommand);
    ASSERT_TRUE(reopened->DoCommand(run));
    // This shows only that a new batch was opened. That the whole run is one step is seen in the
    // undo list, where a single "Script" line stands above the earlier steps.
    EXPECT_GT(NUndoList::GetBatchNumber(), before);
    std::vector<std::string> lines;
    bool shot = false;
    // The step is set up before the command because the dialog is handled while the command runs.
    // It copies the texts out, since the list is gone by the time they are compared.
    DialogSteps steps({
        [&](QDialog& dialog)
        {
            NString dialogTitle;
            dialog.GetTitle(dialogTitle);
            EXPECT_STREQ(dialogTitle.GetText(), "Undo List");
            QScrollList* list = dialog.GetScrollList(UndoDialog::kListId);
            for (int i = 0; i < list->GetCount(); ++i)
            {
                NString text;
                list->GetItemText(i, text);
                lines.emplace_back(text.GetText());
            }
            RunLoopFor(std::chrono::milliseconds(150));
            shot = SaveScreenshot(dialog, "undo-dialog.png");
            // Button 1 would accept the dialog and undo the selection, so the step leaves by the
            // other button.
            dialog.GetPushText(2)->Click();
        },
    });
    EXPECT_TRUE(commands.RunCommand(40257));
    EXPECT_TRUE(shot);
    ASSERT_FALSE(lines.empty());
    // Names start at character 10: here 8 characters are skipped and two spaces are compared with
    // the name, while the next check skips all 10. The skipped characters are not checked.
    EXPECT_EQ(lines[0].substr(8), "  Script") << lines[0];
    // The first run's three steps come after it, newest first.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1].substr(10), "Move Images Up");
    reopened->Close(false);
    history->Close(false);
}

// Everything is measured inside the dialog step, while the controls exist, and compared after the
// command returns. The version set as "3.0.0" is expected to be shown as "Version 3.00 (" with
// more text behind it.
TEST_F(ActionWindowsGui, AboutBoxShowsTheVersionAndHidesWhatIsNotThere)
{
    SetProgramVersionInfo(NStr("3.0.0"), NStr(""));
    std::string title;
    std::string version;
    bool systemInfoShown = true;
    std::vector<std::string> shownLabels;
    int emptyFrames = 0;
    double unitsBelowFrames = 0.0;
    double unitsUnderButtons = 0.0;
    bool shot = false;
    DialogSteps steps({
        [&](QDialog& dialog)
        {
            // Every frame shown holds something, and the buttons follow the last one at the
            // distances of the resource, in dialog units (within the rounding of their pixels):
            // the notice frame is 52 units high.
            QRect lowest;
            for (int i = 0; i < dialog.GetControlCount(); ++i)
            {
                auto* frame = dynamic_cast<QGroupingCaption*>(dialog.GetControlAt(i));
                if (frame == nullptr || !frame->IsVisible())
                    continue;
                const QRect box = frame->GetRect();
                bool holds = false;
                for (int j = 0; j < dialog.GetControlCount(); ++j)
                {
                    const QControl* inner = dialog.GetControlAt(j);
                    const QRect r = inner->GetRect();
                    // A control counts only if it is visible and strictly inside the frame on all
                    // four sides. The frame itself is left out, and hidden controls do not count,
                    // so a frame around nothing but hidden labels is reported as empty.
                    holds = holds || (inner != frame && inner->IsVisible() && r.left > box.left &&
                                      r.right < box.right && r.top > box.top &&
                                      r.bottom < box.bottom);
                }
                emptyFrames += holds ? 0 : 1;
                if (box.bottom > lowest.bottom)
                    lowest = box;
            }
            // Turns pixels into dialog units and relies on the lowest visible frame being the
            // notice frame. If it measures 104 pixels, a unit is 2 pixels, so a gap of 46 pixels
            // to the button is 23 units and 14 pixels below it are 7.
            const double unit = (lowest.bottom - lowest.top) / 52.0;
            const QRect ok = dialog.FindControl(1)->GetRect();
            unitsBelowFrames = (ok.top - lowest.bottom) / unit;
            unitsUnderButtons = (dialog.GetPeer()->GetClientSize().y - ok.bottom) / unit;
            NString text;
            dialog.GetTitle(text);
            title = text.GetText();
            dialog.GetStaticText(AboutBox::kVersionId)->GetText(text);
            version = text.GetText();
            systemInfoShown = dialog.FindControl(AboutBox::kSystemInfoId)->GetPeer()->IsShown();
            for (int i = 0; i < dialog.GetControlCount(); ++i)
            {
                auto* caption = dynamic_cast<QStaticText*>(dialog.GetControlAt(i));
                if (caption == nullptr || !caption->GetPeer()->IsShown())
                    continue;
                caption->GetText(text);
                // Only texts ending in a colon are taken as labels. The length is tested first
                // because an empty text has no last character to read.
                if (text.GetLength() > 0 && text.GetText()[text.GetLength() - 1] == ':')
                    shownLabels.emplace_back(text.GetText());
            }
            RunLoopFor(std::chrono::milliseconds(150));
            shot = SaveScreenshot(dialog, "about-box.png");
            dialog.GetPushText(1)->Click();
        },
    });
    EXPECT_TRUE(NCommandManager::Instance().RunCommand(7201));
    EXPECT_EQ(title, "About Spexia");
    EXPECT_EQ(version.rfind("Version 3.00 (", 0), 0u) << version;
    EXPECT_FALSE(systemInfoShown);
    // The build names no web page and no support address: their labels go with them, and so
    // does their frame, whose room the box gives back.
    EXPECT_EQ(shownLabels, std::vector<std::string>{});
    EXPECT_EQ(emptyFrames, 0);
    EXPECT_NEAR(unitsBelowFrames, 23.0, 2.0);
    EXPECT_NEAR(unitsUnderButtons, 7.0, 2.0);
    EXPECT_TRUE(shot);
    // The empty label list and the frame count of 0 would also hold if the dialog had never
    // opened; this count shows that the step ran.
    EXPECT_EQ(steps.GetDone(), 1u);
}

TEST_F(ActionWindowsGui, ModifyTakesAValueThatDiffersOtherThanInLetterCase)
{
    struct Case
    {
        const char* name;
        const char* typed;
        const char* kept;
        bool modified;
    };
    const Case cases[] = {
        {"OnlyLetterCase", "ABC", "abc", false},
        {"NewValue", "7", "7", true},
    };
    // Each case loads its own script, so the modified mark checked at the end comes from that case
    // alone. The unchanged case also shows that loading a text does not set the mark.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptWindow* script = OpenScriptWindow();
        ASSERT_TRUE(script->LoadText(NStr("<Script><Set_Level><Tag>abc</Tag></Set_Level></Script>")));
        QTreeItemArray actions;
        script->GetRoot()->GetChildren(actions, 0, 0);
        QTreeItemArray values;
        actions[0]->GetChildren(values, 0, 0);
        // The first level under the root holds the actions and the second their parameters, so
        // this is the "Tag" item under "Set_Level".
        auto* value = dynamic_cast<ParameterItemScript*>(values[0]);
        ASSERT_NE(value, nullptr);
        std::string title;
        DialogSteps steps({
            [&](QDialog& dialog)
            {
                NString text;
                dialog.GetTitle(text);
                title = text.GetText();
                dialog.GetEditField(1300)->SetText(NStr(c.typed));
                dialog.GetPushText(1)->Click();
            },
        });
        // The call returns after the step has accepted the dialog, and its result tells whether
        // the value was replaced. Typing "ABC" over "abc" gives false and the old spelling stays.
        EXPECT_EQ(value->EditValue(), c.modified);
        EXPECT_EQ(title, "Modify 'Tag' value");
        EXPECT_EQ(std::string(value->GetValueText().GetText()), c.kept);
        EXPECT_EQ(script->GetTree()->IsModified(), c.modified);
        NString text;
        value->GetText(text);
        EXPECT_EQ(std::string(text.GetText()), std::string("Tag : '") + c.kept + "'");
        script->Close(false);
    }
}

TEST_F(ActionWindowsGui, UndoListAcceptsADoubleClickAndNothingWhenTheFilterLeavesNoLine)
{
    NCommandManager& commands = NCommandManager::Instance();
    for (const int number : {40232, 40233})
        ASSERT_TRUE(commands.RunCommand(number)) << number;
    // Taken after both zoom commands, so undoing the newest one moves the pane away from this
    // value.
    const ZoomScale zoomed = pane->GetPaneZoom();
    struct Case
    {
        const char* name;
        int filter;
        bool undone;
    };
    // The navigation steps are no edits: "Only Edit" lists none, and OK then undoes nothing.
    const Case cases[] = {{"OnlyEditLeavesNoLine", kFilterOnlyEdit, false},
                          {"DoubleClickAccepts", kFilterAll, true}};
    // The order of the cases matters: the first leaves the zoom alone, while the second undoes a
    // step, after which the first case's comparison with the starting zoom would fail.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // No list has a count of -1, so a dialog that never opened is not mistaken for an empty
        // list.
        int lines = -1;
        DialogSteps steps({
            [&](QDialog& dialog)
            {
                QPopUpList* filter = dialog.GetPopUpList(1350);
                filter->SetSelection(c.filter);
                filter->NotifyAction(false);
                QScrollList* list = dialog.GetScrollList(UndoDialog::kListId);
                lines = list->GetCount();
                if (lines == 0)
                {
                    dialog.GetPushText(1)->Click();
                    return;
                }
                list->SetSelected(0, true);
                list->SetDoubleClicked(true);
                // The notification comes last, because the dialog acts on it and needs the
                // selected row and the double click mark to be set by then.
                list->NotifyAction(false);
            },
        });
        EXPECT_TRUE(commands.RunCommand(40257));
        EXPECT_EQ(steps.GetDone(), 1u);
        EXPECT_FALSE(steps.HadToCancel());
        EXPECT_EQ(lines == 0, !c.undone);
        EXPECT_EQ(pane->GetPaneZoom() != zoomed, c.undone);
    }
    // The filter is shared beyond this dialog. The script test reads the undo list without
    // choosing a filter and needs navigation steps in it, so "All" is put back.
    UndoFilter() = kFilterAll;
}

TEST_F(ActionWindowsGui, RefreshAfterAPaneClosedTellsItsHistoryIsLost)
{
    // This reference keeps the run itself alive when its pane is closed below, so what goes away
    // is the pane and not the run.
    Ptr<Gel> beta = WriteRun(home / "beta.ims");
    GelPane* second = sheet->AddPane(*beta, NStr("B"), 0);
    ASSERT_NE(second, nullptr);
    sheet->SelectAllPanes(true);
    NCommandManager& commands = NCommandManager::Instance();
    // The window is opened only once the context holds both selected panes, so that the second one
    // is among them before it is closed.
    ASSERT_TRUE(RunLoopUntil(
        [&]
        {
            commands.UpdateContext();
            return commands.GetContext().GetSelectedPanes().GetCount() == 2;
        }));
    ASSERT_TRUE(commands.RunCommand(40281));
    HistoryWindow* history = OpenWindowOf<HistoryWindow>();
    ASSERT_NE(history, nullptr);
    // Boxes shown earlier are counted out, so the check below means that the refresh brought up
    // exactly one.
    const std::size_t before = answers.boxes.size();
    NDynamicArray<GelPane*> closing;
    (void)closing.Add(second);
    ASSERT_TRUE(sheet->ClosePanes(closing));
    QMessage refresh(HistoryWindow::kRefreshCommand);
    // The command still reports success when part of the history is lost; the loss is told only by
    // the message box.
    ASSERT_TRUE(history->DoCommand(refresh));
    ASSERT_EQ(answers.boxes.size(), before + 1);
    EXPECT_EQ(answers.boxes.back(), "Some MS-Runs history could not be reloaded");
    history->Close(false);
}
