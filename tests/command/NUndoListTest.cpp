/*
 * Runs commands that record their changes and checks how the undo lists of a sheet undo, redo,
 * prune, archive and fold them. Each recorded run gets a batch number, and UndoRedo moves one
 * whole batch at a time over the lists that the sheet reaches: its own, those of its panes and
 * their MS-Runs, and the global one. A record on a redo stack carries its batch number negated.
 * The fixture supplies the sheet, the commands and three plain integers that stand for the edited
 * data, so a test can compare numbers to see what was restored.
 */
#include "command/NUndoList.h"

#include "FakeCommandHost.h"
#include "base/NBigString.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "command/BatchUndo.h"
#include "command/EmptyUndo.h"
#include "command/NCommandManager.h"
#include "command/NParameterList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{
/// Remembers an int when pushed and swaps it back when applied; notes each application.
class SwapUndo : public NUndo
{
public:
    // The record keeps bare pointers to target and log, so both must outlive every list that holds
    // the record.
    SwapUndo(NCmd* command, int& target, std::string tag, std::vector<std::string>& log)
        : NUndo(command), m_target(&target), m_tag(std::move(tag)), m_log(&log)
    {
    }

    void SaveState() override { m_saved = *m_target; }
    void Apply() override
    {
        // The throw comes before the swap, so a failed record leaves both the target and its saved
        // value unchanged and can be applied again later.
        if (throws)
            throw std::runtime_error("cannot restore");
        // Swapping makes one record serve both directions. With 0 saved and 1 in the target, an
        // undo leaves 1 saved and 0 in the target, and a redo swaps them back.
        std::swap(m_saved, *m_target);
        m_log->push_back(m_tag);
    }

    bool throws = false;

private:
    int* m_target;
    int m_saved = 0;
    std::string m_tag;
    std::vector<std::string>* m_log;
};

/// One change of a command run: a record on list, then value becomes to.
struct Change
{
    NUndoList* list;
    int* value;
    int to;
    const char* tag;
};

// Gives the batches from the bottom of a stack to its top: positive on an undo stack, negative on
// a redo stack.
std::vector<int> Batches(const NDynamicArray<NAction*>& stack)
{
    std::vector<int> out;
    for (const NAction* action : stack)
        out.push_back(action->GetBatch());
    return out;
}

/// A sheet showing two panes on two MS-Runs, current, and commands of each kind.
class NUndoListTest : public ::testing::Test
{
protected:
    NUndoListTest()
    {
        sheet.panes = {&pane1, &pane2};
        host.current = &sheet;
        // The global list lives as long as the process, so records of earlier tests could
        // otherwise be undone here.
        NUndoList::GetGlobal().Clear();
    }
    // Records on the global list point into this fixture, so they have to go before its integers
    // and its log do.
    ~NUndoListTest() override { NUndoList::GetGlobal().Clear(); }

    /// Runs command with its changes, as a recorded run; answers the run's batch.
    int Run(NCmd& command, const std::vector<Change>& changes)
    {
        // The record object keeps the run open for its lifetime, so every push below falls into
        // its batch.
        const NCommandManager::Record record(&command);
        for (const Change& change : changes)
        {
            // The push must come before the change, because it saves the current value. In the
            // other order the record would hold the new value and an undo would restore nothing.
            change.list->Push(std::make_unique<SwapUndo>(&command, *change.value, change.tag, log));
            *change.value = change.to;
        }
        return NUndoList::GetBatchNumber();
    }

    FakeCommandHost host;
    Gel gel1{1};
    Gel gel2{2};
    GelPane pane1{gel1};
    GelPane pane2{gel2};
    Sheet sheet;
    NUndoList& global = NUndoList::GetGlobal();
    // The last number is the kind, one bit for each sort of action, which UndoRedo compares with
    // its mask. The mask 31 covers 16, 8, 4 and 1, while the kind 0 of history meets no mask.
    ProbeCmd edit{"Delete Peaks", 31001, 16};
    ProbeCmd visibility{"Show Peaks", 31002, 8};
    ProbeCmd zoom{"Zoom Images In", 31003, 4};
    ProbeCmd select{"Select All", 31004, 1};
    ProbeCmd history{"History", 31005, 0};
    std::vector<std::string> log;
    int peaks = 0;
    int labels = 0;
    int view = 0;
};

