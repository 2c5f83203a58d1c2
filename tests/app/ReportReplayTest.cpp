/*
 * Runs small XML scripts through the command manager and checks which command numbers reach a
 * report window. The fixture puts one ReportWindow into a container, with a logging commander
 * above it: the window's received list shows what was delivered, and log shows what travelled on
 * up the chain. Scripts name the window by its script id, and an id raised by 1000 plays the part
 * of a closed window.
 */
#include "AppCommandWorld.h"
#include "CommandRoot.h"
#include "FakeWindowPeer.h"
#include "MessageRecorder.h"
#include "UiFakes.h"
#include "command/CommandContext.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QMessage.h"
#include "ui/QWindowContainer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The two report replay commands: only a running script names their window, which gets the
// command with propagation off and answers for it.
namespace
{
/// A report window that keeps the commands it was sent and answers with its own flag.
class ReportWindow : public TestWindow
{
public:
    ReportWindow(QWindowContainer* container, QCommander* super) : TestWindow(container, super)
    {
        SetTitle(NStr("Peaks"));
    }
    bool DoCommand(QMessage& message) override
    {
        // Recorded before the answer is given, so a refused command is listed too.
        received.push_back(message.number);
        return answer;
    }
    std::vector<int> received;
    bool answer = true;
};

class ReportReplay : public AppCommandWorld
{
protected:
    ReportReplay() { window = new ReportWindow(&container, &chain); }
    ~ReportReplay() override
    {
        // The windows go while chain and container still exist; members are destroyed only after
        // this body has ended.
        container.DeleteAll();
        QDelayedCallbackManager::Get().DeleteAll();
    }

    // Adds the XML declaration and the Script root, so body holds just the command elements, run
    // in their order.
    void Replay(const std::string& body)
    {
        NCommandManager::Instance().RunScript(
            NStr("Replay"),
            NStr(("<?xml version=\"1.0\"?><Script>" + body + "</Script>").c_str()));
    }
    // WindowList("Window", 7) gives <Window><Title>Peaks</Title><Id>7</Id></Window>; the title is
    // the one ReportWindow sets for itself.
    [[nodiscard]] std::string WindowList(const char* element, int id) const
    {
        return std::string("<") + element + "><Title>Peaks</Title><Id>" + std::to_string(id) +
               "</Id></" + element + ">";
    }

    FakeTimeline timeline;
    FakePeerFactory factory;
    MessageRecorder boxes; // says yes to running scripts
    std::string log;
    LoggingCommander chain{nullptr, "chain", 0, log};
    QWindowContainer container;
    ReportWindow* window = nullptr;
};
} // namespace

TEST_F(ReportReplay, OutsideAScriptNothingIsSent)
{
    for (const int number : {39116, 39113})
    {
        SCOPED_TRACE(number);
        CommandContext context;
        EXPECT_FALSE(CommandExecutes::Run(Command(number), context));
    }
    EXPECT_TRUE(window->received.empty());
}

TEST_F(ReportReplay, AScriptSendsToTheWindowOfItsId)
{
    const int id = window->GetScriptId();
    Replay("<Select_MS-Run_Objects_from_Report>" + WindowList("Window", id) +
           "</Select_MS-Run_Objects_from_Report>"
           "<Create_Report_from_Report>" + WindowList("From_Window", id) +
           "<Cmd_Id>39108</Cmd_Id></Create_Report_from_Report>");
    // The selection arrives under its own number, 39116, while the creation passes on the number
    // in its Cmd_Id, 39108, and not its own 39113.
    EXPECT_EQ(window->received, (std::vector<int>{39116, 39108}));
    // Neither went on up the chain.
    EXPECT_EQ(log, "");
}

TEST_F(ReportReplay, AClosedWindowOrARefusalStopsTheScript)
{
    // The window refuses from here on. The first script does not get that far, since its id
    // matches no window; the second delivers 39116, is refused, and the last message box names the
    // command.
    window->answer = false;
    const int id = window->GetScriptId();
    Replay("<Select_MS-Run_Objects_from_Report>" + WindowList("Window", id + 1000) +
           "</Select_MS-Run_Objects_from_Report>");
    EXPECT_TRUE(window->received.empty());
    Replay("<Select_MS-Run_Objects_from_Report>" + WindowList("Window", id) +
           "</Select_MS-Run_Objects_from_Report>");
    EXPECT_EQ(window->received, (std::vector<int>{39116}));
    EXPECT_NE(boxes.Messages().back().text.find("Select MS-Run Objects from Report"),
              std::string::npos);
}

TEST_F(ReportReplay, ARecordNamingTheNewReportReadsToo)
{
    const int id = window->GetScriptId();
    // Each record carries two windows, and only From_Window decides the delivery. The second
    // record has the open window's id in its Window element, yet 39115 does not arrive because its
    // From_Window is id + 1000.
    Replay("<Create_Report_from_Report>" + WindowList("From_Window", id) +
           "<Cmd_Id>39114</Cmd_Id>" + WindowList("Window", id + 1000) +
           "</Create_Report_from_Report>"
           "<Create_Report_from_Report>" + WindowList("From_Window", id + 1000) +
           "<Cmd_Id>39115</Cmd_Id>" + WindowList("Window", id) +
           "</Create_Report_from_Report>");
    EXPECT_EQ(window->received, (std::vector<int>{39114})) << "the second names a closed window";
}
