/*
 * Follows the choice of a displayed value from the recorded history entry to its replay as a
 * script. The choice is recorded for one of two windows, written as XML, checked with xmllint and
 * run again, and the installed command then reads window and value back from the running script.
 * The fixture puts up the fakes, the command and the windows, and clears the shared undo list and
 * callbacks around each test.
 */
#include "statistics/DisplayedValueParam.h"

#include "CommandRoot.h"
#include "FakeCommandHost.h"
#include "FakeWindowPeer.h"
#include "MessageRecorder.h"
#include "RunXmllint.h"
#include "TempFolder.h"
#include "UiFakes.h"
#include "base/NBigString.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "command/Cmd.h"
#include "command/NUndoList.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QWindowContainer.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
/// "Set Displayed value" as the reports install it: replaying hands the value to the window.
class SetDisplayedValueCommand : public Cmd<kSetDisplayedValueCommand>
{
public:
    using Cmd<kSetDisplayedValueCommand>::Cmd;

    // Window and value come from the script being run; if they cannot be read, the command fails
    // and runs stays as it was.
    bool Execute(CommandContext&) override
    {
        if (!ReadScriptSetDisplayedValue(window, value))
            return false;
        ++runs;
        return true;
    }

    QWindow* window = nullptr;
    int value = -1;
    int runs = 0;
};

// Members are built in the order they are declared: the fakes come before the command and the
// windows, and log before chain, which keeps a reference to it.
class DisplayedValueParamTest : public ::testing::Test
{
protected:
    DisplayedValueParamTest()
    {
        // The undo list is shared by the whole process, so entries of an earlier test would
        // otherwise show up as the last one.
        NUndoList::GetGlobal().Clear();
        table = new TestWindow(&container, &chain);
        table->SetTitle(NStr("Class Analysis Table"));
        histograms = new TestWindow(&container, &chain);
        histograms->SetTitle(NStr("Class Analysis Histograms"));
    }
    ~DisplayedValueParamTest() override
    {
        // The container deletes the windows created with new, while the fakes they were built on
        // still exist.
        container.DeleteAll();
        QDelayedCallbackManager::Get().DeleteAll();
        NUndoList::GetGlobal().Clear();
    }

    FakeTimeline timeline;
    FakePeerFactory factory;
    FakeCommandHost host;
    MessageRecorder boxes; // says yes to running scripts
    SetDisplayedValueCommand command{
        NStr("Set Displayed value"), 2, CommandContext::kAlways, 15, -1, true};
    std::string log;
    LoggingCommander chain{nullptr, "chain", 0, log};
    QWindowContainer container;
    TestWindow* table = nullptr;
    TestWindow* histograms = nullptr;
};
} // namespace

// The choice recorded in the history, written as a script and replayed, reaches the same window
// with the same value.
TEST_F(DisplayedValueParamTest, RecordedChoiceReplaysOnTheSameWindow)
{
    // The second window is chosen: both have the same class and differ in title, so a replay that
    // simply took the first would be noticed.
    RecordSetDisplayedValue(*histograms, 3);
    NAction* recorded = NUndoList::GetGlobal().GetLast();
    ASSERT_NE(recorded, nullptr);
    // The action finds the command that the fixture installed, and it is kept for the history
    // without being undoable.
    EXPECT_EQ(recorded->GetCommand(), &command);
    EXPECT_FALSE(recorded->IsUndoable());

    NOutputXML out(NTagName(NStr("Script")));
    recorded->WriteXML(out);
    NBigString script;
    ASSERT_TRUE(out.WriteToString(script));
    TempFolder folder;
    TempFolder::WriteBytes(folder / "history.xml", script.GetText());
    EXPECT_EQ(RunXmllint(folder / "history.xml"), 0) << script.GetText();
    EXPECT_NE(std::string(script.GetText()).find("Displayed"), std::string::npos);

    NCommandManager::Instance().RunScript(NStr("Replay"), script);
    EXPECT_EQ(command.runs, 1);
    EXPECT_EQ(command.window, histograms);
    EXPECT_EQ(command.value, 3);
}

TEST_F(DisplayedValueParamTest, OutsideAScriptNothingIsRead)
{
    // The 7 and the null pointer must come through unchanged, as a failed read leaves its output
    // parameters alone.
    int value = 7;
    EXPECT_FALSE(GetScriptDisplayedValue(value));
    QWindow* window = nullptr;
    EXPECT_FALSE(ReadScriptSetDisplayedValue(window, value));
    EXPECT_EQ(value, 7);
    EXPECT_EQ(window, nullptr);
}