TEST_F(NUndoListTest, UndoAndRedoTakeWholeBatchesOverTheListsOfTheSheet)
{
    const int first = Run(edit, {{&pane1.undoList, &peaks, 1, "first"}});
    // One batch spread over three lists, with two records on the first, so an undo has to gather
    // it from all of them and keep the order within each.
    const int second = Run(edit, {{&pane1.undoList, &peaks, 2, "second a"},
                                  {&pane1.undoList, &peaks, 3, "second b"},
                                  {&gel2.undoList, &labels, 5, "second c"},
                                  {&global, &view, 7, "second d"}});

    EXPECT_EQ(UndoRedo(&sheet, true, 31), second);
    // Newest first on each list, or peaks would not come back to 1.
    EXPECT_EQ(std::vector<int>({peaks, labels, view}), std::vector<int>({1, 0, 0}));
    EXPECT_EQ(Batches(pane1.undoList.GetRedoStack()), std::vector<int>({-second, -second}));
    std::vector<std::string> applied = log;
    // The order between the lists is left open, so the tags are compared sorted. Only "second b"
    // before "second a" is required, since both change peaks on the same list: 3 goes to 2 and
    // then to 1.
    std::sort(applied.begin(), applied.end());
    EXPECT_EQ(applied, (std::vector<std::string>{"second a", "second b", "second c", "second d"}));
    const auto beforeA = std::find(log.begin(), log.end(), "second a");
    EXPECT_LT(std::find(log.begin(), log.end(), "second b"), beforeA);

    EXPECT_EQ(UndoRedo(&sheet, true, 31), first);
    EXPECT_EQ(peaks, 0);
    EXPECT_EQ(UndoRedo(&sheet, true, 31), NUndoList::kNoBatch);

    // A redo answers the negated number, as the batch stood on the redo stack.
    EXPECT_EQ(UndoRedo(&sheet, false, 31), -first);
    EXPECT_EQ(peaks, 1);
    EXPECT_EQ(UndoRedo(&sheet, false, 31), -second);
    EXPECT_EQ(std::vector<int>({peaks, labels, view}), std::vector<int>({3, 5, 7}));
    EXPECT_EQ(Batches(pane1.undoList.GetUndoStack()), std::vector<int>({first, second, second}));
    EXPECT_EQ(UndoRedo(&sheet, false, 31), NUndoList::kNoBatch);
}

TEST_F(NUndoListTest, RedoTakesTheLastUndoneBatchFirst)
{
    std::vector<int> batches;
    for (int i = 1; i <= 3; ++i)
        batches.push_back(Run(edit, {{&sheet.undoList, &peaks, i, "edit"}}));
    for (int i = 0; i < 3; ++i)
        (void)UndoRedo(&sheet, true, 31);
    // The batch undone last is the oldest and lies on top. With batches 5, 6 and 7 the stack reads
    // -7, -6, -5, so the numbers rise towards the top as on an undo stack.
    EXPECT_EQ(Batches(sheet.undoList.GetRedoStack()),
              std::vector<int>({-batches[2], -batches[1], -batches[0]}));
    EXPECT_EQ(UndoRedo(&sheet, false, 31), -batches[0]);
    EXPECT_EQ(peaks, 1);
    EXPECT_EQ(Batches(sheet.undoList.GetUndoStack()), std::vector<int>({batches[0]}));
}

TEST_F(NUndoListTest, RecordsThatCannotBeUndoneMoveAsideWithoutStoppingTheUndo)
{
    const int edited = Run(edit, {{&global, &peaks, 1, "edit"}});
    int shown = 0;
    {
        const NCommandManager::Record record(&history);
        shown = NUndoList::GetBatchNumber();
        // This record lands on top of the edit in the global list and cannot be undone.
        EmptyUndo::Create(&history);
    }
    // The undo answers the batch of the edit below. The record above it moves to the redo stack on
    // the way, so the stacks keep their order.
    EXPECT_EQ(UndoRedo(&sheet, true, 31), edited);
    EXPECT_EQ(peaks, 0);
    EXPECT_EQ(global.GetUndoStack().GetCount(), 0);
    EXPECT_EQ(Batches(global.GetRedoStack()), std::vector<int>({-shown, -edited}));
}

