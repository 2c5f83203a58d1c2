// "MS-Run Analysis Table", "Class Analysis Table" and "Set Displayed value" as the program
// registers them, on a match-set sheet: opening with the displayed value of a script or 0, and a
// recorded choice replayed without the tool bar.
#include "app/CommandExecutes.h"
#include "app/CommandTable.h"

#include "MessageRecorder.h"
#include "base/NBigString.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "command/ClickCmd.h"
#include "command/CommandContext.h"
#include "command/CommandHost.h"
#include "command/NCommandManager.h"
#include "command/NAction.h"
#include "command/NParameter.h"
#include "command/NParameterList.h"
#include "command/NUndoList.h"
#include "reports/NClassReport.h"
#include "reports/NGroupReport.h"
#include "reports/NGroupTable.h"
#include "reports/GroupHistoGrid.h"
#include "reports/GroupHistogramsPane.h"
#include "reports/HistogramsReport.h"
#include "reports/ReportColumnSets.h"
#include "sheets/SheetsCommandHost.h"
#include "statistics/DisplayedValueParam.h"
#include "statistics/GroupDatas.h"
#include "ui/QMessage.h"
#include "ui/QWindowContainer.h"

#include "AnalysisSheetWorld.h"
#include "SheetCommandTable.h"
#include "HistogramWorld.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace
{
// Drives registered commands on a match-set sheet and reads the outcome back from the report
// windows, the undo list and the recorded message boxes. Run executes a command directly inside a
// recording, while Replay sends script text through the command manager; both reach the same
// command objects by number. Find then picks the opened report off the sheet. Tests pump the event
// loop after opening, replaying or closing, so that queued window work is done before the next
// check. The undo list and the command manager are global and outlive a single test.
class AnalysisTableCommands : public ::testing::Test
{
protected:
    AnalysisTableCommands() { InstallAnalysisTableColumnSets(); }

    static NCmd& Command(int number)
    {
        // A wrong or unregistered number throws with the number as its text, because the reference
        // returned here cannot stand for "no command".
        NCmd* command = NCommandManager::Instance().FindCommand(number);
        if (command == nullptr)
            throw std::out_of_range(std::to_string(number));
        return *command;
    }

    /// The sheet's report of kind; null when it has none.
    template <class Report> Report* Find()
    {
        // Only the first window found counts, so a test that compares two Find results sees
        // whether the same report was reused, not whether a second one exists beside it.
        NDynamicArray<QBaseWindow*> found;
        world.sheet->GetWindows().FindWindows(Report::s_runtimeInfo, found);
        return found.GetCount() > 0 ? dynamic_cast<Report*>(found[0]) : nullptr;
    }

    /// The command run inside its recording, as the menu runs it.
    bool Run(int number)
    {
        // The record has to be a named local: it spans the whole run and ends on return, after
        // which the tests read the parameters it collected from the command.
        const NCommandManager::Record record(&Command(number));
        CommandContext context;
        return CommandExecutes::Run(Command(number), context);
    }

    void Replay(const std::string& body)
    {
        // The body is the bare command elements, one or several in a row; the Script root is added
        // here, so text that already has a root must go to RunScript directly.
        NCommandManager::Instance().RunScript(
            NStr("Replay"),
            NStr(("<?xml version=\"1.0\"?><Script>" + body + "</Script>").c_str()));
        analysis_world::AnalysisSheet::Pump();
    }

    analysis_world::AnalysisSheet world;
    // After the sheet's own hosts, so that commands see the sheets' host.
    CommandTableWorld commands;
    MessageRecorder boxes; // says yes to running scripts
};
} // namespace

TEST_F(AnalysisTableCommands, OpeningOutsideAScriptStartsAtValueAndRecordsZero)
{
    ASSERT_NE(world.sheet, nullptr);
    ASSERT_TRUE(Run(5954));
    analysis_world::AnalysisSheet::Pump();
    NGroupReport* report = Find<NGroupReport>();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->GetTable()->GetRowCount(), 3);
    EXPECT_EQ(report->GetGroupTable().GetData()->GetValueType(), 0);
    // Read before the command runs a second time below, since this is a reference into the command
    // and not a copy.
    const NDynamicArray<NParameter*>& recorded = Command(5954).GetRecordedParameters();
    // The value, then the window, which a replay opens under the same identifier.
    ASSERT_EQ(recorded.GetCount(), 2);
    EXPECT_EQ(std::string(recorded[0]->GetDefinition().GetName().GetName().GetText()),
              "Displayed value");
    EXPECT_EQ(recorded[0]->GetInt(), 0);
    EXPECT_EQ(std::string(recorded[1]->GetDefinition().GetName().GetName().GetText()), "Window");

    // Again: the same report comes to the front.
    ASSERT_TRUE(Run(5954));
    EXPECT_EQ(Find<NGroupReport>(), report);
    report->CloseWindow();
    analysis_world::AnalysisSheet::Pump();
}

TEST_F(AnalysisTableCommands, AScriptOpensWithItsDisplayedValue)
{
    ASSERT_NE(world.sheet, nullptr);
    // The element names are the command's and the parameter's names with underscores for the
    // spaces.
    Replay("<MS-Run_Analysis_Table><Displayed_value>2</Displayed_value></MS-Run_Analysis_Table>");
    NGroupReport* group = Find<NGroupReport>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetGroupTable().GetData()->GetValueType(), 2);
    EXPECT_EQ(group->GetChosenDisplayedValue(), 2);
    EXPECT_EQ(group->GetTable()->GetRowCount(), 3);
    // The class table runs on analysis-set sheets of two classes or more only.
    Replay("<Class_Analysis_Table><Displayed_value>4</Displayed_value></Class_Analysis_Table>");
    // The command is refused on this match-set sheet without an error box, which the loop over the
    // messages checks.
    EXPECT_EQ(Find<NClassReport>(), nullptr);
    for (const MessageRecorder::Message& message : boxes.Messages())
        EXPECT_NE(message.kind, NMessageKind::Error) << message.text << " " << message.detail;
    group->CloseWindow();
    analysis_world::AnalysisSheet::Pump();
}

