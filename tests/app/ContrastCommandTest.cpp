// "Contrast Mapping" replayed by a script over a real sheet: the mapping goes to the MS-Runs
// of the selected panes, without a window, and is undone run by run.
#include "GelWorld.h"
#include "MessageRecorder.h"
#include "SheetPanesWorld.h"
#include "app/ClickCommandsGelHost.h"
#include "app/CommandExecutes.h"
#include "app/CommandTable.h"
#include "command/ClickCmd.h"
#include "command/CommandContext.h"
#include "command/CommandHost.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "display/ContrastWindowHost.h"
#include "numeric/MappingImageToPixmap.h"
#include "sheets/SheetsCommandHost.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
/// The sheet mode with the fixture's sheet current.
class CurrentSheetHost : public SheetsCommandHost
{
public:
    int GetApplicationMode() override { return 2; }
    Sheet* GetCurrentSheet() override { return sheet; }
    // Falls back to the fixture's run when the base class finds no open gel for the identity, so
    // that an undo record can reach the run although the application has not opened it.
    Gel* GetOpenGel(const NAction::GelIdentity& identity) override
    {
        Gel* gel = SheetsCommandHost::GetOpenGel(identity);
        return gel != nullptr ? gel : onlyGel;
    }

    Sheet* sheet = nullptr;
    Gel* onlyGel = nullptr;
};

/// A contrast window that logs what the command asks of it.
class LoggedWindow : public ContrastWindowHost
{
public:
    // Takes the place of the installed host and keeps the previous one for the destructor to put
    // back. Copying is deleted because a copy's destructor would restore that host a second time,
    // while the original is still in use.
    LoggedWindow() : m_previous(Install(this)) {}
    LoggedWindow(const LoggedWindow&) = delete;
    LoggedWindow& operator=(const LoggedWindow&) = delete;
    ~LoggedWindow() override { Install(m_previous); }
    bool IsShown() override { return shown; }
    bool Open() override
    {
        log += "open ";
        // The flag is what IsShown answers, so the next run of the toggle sees an open window and
        // closes it.
        shown = true;
        return true;
    }
    void Close() override
    {
        log += "close ";
        shown = false;
    }

    bool shown = false;
    std::string log;

private:
    ContrastWindowHost* m_previous;
};

// The values are inserted as they stand, so they must already be well-formed XML elements.
std::string Script(const std::string& values)
{
    return "<?xml version=\"1.0\"?><Script><Contrast_Mapping>" + values +
           "</Contrast_Mapping></Script>";
}

class ContrastCommandTest : public SheetPanesWorld
{
protected:
    ContrastCommandTest()
    {
        m_previousHost = CommandHost::Install(&m_host);
        // Commands left in the shared registry go first, so that none is registered twice; the
        // click commands then come before the table, the order that the command table's test
        // expects.
        NCommandManager::Instance().DeleteAllCommands();
        RegisterGlobalClickCommands();
        BuildCommandTable();
        CommandExecutes::InstallShellExecutes();
        NUndoList::GetGlobal().Clear();
        MappingImageToPixmap start;
        // The known starting point that the tests compare with after an undo or when nothing may
        // change.
        start.SetMapping(ColorMapping(0, 4096, 1.0f, 0, false));
        (void)m_gel->SetContrastMapping(start, false);
        m_host.onlyGel = m_gel.Get();
        m_host.sheet = AddSheet(0, {"s:left", "s:right"});
    }
    ~ContrastCommandTest() override
    {
        // The records are cleared before the commands they name are deleted.
        NUndoList::GetGlobal().Clear();
        NCommandManager::Instance().DeleteAllCommands();
        (void)CommandHost::Install(m_previousHost);
    }

    // Returned by value, so a result is a snapshot that later changes of the run do not touch.
    ColorMapping Mapping() { return *m_gel->GetContrastMapping(); }

    CurrentSheetHost m_host;
    CommandHost* m_previousHost = nullptr;
    MessageRecorder m_boxes;
    LoggedWindow m_window;
};
} // namespace

TEST_F(ContrastCommandTest, AScriptRemapsTheSelectedRunsWithoutTheWindowAndUndoSwapsBack)
{
    m_panes["left"]->ChangeState(NVisualObject::kSetSelected);
    // Counted beforehand because setting up the fixture may already have left records; the test
    // then asks for exactly one more.
    const int records = m_gel->GetUndoList().GetUndoStack().GetCount();
    const std::string values = "<Min_Gray>100</Min_Gray><Max_Gray>900</Max_Gray>"
                               "<Bending>0</Bending><Colors>99</Colors><Invert>1</Invert>";
    NCommandManager::Instance().RunScript(NStr("Test"), NStr(Script(values).c_str()));
    // rfind with position 0 matches only at the very start of the text, so any box other than the
    // question whether to execute fails here, such as one saying that the script was stopped.
    for (const auto& message : m_boxes.Messages())
        EXPECT_EQ(message.text.rfind("Do you want to execute", 0), 0u) << message.text;
    EXPECT_EQ(m_window.log, "");
    // The bending raised to the least one, the unknown colour table back to grey.
    EXPECT_TRUE(Mapping().IsEqual(ColorMapping(100, 900, 0.01f, 0, true)));
    // The script's batch holds the run's record.
    ASSERT_EQ(m_gel->GetUndoList().GetUndoStack().GetCount(), records + 1);

    // True undoes the batch and false redoes it, so the mapping goes from 100 .. 900 back to 0 ..
    // 4096 and then to 100 .. 900 again.
    m_gel->GetUndoList().UndoRedoBatch(true, 0xFF);
    EXPECT_TRUE(Mapping().IsEqual(ColorMapping(0, 4096, 1.0f, 0, false)));
    m_gel->GetUndoList().UndoRedoBatch(false, 0xFF);
    EXPECT_TRUE(Mapping().IsEqual(ColorMapping(100, 900, 0.01f, 0, true)));
}

TEST_F(ContrastCommandTest, WithoutAScriptTheToggleOpensAndClosesTheWindow)
{
    NCommandManager& manager = NCommandManager::Instance();
    EXPECT_TRUE(manager.RunCommand(6262));
    EXPECT_EQ(m_window.log, "open ");
    EXPECT_TRUE(manager.RunCommand(6262));
    EXPECT_EQ(m_window.log, "open close ");
    EXPECT_TRUE(Mapping().IsEqual(ColorMapping(0, 4096, 1.0f, 0, false)));
}

// Limits, bending and colours in the script all differ from the fixture's mapping, so applying any
// of them by mistake would show in the comparison.
TEST_F(ContrastCommandTest, AScriptWithNothingSelectedChangesNoRun)
{
    const std::string values = "<Min_Gray>100</Min_Gray><Max_Gray>900</Max_Gray>"
                               "<Bending>2</Bending><Colors>3</Colors><Invert>0</Invert>";
    NCommandManager::Instance().RunScript(NStr("Test"), NStr(Script(values).c_str()));
    EXPECT_TRUE(Mapping().IsEqual(ColorMapping(0, 4096, 1.0f, 0, false)));
}