TEST_F(NUndoListTest, AMaskPassesOverRecordsOfOtherKinds)
{
    const int zoomed = Run(zoom, {{&pane1.undoList, &view, 4, "zoom"}});
    const int edited = Run(edit, {{&pane1.undoList, &peaks, 1, "edit"}});
    // The edit lies on top but does not meet the mask 4, so the undo reaches past it to the zoom
    // and leaves the edit where it is.
    EXPECT_EQ(UndoRedo(&sheet, true, 4), zoomed);
    EXPECT_EQ(view, 0);
    EXPECT_EQ(peaks, 1);
    EXPECT_EQ(Batches(pane1.undoList.GetUndoStack()), std::vector<int>({edited}));
    EXPECT_EQ(UndoRedo(&sheet, true, 4), NUndoList::kNoBatch);

    // Redone, the older batch goes back below the newer one.
    EXPECT_EQ(UndoRedo(&sheet, false, 4), -zoomed);
    EXPECT_EQ(view, 4);
    EXPECT_EQ(Batches(pane1.undoList.GetUndoStack()), std::vector<int>({zoomed, edited}));
}

TEST_F(NUndoListTest, ABatchMovesWholeButOnlyItsRecordsMeetingTheMaskApply)
{
    int mixed = 0;
    {
        const NCommandManager::Record record(&edit);
        mixed = NUndoList::GetBatchNumber();
        pane1.undoList.Push(std::make_unique<SwapUndo>(&edit, peaks, "edit", log));
        peaks = 1;
        // The second record names another command, so one batch holds records of kinds 16 and 4.
        pane1.undoList.Push(std::make_unique<SwapUndo>(&zoom, view, "zoom", log));
        view = 1;
    }
    EXPECT_EQ(UndoRedo(&sheet, true, 16), mixed);
    // With mask 16 only peaks is restored. The zoom record changes stacks with its batch but is
    // not applied, so view stays 1.
    EXPECT_EQ(std::vector<int>({peaks, view}), std::vector<int>({0, 1}));
    EXPECT_EQ(Batches(pane1.undoList.GetRedoStack()), std::vector<int>({-mixed, -mixed}));
    EXPECT_EQ(log, std::vector<std::string>{"edit"});
}

