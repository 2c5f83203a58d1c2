/*
 * Runs scripts from files and from plain text through the shared command manager and checks three
 * results: the boxes shown, the state of the MS-Runs and the shape of their undo lists. A script
 * that completes leaves one BatchUndo per touched list, while a failed one leaves its records
 * apart, so undo steps back command by command. The tests queue box answers and a dialog value
 * first, then run, then undo. The last test closes the circle: a history is written as XML,
 * replayed, and written again from the replayed records.
 */
#include "command/NCommandManager.h"

#include "ScriptWorld.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "command/ActionHistory.h"
#include "command/IntValue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Presenter = NTaskDialogPresenter;

NCommandManager& Manager()
{
    return NCommandManager::Instance();
}

// A script file must begin with this text, or it is refused with a "Read File" box. Script text
// handed straight to RunScript also runs without it.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The root must be "Script": a file with the root "History" is refused with a "Read XML" box.
std::string ScriptText(const std::string& body)
{
    return kDeclaration + "<Script>" + body + "</Script>";
}

// Level, grid and marks. Deleting marks takes 5 down to 0 when the locked ones go too, and to 2
// when they stay, so the third number shows which answer was used.
const GelState kInitial{0, 0, 5};

/// Title and main text of a box.
using Shown = std::pair<std::string, std::string>;

// Leaves out the icon, so whole runs of boxes compare as plain pairs. A test that cares about the
// icon reads recorder.boxes itself.
std::vector<Shown> ShownBoxes(const BoxRecorder& recorder)
{
    std::vector<Shown> out;
    for (const BoxRecorder::Box& box : recorder.boxes)
        out.emplace_back(box.title, box.text);
    return out;
}

/// The confirmation asked before a script runs.
Shown Confirmation(const std::string& lines)
{
    // The lines end with a line break after each command, so the question mark stands on a line of
    // its own: "Set_Level\n" gives "...execute:\nSet_Level\n?". The commands appear as spelled in
    // the script, not by their display names.
    return {"Run Script", "Do you want to execute:\n" + lines + "?"};
}

/// The actions as a script document in the file at path.
void WriteScript(const std::vector<NAction*>& actions, const std::string& path)
{
    NOutputXML out(NTagName(NStr("Script")));
    for (const NAction* action : actions)
        action->WriteXML(out);
    // A failing ASSERT returns from this helper only. The calling test goes on and then fails
    // where it reads or runs the file.
    ASSERT_TRUE(out.Save(NFilePath(NFilePath::Empty(), NStr(path.c_str()))));
}

/// Each recorded parameter as key and whole number (a list's first child's).
std::vector<std::pair<std::string, int>> Entries(const NDynamicArray<NParameter*>& parameters)
{
    // GetAt(0) is also called on a single value such as Delete_locked_marks, where it is expected
    // to give that value itself.
    std::vector<std::pair<std::string, int>> out;
    for (NParameter* p : parameters)
        out.emplace_back(p->GetDefinition().GetKey().GetText(), p->GetAt(0)->GetInt());
    return out;
}

class NCommandManagerScriptTest : public ScriptWorld
{
protected:
    // The global undo list outlives a test, so records left there by an earlier one could turn up
    // in the history that a later test writes.
    NCommandManagerScriptTest() { NUndoList::GetGlobal().Clear(); }
};

