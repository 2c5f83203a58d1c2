#include "ui/WindowCommand.h"

#include "MessageRecorder.h"
#include "FakeCommandHost.h"
#include "CommandRoot.h"
#include "FakeWindowPeer.h"
#include "UiFakes.h"
#include "base/NBigString.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "command/NParameterList.h"
#include "command/NUndoList.h"
#include "ui/QApplication.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QMessage.h"
#include "ui/QWindowContainer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr int kCopy = 39006;

/// A report window whose copy to the clipboard records itself as a window command.
class ReportWindow : public TestWindow
{
public:
    ReportWindow(QWindowContainer* container, QCommander* super, const char* title)
        : TestWindow(container, super)
    {
        SetTitle(NStr(title));
    }

    bool DoCommand(QMessage& message) override
    {
        if (message.number != kCopy)
            return TestWindow::DoCommand(message);
        ++copies;
        WindowCommand::Record(*this, kCopy, NStr("Copy to clipboard"));
        return true;
    }

    int copies = 0;
};

/// The script of one "Window Command" element naming the window id and command number.
std::string ScriptFor(int id, int number)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Script><Window_Command><Window>"
           "<Title>Peaks</Title><Id>" +
           std::to_string(id) + "</Id></Window><Cmd_Id>" + std::to_string(number) +
           "</Cmd_Id><Cmd_Name>Copy to clipboard</Cmd_Name></Window_Command></Script>";
}

/// Two report windows under a commander that logs what reaches it; the window command is
/// registered as the command table registers it.
class WindowCommandTest : public ::testing::Test
{
protected:
    WindowCommandTest()
    {
        NUndoList::GetGlobal().Clear();
        peaks = new ReportWindow(&container, &chain, "Peaks");
        spectra = new ReportWindow(&container, &chain, "Spectra");
    }
    ~WindowCommandTest() override
    {
        container.DeleteAll();
        QDelayedCallbackManager::Get().DeleteAll();
        NUndoList::GetGlobal().Clear();
    }

    void Replay(const std::string& script)
    {
        NCommandManager::Instance().RunScript(NStr("Replay"), NStr(script.c_str()));
    }

    /// The texts of the boxes shown after the script's confirmation question.
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> out;
        for (const MessageRecorder::Message& m : boxes.Messages())
            if (m.kind == NMessageKind::Error)
                out.push_back(m.text);
        return out;
    }

    FakeTimeline timeline;
    FakePeerFactory factory;
    FakeCommandHost host;
    MessageRecorder boxes; // says yes to running scripts
    WindowCommand command{NStr("Window Command"), 2, CommandContext::kAlways, 15, -1, true};
    std::string log;
    LoggingCommander chain{nullptr, "chain", 0, log};
    QWindowContainer container;
    ReportWindow* peaks = nullptr;
    ReportWindow* spectra = nullptr;
};

// A copy in a report window records one run of the window command naming the window and the
// command; written out as a script and replayed, it copies again in that window only.
TEST_F(WindowCommandTest, InteractiveRunIsRecordedAndReplaysOnTheSameWindow)
{
    QMessage copy(kCopy);
    ASSERT_TRUE(peaks->SendCommand(copy, true));

    NAction* recorded = NUndoList::GetGlobal().GetLast();
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(recorded->GetCommand(), &command);
    EXPECT_FALSE(recorded->IsUndoable());
    const NDynamicArray<NParameter*>& parameters = recorded->GetParameters();
    ASSERT_EQ(parameters.GetCount(), 3);
    EXPECT_EQ(Std(parameters[0]->Get(NStr("Title"))->GetString()), "Peaks");
    EXPECT_EQ(parameters[0]->Get(NStr("Id"))->GetInt(), peaks->GetScriptId());
    EXPECT_EQ(parameters[1]->GetInt(), kCopy);
    EXPECT_EQ(Std(parameters[2]->GetString()), "Copy to clipboard");

    NOutputXML out(NTagName(NStr("Script")));
    recorded->WriteXML(out);
    NBigString script;
    ASSERT_TRUE(out.WriteToString(script));
    NCommandManager::Instance().RunScript(NStr("Replay"), script);

    EXPECT_EQ(peaks->copies, 2);
    EXPECT_EQ(spectra->copies, 0);
    EXPECT_EQ(Errors(), std::vector<std::string>{});
}

// The replayed command goes to the window with the recorded id and to nothing else: not to
// another window, and not up the command chain when the window does not handle it.
TEST_F(WindowCommandTest, ReplayReachesOnlyTheRecordedWindow)
{
    const std::string stopped = "The script was stopped at the command: Window Command.";
    struct Case
    {
        const char* name;
        bool recordedWindow; // else an id no open window has
        int number;
        int peaksCopies;
        std::vector<std::string> errors;
    };
    const std::vector<Case> cases = {
        {"OpenWindow", true, kCopy, 1, {}},
        {"AbsentWindow", false, kCopy, 0, {stopped}},
        {"CommandTheWindowDoesNotHandle", true, 4242, 0, {stopped}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        peaks->copies = 0;
        log.clear();
        MessageRecorder caseBoxes;
        const int id = c.recordedWindow ? peaks->GetScriptId() : 90001;

        Replay(ScriptFor(id, c.number));

        EXPECT_EQ(peaks->copies, c.peaksCopies);
        EXPECT_EQ(spectra->copies, 0);
        EXPECT_EQ(log, "");
        std::vector<std::string> errors;
        for (const MessageRecorder::Message& m : caseBoxes.Messages())
            if (m.kind == NMessageKind::Error)
                errors.push_back(m.text);
        EXPECT_EQ(errors, c.errors);
    }
}

// A window that was closed since the recording is not found again, even when a window that
// replaced it is open.
TEST_F(WindowCommandTest, ReplayAfterTheWindowClosedDoesNothing)
{
    const int id = peaks->GetScriptId();
    ASSERT_TRUE(peaks->Close(false));
    ReportWindow* later = new ReportWindow(&container, &chain, "Peaks");

    Replay(ScriptFor(id, kCopy));

    EXPECT_EQ(later->copies, 0);
    EXPECT_EQ(spectra->copies, 0);
    EXPECT_EQ(Errors(),
              std::vector<std::string>{"The script was stopped at the command: Window Command."});
}

TEST_F(WindowCommandTest, NothingIsRecordedWhileTheApplicationCloses)
{
    QApplication application;
    application.Quit();
    const int before = NUndoList::GetGlobal().GetUndoStack().GetCount();

    QMessage copy(kCopy);
    ASSERT_TRUE(peaks->SendCommand(copy, true));

    EXPECT_EQ(peaks->copies, 1);
    EXPECT_EQ(NUndoList::GetGlobal().GetUndoStack().GetCount(), before);
    EXPECT_EQ(command.GetRecordedParameters().GetCount(), 0);
}
} // namespace