TEST_F(NUndoListTest, ANewActionPrunesTheRedoStacksByKind)
{
    struct Case
    {
        const char* name;
        ProbeCmd* command;
        std::vector<int> redoKinds; // bottom to top, after the push
        bool pruned;
    };
    // Four batches of kinds 16, 8, 4, 1 undone leave them on the redo stack, 16 on top.
    const Case cases[] = {
        {"EditingClearsAll", &edit, {}, false},
        {"VisibilityKeepsEditing", &visibility, {16}, true},
        {"NavigationKeepsEditing", &zoom, {16}, true},
        {"SelectionKeepsAllButSelection", &select, {4, 8, 16}, true},
        {"UndoCommandsKeepAll", &history, {1, 4, 8, 16}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        pane1.undoList.Clear();
        for (ProbeCmd* command : {&edit, &visibility, &zoom, &select})
            (void)Run(*command, {{&pane1.undoList, &peaks, 1, "before"}});
        // The other pane still holds records of earlier cases, but those are older, so four undos
        // take exactly the four batches just made.
        for (int i = 0; i < 4; ++i)
            (void)UndoRedo(&sheet, true, 31);
        // The next run records on the other pane, yet this stack must shrink: pruning goes over
        // the lists of the current sheet, not just the one pushed to.
        ASSERT_EQ(pane1.undoList.GetRedoStack().GetCount(), 4);
        (void)Run(*c.command, {{&pane2.undoList, &view, 1, "new"}});
        std::vector<int> kinds;
        for (const NAction* action : pane1.undoList.GetRedoStack())
            kinds.push_back(action->GetKind());
        EXPECT_EQ(kinds, c.redoKinds);
        EXPECT_EQ(pane1.undoList.IsRedoPruned(), c.pruned);
    }
}

TEST_F(NUndoListTest, AnUndoAfterAPartialPruneClearsTheRedoStack)
{
    (void)Run(edit, {{&pane1.undoList, &peaks, 1, "edit"}});
    const int zoomed = Run(zoom, {{&pane1.undoList, &view, 1, "zoom"}});
    (void)UndoRedo(&sheet, true, 31);
    (void)UndoRedo(&sheet, true, 31);
    (void)Run(zoom, {{&pane1.undoList, &view, 2, "zoom again"}});
    // The new zoom dropped the undone zoom and left the undone edit, so the stack is now only a
    // part of what was undone.
    ASSERT_EQ(pane1.undoList.GetRedoStack().GetCount(), 1);
    const int undone = UndoRedo(&sheet, true, 31);
    EXPECT_NE(undone, zoomed);
    // The leftover edit is gone and only the batch just undone can be redone. With the stack whole
    // again, the pruned flag is cleared too.
    EXPECT_EQ(Batches(pane1.undoList.GetRedoStack()), std::vector<int>({-undone}));
    EXPECT_FALSE(pane1.undoList.IsRedoPruned());
}

TEST_F(NUndoListTest, OnlyTheListsOfTheCurrentSheetArePruned)
{
    // This list belongs to no pane or sheet, so an undo through the sheet cannot reach it and it
    // is undone by itself below.
    NUndoList outside(nullptr, nullptr);
    (void)Run(edit, {{&outside, &labels, 1, "outside"},
                     {&gel1.undoList, &peaks, 1, "run"},
                     {&global, &view, 1, "run"}});
    outside.UndoRedoBatch(true, 31);
    (void)UndoRedo(&sheet, true, 31);
    ASSERT_EQ(gel1.undoList.GetRedoStack().GetCount(), 1);
    ASSERT_EQ(global.GetRedoStack().GetCount(), 1);

    // Without a current sheet nothing is pruned, not even the global list that receives the
    // record.
    host.current = nullptr;
    (void)Run(edit, {{&global, &view, 2, "no sheet"}});
    EXPECT_EQ(gel1.undoList.GetRedoStack().GetCount(), 1);
    EXPECT_EQ(global.GetRedoStack().GetCount(), 1);

    host.current = &sheet;
    (void)Run(edit, {{&pane2.undoList, &view, 3, "sheet"}});
    // The list of the MS-Run is reached through the pane that shows it, so a record on the other
    // pane clears it, while the outside list keeps its record.
    EXPECT_EQ(gel1.undoList.GetRedoStack().GetCount(), 0);
    EXPECT_EQ(global.GetRedoStack().GetCount(), 0);
    EXPECT_EQ(outside.GetRedoStack().GetCount(), 1);
}

TEST_F(NUndoListTest, RecordsOlderThanTheLast101EditingCommandsAreArchived)
{
    // Navigation does not count, nor a second editing record of one batch.
    const int first = Run(edit, {{&sheet.undoList, &peaks, 1, "first"}});
    (void)Run(zoom, {{&sheet.undoList, &view, 1, "zoom"}});
    (void)Run(edit, {{&sheet.undoList, &peaks, 2, "second"}, {&sheet.undoList, &peaks, 2, "too"}});
    // With the two edits above this makes 101 editing batches. The zoom and the second record of
    // one batch add nothing to that count, so nothing is archived yet.
    for (int i = 3; i <= 101; ++i)
        (void)Run(edit, {{&sheet.undoList, &peaks, i, "edit"}});
    EXPECT_EQ(sheet.undoList.GetUndoStack()[0]->GetBatch(), first);
    EXPECT_EQ(sheet.undoList.GetArchive().GetCount(), 0);
    EXPECT_FALSE(sheet.undoList.IsArchiveChanged());

    (void)Run(edit, {{&sheet.undoList, &peaks, 102, "edit"}});
    // The 102nd edit pushes the first one out. The oldest batch still kept is the second edit, two
    // after the first because the zoom took the number between them.
    EXPECT_EQ(NUndoList::GetOldestKeptBatch(), first + 2);
    // The zoom goes along although it was not counted, since its batch is older than the oldest
    // one kept.
    ASSERT_EQ(Batches(sheet.undoList.GetArchive()), std::vector<int>({first, first + 1}));
    // An archived entry can no longer be undone but still names its command, so it serves as
    // history only.
    EXPECT_FALSE(sheet.undoList.GetArchive()[0]->IsUndoable());
    EXPECT_STREQ(sheet.undoList.GetArchive()[0]->GetCommandName().GetText(), "Delete Peaks");
    EXPECT_TRUE(sheet.undoList.IsArchiveChanged());
    // There were 104 records: one, the zoom, two in the second edit, 99 from the loop and the
    // last. Two were archived, which leaves 102.
    EXPECT_EQ(sheet.undoList.GetUndoStack().GetCount(), 102);
}

TEST_F(NUndoListTest, DropBatchTakesBackOnlyTheGivenBatch)
{
    const int before = Run(edit, {{&pane1.undoList, &peaks, 1, "before"}});
    {
        const NCommandManager::Record record(&zoom);
        pane1.undoList.Push(std::make_unique<SwapUndo>(&zoom, view, "zoom", log));
        // The earlier batch lies under a record of the open run, and dropping it changes nothing:
        // both records stay.
        pane1.undoList.DropBatch(before);
        EXPECT_EQ(pane1.undoList.GetUndoStack().GetCount(), 2);
        // This has to happen while the run is open, since the batch to drop is the one now being
        // recorded.
        DropCurrentBatchUndo(pane1);
        EXPECT_EQ(Batches(pane1.undoList.GetUndoStack()), std::vector<int>({before}));
        EXPECT_EQ(GetLastUndo(pane1)->GetBatch(), before);
    }
}

TEST_F(NUndoListTest, AScriptsRecordsFoldIntoOneBatchUndoPerList)
{
    const int earlier = Run(edit, {{&pane1.undoList, &peaks, 1, "earlier"}});
    int script = 0;
    {
        // The command that runs the script has the script's batch, and records of its own.
        const NCommandManager::Record record(&history);
        script = NUndoList::GetBatchNumber();
        pane1.undoList.Push(std::make_unique<SwapUndo>(&history, labels, "launch", log));
        labels = 9;
        (void)Run(edit, {{&pane1.undoList, &peaks, 2, "a"}});
        (void)Run(zoom, {{&pane1.undoList, &view, 3, "b"}});
        pane1.undoList.CollapseIntoBatch(script,
                                         std::make_unique<BatchUndo>(&history, NStr("Tidy"), 16));
    }
    const NDynamicArray<NAction*>& stack = pane1.undoList.GetUndoStack();
    // The three records of the script are replaced by one at their place in the stack, and the
    // earlier edit stays apart.
    ASSERT_EQ(Batches(stack), std::vector<int>({earlier, script}));
    // The cast relies on the check just above: the second entry is the batch undo made by the
    // fold.
    const auto& folded = static_cast<const BatchUndo&>(*stack[1]);
    EXPECT_STREQ(folded.GetCommandName().GetText(), "Tidy");
    EXPECT_EQ(folded.GetKind(), 16);
    ASSERT_EQ(folded.GetChildren().GetCount(), 3);
    for (const NUndo* child : folded.GetChildren())
    {
        // The children take the batch and the time of the record that holds them, so the script
        // counts as one step.
        EXPECT_EQ(child->GetBatch(), script);
        EXPECT_EQ(child->GetTime(), folded.GetTime());
    }

    EXPECT_EQ(UndoRedo(&sheet, true, 31), script);
    EXPECT_EQ(std::vector<int>({peaks, view, labels}), std::vector<int>({1, 0, 0}));
    // The children are undone newest first, so peaks goes back to 1, the value before the script,
    // and not to 0.
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a", "launch"}));
    EXPECT_EQ(UndoRedo(&sheet, false, 31), -script);
    EXPECT_EQ(std::vector<int>({peaks, view, labels}), std::vector<int>({2, 3, 9}));
    // The redo runs them in the order of the script, the reverse of the undo, so that each child
    // meets the state it left.
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a", "launch", "launch", "a", "b"}));
}

TEST_F(NUndoListTest, ApplyingABatchUndoTwiceRestoresTheFirstState)
{
    BatchUndo batch(&edit, NStr("Script"), 16);
    std::vector<NUndo*> children;
    for (const char* tag : {"x", "y", "z"})
    {
        auto child = std::make_unique<SwapUndo>(&edit, peaks, tag, log);
        // No list is involved here, so the saving that a push would do is done by hand, again
        // before the change.
        child->SaveState();
        ++peaks;
        // The address is noted before ownership passes to the batch, so that the order of the
        // children can be compared at the end.
        children.push_back(child.get());
        batch.AddChild(std::move(child));
    }
    // The children saved 0, 1 and 2 while peaks rose to 3. Applied from the last to the first they
    // take peaks to 2, 1 and 0 and keep 3, 2 and 1. The second Apply runs from the first to the
    // last, through 1 and 2 back to 3.
    batch.Apply();
    EXPECT_EQ(peaks, 0);
    batch.Apply();
    EXPECT_EQ(peaks, 3);
    EXPECT_EQ(log, (std::vector<std::string>{"z", "y", "x", "x", "y", "z"}));
    EXPECT_EQ(std::vector<NUndo*>(batch.GetChildren().begin(), batch.GetChildren().end()),
              children);
}

TEST_F(NUndoListTest, RecordsKnowTheirPaneAndMsRunOnlyWhileTheyExist)
{
    auto pane = std::make_unique<GelPane>(gel2);
    (void)Run(edit, {{&pane->undoList, &peaks, 1, "pane"}, {&gel1.undoList, &labels, 1, "gel"}});
    auto* onPane = static_cast<NUndo*>(pane->undoList.GetLast());
    auto* onGel = static_cast<NUndo*>(gel1.undoList.GetLast());
    EXPECT_EQ(onPane->GetOwner(), pane.get());
    // A record on the list of an MS-Run belongs to no pane, but it still knows which MS-Run it
    // concerns.
    EXPECT_EQ(onGel->GetOwner(), nullptr);
    EXPECT_EQ(onPane->GetGelIdentity().index, 2);
    EXPECT_EQ(onGel->GetGelIdentity().index, 1);

    host.openGels = {&gel1};
    // The data is looked up among the MS-Runs the host has open. Once gel1 is off that list the
    // answer is null, although the object itself still exists.
    EXPECT_EQ(onGel->GetFileData(), &gel1);
    host.openGels.clear();
    EXPECT_EQ(onGel->GetFileData(), nullptr);

    // The copy is needed because the pane's list owns the record: when the pane goes, onPane goes
    // with it, and only the copy can still be asked.
    std::unique_ptr<NAction> copy = onPane->Clone();
    EXPECT_EQ(copy->GetOwner(), pane.get());
    EXPECT_EQ(copy->GetBatch(), onPane->GetBatch());
    pane.reset();
    EXPECT_EQ(copy->GetOwner(), nullptr);
    // A copy made after the pane is gone must not bring back the old address either.
    EXPECT_EQ(copy->Clone()->GetOwner(), nullptr);
}

TEST_F(NUndoListTest, AnActionIsWrittenAsAnElementNamedAfterItsCommand)
{
    class FilterDef : public NParameterList::Def
    {
    public:
        FilterDef()
        {
            SetName(NStr("Peak Filter"));
            AddInt(NStr("Min Intensity"), 10, 0, 1000);
        }
    };
    // The definition is declared before the list made from it and so outlives it.
    const FilterDef filter;
    NAction action(&edit);
    std::unique_ptr<NParameterList> list = filter.NewList();
    // The value 40 differs from the default 10, so the text shows that the current value is
    // written.
    list->GetAt(0)->SetInt(40);
    action.AddParameter(*list);
    struct Case
    {
        const char* name;
        bool stop;
        const char* element;
    };
    // Blanks in names become underscores in the element names. The Stop attribute is written only
    // for a stopped action, not as a zero for the others.
    const Case cases[] = {
        {"Plain", false,
         "<Delete_Peaks><Peak_Filter><Min_Intensity>40</Min_Intensity></Peak_Filter>"
         "</Delete_Peaks>"},
        {"Stopped", true,
         "<Delete_Peaks Stop=\"1\"><Peak_Filter><Min_Intensity>40</Min_Intensity></Peak_Filter>"
         "</Delete_Peaks>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        action.SetStop(c.stop);
        NOutputXML writer{NTagName(NStr("Script"))};
        action.WriteXML(writer);
        NBigString text;
        ASSERT_TRUE(writer.WriteToString(text));
        // Without the indentation between elements.
        std::string xml;
        for (const char* p = text.GetText(); *p != 0; ++p)
        {
            // Drops each line break and the blanks right after it. Blanks elsewhere, as in the XML
            // declaration, are kept.
            if (*p == '\n')
                while (p[1] == ' ')
                    ++p;
            else
                xml += *p;
        }
        EXPECT_EQ(xml, std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Script>") +
                           c.element + "</Script>");
        XMLNode element;
        // The element is also read back from the tree, so writing and reading the stop mark are
        // held to the same form.
        ASSERT_TRUE(writer.GetNode().GetFirstChild(element));
        EXPECT_EQ(IsStopNode(element), c.stop);
    }
}

TEST_F(NUndoListTest, StopMarkReadsAnyNumberButZero)
{
    struct Case
    {
        const char* name;
        const char* value; // null: no attribute
        bool stop;
    };
    // Any number but zero counts as a stop mark, while a missing attribute or a word such as "yes"
    // does not.
    const Case cases[] = {
        {"One", "1", true},         {"Two", "2", true},           {"Zero", "0", false},
        {"Absent", nullptr, false}, {"NotANumber", "yes", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NOutputXML writer{NTagName(NStr("Script"))};
        XMLNode element = writer.GetNode().AddElement(NTagName(NStr("Detect_Peaks")));
        if (c.value != nullptr)
            (void)element.SetAttribute(NTagName(NStr("Stop")), NStr(c.value));
        EXPECT_EQ(IsStopNode(element), c.stop);
    }
    NOutputXML writer{NTagName(NStr("Script"))};
    XMLNode element = writer.GetNode().AddElement(NTagName(NStr("Detect_Peaks")));
    // The order matters: setting false comes second on the same element, so it has to undo the
    // mark that true left there.
    for (const bool stop : {true, false})
    {
        SetStopNode(stop, element);
        EXPECT_EQ(IsStopNode(element), stop);
    }
}

TEST_F(NUndoListTest, ARecordThatFailsToApplyLeavesEveryRecordOnOneStack)
{
    (void)Run(edit, {{&pane1.undoList, &peaks, 1, "a"}, {&pane1.undoList, &peaks, 2, "b"}});
    pane1.undoList.Push(std::make_unique<EmptyUndo>(&history));
    // The bottom record is "a", the last one an undo reaches, so the two above it have already
    // moved when it throws.
    auto* failing = static_cast<SwapUndo*>(pane1.undoList.GetUndoStack()[0]);
    failing->throws = true;
    EXPECT_THROW(pane1.undoList.UndoRedoBatch(true, 31), std::runtime_error);
    // The failed record stays on the undo stack, and the empty one and "b" are on the redo stack,
    // three in all as before. Only "b" was applied, which took peaks from 2 to 1.
    EXPECT_EQ(pane1.undoList.GetUndoStack().GetCount(), 1);
    EXPECT_EQ(pane1.undoList.GetRedoStack().GetCount(), 2);
    EXPECT_EQ(peaks, 1);
    failing->throws = false;
    // A second try goes on where the first one stopped: only "a" is left to apply, and it brings
    // peaks to 0.
    pane1.undoList.UndoRedoBatch(true, 31);
    EXPECT_EQ(peaks, 0);
    EXPECT_EQ(pane1.undoList.GetUndoStack().GetCount(), 0);
    EXPECT_EQ(pane1.undoList.GetRedoStack().GetCount(), 3);
}
} // namespace