// Three commands, one a toggle and one asking a named question, run from a script file; each
// pushes a record on both MS-Runs' lists, which the completed script folds into one batch undo
// per list.
TEST_F(NCommandManagerScriptTest, ScriptFileRunsItsCommandsAndOneUndoTakesItBack)
{
    const std::string level = "<Set_Level><Level><Value>7</Value></Level></Set_Level>";
    // The lower-case element name is deliberate input: it must still find the command "Show Grid",
    // and the confirmation must repeat it as written.
    const std::string grid = "<show_grid><Grid><Shown>1</Shown></Grid></show_grid>";
    const std::string marksYes =
        "<Delete_Marks><Delete_locked_marks>1</Delete_locked_marks></Delete_Marks>";
    const std::string lines = "Set_Level\nshow_grid\nDelete_Marks\n";
    const Shown question{"Delete Marks", "Delete the locked marks too?"};
    struct Case
    {
        const char* name;
        std::string body;
        // What the Set Level dialog gives if it opens. It differs from the script's 7, so the
        // resulting level tells whether the dialog was used.
        int dialogValue;
        std::vector<int> answers; // of the boxes after the confirmation
        std::vector<Shown> shown;
        GelState after;
        int recordedAnswer; // recorded with "Delete Marks"
    };
    // With the Stop mark the dialog's 3 wins over the script's 7, giving {3, 1, 0}. With an empty
    // Delete_Marks element the question goes to the user; the second button means no, so 2 marks
    // stay and 0 is recorded, just as if the script had answered 0.
    const Case cases[] = {
        {"EverythingFromTheScript",
         level + grid + marksYes,
         0,
         {},
         {Confirmation(lines)},
         {7, 1, 0},
         1},
        {"ScriptAnswersNo",
         level + grid + "<Delete_Marks><Delete_locked_marks>0</Delete_locked_marks></Delete_Marks>",
         0,
         {},
         {Confirmation(lines)},
         {7, 1, 2},
         0},
        {"StopMarkAsksTheUser",
         "<Set_Level Stop=\"1\"><Level><Value>7</Value></Level></Set_Level>" + grid + marksYes,
         3,
         {},
         {Confirmation(lines)},
         {3, 1, 0},
         1},
        {"QuestionWithoutScriptedAnswerIsAskedAndRecorded",
         level + grid + "<Delete_Marks/>",
         0,
         {Presenter::kFirstButton + 1},
         {Confirmation(lines), question},
         {7, 1, 2},
         0},
        {"FileinfoIsNoCommand",
         "<Fileinfo><Type>History</Type></Fileinfo>" + level + grid + marksYes,
         0,
         {},
         {Confirmation(lines)},
         {7, 1, 0},
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new recorder for each case keeps boxes and unused answers of one case out of the next.
        BoxRecorder recorder;
        // The first queued answer agrees to the confirmation; the case's own answers follow in the
        // order in which the boxes come up.
        recorder.results.push_back(Presenter::kFirstButton);
        for (int answer : c.answers)
            recorder.results.push_back(answer);
        setLevel->dialogValue = c.dialogValue;
        // New MS-Runs start with empty undo lists, which the count of exactly one action below
        // relies on.
        Gel gelC(3), gelD(4);
        GelPane paneC(gelC), paneD(gelD);
        sheet.panes = {&paneC, &paneD};
        paneC.selected = paneD.selected = true;
        // The states are kept by address, and a Gel of this pass may get the address of one from
        // the pass before, so the state is set anew.
        states[&gelC] = states[&gelD] = kInitial;

        EXPECT_TRUE(RunFile(WriteFile("run.srt", ScriptText(c.body))));
        EXPECT_EQ(ShownBoxes(recorder), c.shown);
        EXPECT_EQ(states[&gelC], c.after);
        EXPECT_EQ(states[&gelD], c.after);

        std::vector<int> batches;
        for (Gel* gel : {&gelC, &gelD})
        {
            // Three commands pushed three records on this list; after the script a single action
            // stands in their place.
            const NDynamicArray<NAction*>& stack = gel->undoList.GetUndoStack();
            ASSERT_EQ(stack.GetCount(), 1);
            auto* folded = dynamic_cast<BatchUndo*>(stack[0]);
            ASSERT_NE(folded, nullptr);
            // The folded action carries the name and the command of the run that started the
            // script. The commands in the script are found only in its children.
            EXPECT_EQ(std::string(folded->GetCommandName().GetText()), "Run Script File");
            EXPECT_EQ(folded->GetCommand(), runFile.get());
            EXPECT_EQ(folded->GetKind(), 16);
            ASSERT_EQ(folded->GetChildren().GetCount(), 3);
            // Children are in the order of running, so index 2 is Delete Marks. It holds the
            // answer whether it came from the script or from the user.
            EXPECT_EQ(Entries(folded->GetChildren()[2]->GetParameters()),
                      (std::vector<std::pair<std::string, int>>{
                          {"Delete_locked_marks", c.recordedAnswer}}));
            batches.push_back(folded->GetBatch());
        }
        // Both lists must carry the same batch number, because one undo takes back a batch on all
        // lists that hold it.
        EXPECT_EQ(batches[0], batches[1]);

        // Undo returns the number of the batch it took back and Redo the same number negated:
        // batch 12 gives 12, then -12.
        EXPECT_EQ(Undo(), batches[0]);
        EXPECT_EQ(states[&gelC], kInitial);
        EXPECT_EQ(states[&gelD], kInitial);
        EXPECT_EQ(Redo(), -batches[0]);
        EXPECT_EQ(states[&gelC], c.after);
        EXPECT_EQ(states[&gelD], c.after);
        // The panes of this pass are about to be destroyed, so the sheet goes back to the
        // fixture's panes and keeps no pointers to them.
        sheet.panes = {&paneA, &paneB};
    }
}

// A run that stops, or whose parameters do not read, keeps every record apart: the records of the
// commands that ran, and those of the command run before the script.
TEST_F(NCommandManagerScriptTest, FailedRunLeavesEveryBatchApart)
{
    const std::string grid = "<Show_Grid><Grid><Shown>1</Shown></Grid></Show_Grid>";
    const std::string marks =
        "<Delete_Marks><Delete_locked_marks>1</Delete_locked_marks></Delete_Marks>";
    struct Case
    {
        const char* name;
        std::string body;
        int dialogValue;
        Shown shown; // after the confirmation
        int icon;
        std::vector<GelState> undone; // the state before the run, then after each undo
    };
    // The run before the script always sets level 4. In the first case 7 and the grid follow, then
    // the unknown name stops the script before the marks, so undo gives {7, 0, 5}, {4, 0, 5} and
    // the initial state. In the last case "many" is no number: the dialog supplies 9 and the grid
    // still runs, yet the records stay apart.
    const Case cases[] = {
        {"UnknownCommand",
         "<Set_Level><Level><Value>7</Value></Level></Set_Level>" + grid + "<Frobnicate/>" + marks,
         0,
         {"Run Script", "The command Frobnicate was not found."},
         Presenter::kErrorIcon,
         {{7, 1, 5}, {7, 0, 5}, {4, 0, 5}, kInitial}},
        {"CommandDidNotComplete",
         grid + "<Set_Level Stop=\"1\"><Level><Value>7</Value></Level></Set_Level>" + marks,
         -1,
         {"Run Script", "The script was stopped at the command: Set Level."},
         Presenter::kErrorIcon,
         {{4, 1, 5}, {4, 0, 5}, kInitial}},
        {"UnreadableParameters",
         "<Set_Level><Level><Value>many</Value></Level></Set_Level>" + grid,
         9,
         {"Parsing Error", "The value for the parameter 'Value'"},
         Presenter::kErrorIcon,
         {{9, 1, 5}, {9, 0, 5}, {4, 0, 5}, kInitial}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Gel gelC(3);
        GelPane paneC(gelC);
        sheet.panes = {&paneC};
        paneC.selected = true;
        states[&gelC] = kInitial;
        setLevel->dialogValue = 4;
        ASSERT_TRUE(Manager().RunCommand(31001));
        // The command before the script has already used 4; from here on the dialog gives the
        // case's value, where -1 makes Set Level not complete.
        setLevel->dialogValue = c.dialogValue;

        // Created after the single command has run, so it holds only the boxes of the script. No
        // answer is queued, and the recorder's default lets the script start.
        BoxRecorder recorder;
        // True even though the run fails: the result says that the file was read as a script, not
        // that its commands completed.
        EXPECT_TRUE(RunFile(WriteFile("fail.srt", ScriptText(c.body))));
        ASSERT_EQ(recorder.boxes.size(), 2U);
        EXPECT_EQ(ShownBoxes(recorder)[1].first, c.shown.first);
        // Only the beginning is compared, so a case may give less text than the box shows, as the
        // parsing error does.
        EXPECT_EQ(ShownBoxes(recorder)[1].second.substr(0, c.shown.second.size()), c.shown.second);
        EXPECT_EQ(recorder.boxes[1].icon, c.icon);

        EXPECT_EQ(states[&gelC], c.undone[0]);
        for (const NAction* action : gelC.undoList.GetUndoStack())
            EXPECT_EQ(dynamic_cast<const BatchUndo*>(action), nullptr);
        // Starts at 1 because entry 0 is the state before any undo, checked above.
        for (std::size_t i = 1; i < c.undone.size(); ++i)
        {
            // kNoBatch would mean that there was nothing left to undo, so each expected state must
            // come from a real step.
            EXPECT_NE(Undo(), NUndoList::kNoBatch);
            EXPECT_EQ(states[&gelC], c.undone[i]) << "after undo " << i;
        }
        sheet.panes = {&paneA, &paneB};
    }
}

// The command run before a script from a text keeps its own batch although the script's records
// land on the same list.
TEST_F(NCommandManagerScriptTest, ScriptFromTextFoldsOnlyItsOwnRecords)
{
    paneB.selected = false;
    setLevel->dialogValue = 4;
    ASSERT_TRUE(Manager().RunCommand(31001));
    Manager().RunScript(NStr("Raise"),
                        NStr("<Script><Set_Level><Level><Value>7</Value></Level></Set_Level>"
                             "<Set_Level><Level><Value>8</Value></Level></Set_Level></Script>"));
    EXPECT_EQ(ShownBoxes(boxes), (std::vector<Shown>{Confirmation("Set_Level\nSet_Level\n")}));

    const NDynamicArray<NAction*>& stack = gelA.undoList.GetUndoStack();
    // The undo stack is oldest first: index 0 is the command run by itself, index 1 the folded
    // script.
    ASSERT_EQ(stack.GetCount(), 2);
    EXPECT_EQ(dynamic_cast<const BatchUndo*>(stack[0]), nullptr);
    auto* folded = dynamic_cast<const BatchUndo*>(stack[1]);
    ASSERT_NE(folded, nullptr);
    EXPECT_EQ(folded->GetChildren().GetCount(), 2);
    // The text passed to RunScript names the action, while its command is the general "Run
    // Script".
    EXPECT_EQ(std::string(folded->GetCommandName().GetText()), "Raise");
    ASSERT_NE(folded->GetCommand(), nullptr);
    EXPECT_EQ(std::string(folded->GetCommand()->GetName().GetName().GetText()), "Run Script");
    EXPECT_GT(folded->GetBatch(), stack[0]->GetBatch());

    // Undoing the script leads from 8 straight to 4; the 7 in between is skipped because both
    // script records are undone together. The next undo takes back the single command and gives 0.
    const int levels[] = {8, 4, 0};
    for (int expected : levels)
    {
        EXPECT_EQ(State(&gelA).level, expected);
        Undo();
    }
}

TEST_F(NCommandManagerScriptTest, NothingRunsWhenTheScriptCannotBeReadOrIsDeclined)
{
    const std::string level = "<Set_Level><Level><Value>7</Value></Level></Set_Level>";
    struct Case
    {
        const char* name;
        std::string file; // null: no file
        bool hasFile;
        int answer;
        // The expected result of RunFile. It is true for a declined script as well, since that
        // file was read properly.
        bool opened;
        // The title tells how far the run got: reading the file, reading the XML, or asking the
        // user.
        std::string firstTitle;
    };
    const Case cases[] = {
        {"MissingFile", "", false, Presenter::kFirstButton, false, "Read File"},
        {"OtherRoot", kDeclaration + "<History>" + level + "</History>", true,
         Presenter::kFirstButton, false, "Read XML"},
        {"NoDeclaration", "<Script>" + level + "</Script>", true, Presenter::kFirstButton, false,
         "Read File"},
        {"UserSaysNo", ScriptText(level), true, Presenter::kFirstButton + 1, true, "Run Script"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BoxRecorder recorder;
        // In the first three cases the queued answer would agree to a run, so an unchanged state
        // shows that the script was turned down before any command started.
        recorder.results.push_back(c.answer);
        const std::string path = c.hasFile ? WriteFile("some.srt", c.file) : PathOf("missing.srt");
        EXPECT_EQ(RunFile(path), c.opened);
        ASSERT_FALSE(recorder.boxes.empty());
        EXPECT_EQ(recorder.boxes[0].title, c.firstTitle);
        EXPECT_EQ(States(), std::make_pair(kInitial, kInitial));
        EXPECT_EQ(gelA.undoList.GetUndoStack().GetCount(), 0);
        // The path is recorded with the command that asked for the run.
        ASSERT_EQ(runFile->GetRecordedParameters().GetCount(), 1);
        const NParameter* recorded = runFile->GetRecordedParameters()[0];
        EXPECT_EQ(BoxRecorder::Std(recorded->GetDefinition().GetKey()), "File_Path");
        EXPECT_EQ(BoxRecorder::Std(recorded->GetFilePath().GetString()), path);
    }
}

TEST_F(NCommandManagerScriptTest, CommandsOfAScriptAreInteractiveOnlyWithConfirmation)
{
    const std::string script = ScriptText("<Set_Level><Level><Value>1</Value></Level></Set_Level>");
    EXPECT_TRUE(Manager().IsWithConfirmation());
    Manager().RunScript(NStr("With"), NStr(script.c_str()));
    Manager().SetWithConfirmation(false);
    // The script runs without confirmation mode here, so Set Level must see a non-interactive
    // manager; afterwards the manager must be interactive again.
    Manager().RunScript(NStr("Without"), NStr(script.c_str()));
    EXPECT_TRUE(Manager().IsInteractive());
    Manager().SetWithConfirmation(true);
    ASSERT_TRUE(Manager().RunCommand(31001));
    // The first two entries come from the two scripts, the third from the command run by number.
    EXPECT_EQ(setLevel->interactiveSeen, (std::vector<bool>{true, false, true}));
    // The confirmation of the run itself is asked either way.
    EXPECT_EQ(boxes.boxes.size(), 2U);
}

// A script started by a command of a running script gathers its own lists; a list that dies
// meanwhile leaves every running script, the outer one too.
TEST_F(NCommandManagerScriptTest, ListThatDiesInANestedScriptLeavesTheOuterScript)
{
    // Held by pointer so that a command can destroy it, with its undo list, in the middle of a
    // script.
    auto temporary = std::make_unique<Gel>(5);
    const auto touch = std::make_unique<ProbeCmd>("Touch Temporary", 31020);
    touch->action = [&](CommandContext&)
    {
        temporary->undoList.Push(
            std::make_unique<SwapUndo>(touch.get(), State(temporary.get()).level));
        return true;
    };
    const auto drop = std::make_unique<ProbeCmd>("Drop Temporary", 31021);
    drop->action = [&](CommandContext&)
    {
        // By now both the outer and the inner script have records on this list, so both must
        // forget it before they fold their lists.
        temporary.reset();
        return true;
    };
    const auto inner = std::make_unique<ProbeCmd>("Run Inner", 31022);
    inner->action = [&](CommandContext&)
    {
        Manager().RunScript(NStr("Inner"), NStr("<Script><Touch_Temporary/><Drop_Temporary/>"
                                                "<Set_Level><Level><Value>6</Value></Level>"
                                                "</Set_Level></Script>"));
        return true;
    };
    // The outer script touches the temporary list and then starts the inner one, which touches it
    // again, destroys it and sets level 6 on both MS-Runs.
    Manager().RunScript(NStr("Outer"), NStr("<Script><Touch_Temporary/><Run_Inner/></Script>"));
    EXPECT_EQ(temporary, nullptr);
    EXPECT_EQ(boxes.boxes.size(), 2U);
    EXPECT_EQ(States(), std::make_pair(GelState{6, 0, 5}, GelState{6, 0, 5}));
    const NDynamicArray<NAction*>& stack = gelA.undoList.GetUndoStack();
    // The inner script's folded action stays as it is: the outer script does not wrap it in
    // another one, so the name is still "Inner".
    ASSERT_EQ(stack.GetCount(), 1);
    EXPECT_EQ(std::string(stack[0]->GetCommandName().GetText()), "Inner");
    EXPECT_NE(Undo(), NUndoList::kNoBatch);
    EXPECT_EQ(States(), std::make_pair(kInitial, kInitial));
}

/// The history of the sheet and its panes as a script: the last action of each command run,
/// oldest first, scriptable commands only.
void WriteHistoryScript(Sheet& sheet, const std::string& path)
{
    NDynamicArray<GelPane*> panes;
    for (GelPane* pane : sheet.panes)
        (void)panes.Add(pane);
    const ActionHistory history(true, &sheet, panes, true, true);
    std::vector<NAction*> actions;
    // Group 0 is the newest, so counting down gives the order in which the commands ran.
    for (int i = history.GetGroupCount() - 1; i >= 0; --i)
    {
        const NDynamicArray<NAction*>& group = history.GetGroup(i);
        // One action stands for the whole run, so a command that pushed records on several lists
        // is written only once.
        NAction* last = group[group.GetCount() - 1];
        if (last->GetCommand() != nullptr && last->GetCommand()->IsScriptable())
            actions.push_back(last);
    }
    // The collected pointers belong to the groups of history, so the script is written while
    // history still exists.
    WriteScript(actions, path);
}

// Commands run by number, with a value from a dialog and a question answered by the user, make a
// history; written as a script and replayed after undoing everything, it gives the same state
// and its records write the same script again.
TEST_F(NCommandManagerScriptTest, HistoryWrittenAsScriptReplaysToTheSameStateAndScript)
{
    setLevel->dialogValue = 7;
    ASSERT_TRUE(Manager().RunCommand(31001));
    ASSERT_TRUE(Manager().RunCommand(31002));
    // The second button answers no, so the locked marks stay and the history must hold 0 for the
    // question.
    boxes.results.push_back(Presenter::kFirstButton + 1);
    ASSERT_TRUE(Manager().RunCommand(31003));
    setLevel->dialogValue = 12;
    ASSERT_TRUE(Manager().RunCommand(31001));
    const GelState done{12, 1, 2};
    ASSERT_EQ(States(), std::make_pair(done, done));
    ASSERT_EQ(ShownBoxes(boxes),
              (std::vector<Shown>{{"Delete Marks", "Delete the locked marks too?"}}));

    const std::string history = PathOf("history.srt");
    WriteHistoryScript(sheet, history);
    // Stored XML: the declaration right before the root, CR LF line ends, two-blank indents.
    const std::string expected = kDeclaration +
                                 "<Script>\r\n"
                                 "  <Set_Level>\r\n"
                                 "    <Level>\r\n"
                                 "      <Value>7</Value>\r\n"
                                 "    </Level>\r\n"
                                 "  </Set_Level>\r\n"
                                 "  <Show_Grid>\r\n"
                                 "    <Grid>\r\n"
                                 "      <Shown>1</Shown>\r\n"
                                 "    </Grid>\r\n"
                                 "  </Show_Grid>\r\n"
                                 "  <Delete_Marks>\r\n"
                                 "    <Delete_locked_marks>0</Delete_locked_marks>\r\n"
                                 "  </Delete_Marks>\r\n"
                                 "  <Set_Level>\r\n"
                                 "    <Level>\r\n"
                                 "      <Value>12</Value>\r\n"
                                 "    </Level>\r\n"
                                 "  </Set_Level>\r\n"
                                 "</Script>";
    const std::string written = ReadFile(history);
    EXPECT_EQ(written, expected);

    // Four commands were run one by one, so four undo steps lead back to the start.
    for (int i = 0; i < 4; ++i)
        Undo();
    ASSERT_EQ(States(), std::make_pair(kInitial, kInitial));
    boxes.boxes.clear();
    setLevel->dialogValue = -1; // a dialog now would stop the script
    EXPECT_TRUE(RunFile(history));
    EXPECT_EQ(
        ShownBoxes(boxes),
        (std::vector<Shown>{Confirmation("Set_Level\nShow_Grid\nDelete_Marks\nSet_Level\n")}));
    EXPECT_EQ(States(), std::make_pair(done, done));

    for (Gel* gel : {&gelA, &gelB})
    {
        SCOPED_TRACE(gel->identity.index);
        auto* folded = dynamic_cast<BatchUndo*>(gel->undoList.GetLast());
        ASSERT_NE(folded, nullptr);
        // The children stand in the order of running, so they can be written directly, without the
        // reversal a history needs.
        const std::vector<NAction*> replayed(folded->GetChildren().begin(),
                                             folded->GetChildren().end());
        const std::string again = PathOf("again.srt");
        WriteScript(replayed, again);
        // Equal text shows that a scripted run records the same parameters as the run by hand,
        // including the answer to the question.
        EXPECT_EQ(ReadFile(again), written);
    }
}
} // namespace