TEST_F(AnalysisTableCommands, ARecordedDisplayedValueReplaysOnTheTable)
{
    ASSERT_NE(world.sheet, nullptr);
    // The list is shared by the whole process; emptied here, so that GetLast cannot return an
    // action left by an earlier test.
    NUndoList::GetGlobal().Clear();
    ASSERT_TRUE(Run(5954));
    analysis_world::AnalysisSheet::Pump();
    NGroupReport* report = Find<NGroupReport>();
    ASSERT_NE(report, nullptr);
    analysis_world::ChoiceToolPeer* bar = analysis_world::ChoiceBarPeer::last;
    ASSERT_NE(bar, nullptr);
    // Bound by reference, so the selection is written into the bar itself, where the report's
    // command handler picks it up.
    for (auto& [entry, choice] : bar->choices)
        if (entry->number == NGroupReport::kDisplayedValueCommand)
            choice.selection = 3; // "Normalized"
    QMessage message(NGroupReport::kDisplayedValueCommand);
    ASSERT_TRUE(report->DoCommand(message));
    NAction* recorded = NUndoList::GetGlobal().GetLast();
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(recorded->GetCommand(), &Command(39108));
    // The action is written under a Script root, which makes the output a complete script for
    // RunScript.
    NOutputXML out(NTagName(NStr("Script")));
    recorded->WriteXML(out);
    NBigString script;
    ASSERT_TRUE(out.WriteToString(script));

    // Moves the table off 3 first, so that the 3 found after the script can only come from the
    // replay.
    ASSERT_TRUE(report->SetDisplayedValue(0));
    EXPECT_EQ(report->GetChosenDisplayedValue(), 0);
    NCommandManager::Instance().RunScript(NStr("Replay"), script);
    EXPECT_EQ(report->GetGroupTable().GetData()->GetValueType(), 3);
    EXPECT_EQ(report->GetChosenDisplayedValue(), 3);

    // Outside a script the command does nothing.
    CommandContext context;
    EXPECT_FALSE(CommandExecutes::Run(Command(39108), context));
    report->CloseWindow();
    analysis_world::AnalysisSheet::Pump();
}

TEST_F(AnalysisTableCommands, TheHistogramsOpenWithAScriptsValueAndReplayTheirRecordedChoices)
{
    ASSERT_NE(world.sheet, nullptr);
    const histogram_world::PlaceholderBarFactory placeholders;
    NUndoList::GetGlobal().Clear();
    Replay("<MS-Run_Analysis_Histograms><Displayed_value>2</Displayed_value>"
           "</MS-Run_Analysis_Histograms>");
    auto* report = Find<GroupHistogramsReport>();
    ASSERT_NE(report, nullptr);
    const GroupHistoGrid& grid = report->GetHistogramsPane().GetHistoGrid();
    EXPECT_EQ(grid.GetValueKind(), 2);
    EXPECT_EQ(report->GetChosenValueKind(), 2);
    EXPECT_EQ(report->GetItemCount(), 3);

    // "Set Displayed value" and "Set Histogram Display mode" as the user makes them, replayed
    // onto the report after it changed again.
    report->SetDisplayMode(1, true, false);
    NAction* mode = NUndoList::GetGlobal().GetLast();
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->GetCommand(), &Command(39115));
    RecordSetDisplayedValue(*report, 3);
    NAction* value = NUndoList::GetGlobal().GetLast();
    // A different pointer shows that the value became an undo step of its own and was not merged
    // into the mode's.
    ASSERT_NE(value, mode);
    EXPECT_EQ(value->GetCommand(), &Command(39108));
    std::string body;
    // Joins both actions into one body in the order they were made. Each is written with its own
    // root, which is cut away because Replay adds one around the whole.
    for (NAction* action : {mode, value})
    {
        NOutputXML out(NTagName(NStr("Script")));
        action->WriteXML(out);
        NBigString script;
        ASSERT_TRUE(out.WriteToString(script));
        std::string text(script.GetText());
        const std::size_t open = text.find("<Script>");
        const std::size_t close = text.rfind("</Script>");
        ASSERT_NE(open, std::string::npos);
        // 8 is the length of "<Script>". With "<Script>AB</Script>", open is 0 and close is 10, so
        // 2 characters from position 8 are taken: "AB".
        body += text.substr(open + 8, close - open - 8);
    }
    // Turns both flags round from the recorded true and false, so the sorted and adaptive checks
    // below depend on the replay.
    report->SetDisplayMode(0, false, true);
    Replay(body);
    EXPECT_EQ(grid.GetValueKind(), 3);
    EXPECT_TRUE(grid.IsSorted());
    EXPECT_FALSE(grid.IsAdaptive());

    // Outside a script both do nothing.
    CommandContext context;
    EXPECT_FALSE(CommandExecutes::Run(Command(39115), context));
    EXPECT_FALSE(CommandExecutes::Run(Command(39108), context));
    for (const MessageRecorder::Message& message : boxes.Messages())
        EXPECT_NE(message.kind, NMessageKind::Error) << message.text << " " << message.detail;
    report->CloseWindow();
    analysis_world::AnalysisSheet::Pump();
}
