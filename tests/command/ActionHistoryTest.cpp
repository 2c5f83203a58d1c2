#include "command/ActionHistory.h"

#include "FakeCommandHost.h"
#include "command/NUndo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
/// An undo record known by a label, kept in its object count (copies keep it).
class LabelUndo : public NUndo
{
public:
    LabelUndo(NCmd* command, int label, int kind) : NUndo(command)
    {
        SetObjectCount(label);
        SetKind(kind);
    }
    void Apply() override {}
    void SaveState() override {}
};

/// A sheet with pane A on MS-Run A; no current sheet, so pushes prune nothing.
class ActionHistoryTest : public ::testing::Test
{
protected:
    ActionHistoryTest()
    {
        sheet.panes = {&paneA};
        NUndoList::GetGlobal().Clear();
    }
    ~ActionHistoryTest() override { NUndoList::GetGlobal().Clear(); }

    /// Opens a new batch, as a command run does; its number.
    static int Open()
    {
        NUndoList::OpenBatch();
        return NUndoList::GetBatchNumber();
    }
    /// Pushes a record labelled label in the current batch.
    void Push(NUndoList& list, int label, int kind = 1)
    {
        list.Push(std::make_unique<LabelUndo>(command.get(), label, kind));
    }

    /// The groups as batch and labels, newest first.
    static std::vector<std::pair<int, std::vector<int>>> Groups(const ActionHistory& history)
    {
        std::vector<std::pair<int, std::vector<int>>> out;
        for (int i = 0; i < history.GetGroupCount(); ++i)
        {
            const NDynamicArray<NAction*>& group = history.GetGroup(i);
            std::vector<int> labels;
            for (const NAction* action : group)
            {
                labels.push_back(action->GetObjectCount());
                EXPECT_EQ(action->GetBatch(), group[0]->GetBatch());
            }
            out.emplace_back(group[0]->GetBatch(), labels);
        }
        return out;
    }

    NDynamicArray<GelPane*> Panes()
    {
        NDynamicArray<GelPane*> panes;
        for (GelPane* pane : sheet.panes)
            (void)panes.Add(pane);
        return panes;
    }

    FakeCommandHost host;
    // Commands are heap objects; this one leaves the manager with the test.
    std::unique_ptr<ProbeCmd> command = std::make_unique<ProbeCmd>("Edit Peaks", 32001);
    Gel gelA{1};
    GelPane paneA{gelA};
    Sheet sheet;
};

TEST_F(ActionHistoryTest, MergesTheListsIntoOneGroupPerBatchNewestFirst)
{
    // MS-Run A's list holds batches 1 and 3, the sheet's list 2 and 3 (counted from the first).
    const int first = Open();
    Push(gelA.undoList, 10);
    Open();
    Push(sheet.undoList, 20);
    Open();
    Push(sheet.undoList, 30);
    Push(gelA.undoList, 31);
    Push(gelA.undoList, 32);
    const std::vector<std::pair<int, std::vector<int>>> expected{
        {first + 2, {32, 31, 30}}, {first + 1, {20}}, {first, {10}}};
    for (const bool clone : {false, true})
    {
        SCOPED_TRACE(clone ? "Copies" : "LiveRecords");
        const ActionHistory history(clone, &sheet, Panes(), false, true);
        EXPECT_EQ(Groups(history), expected);
        EXPECT_FALSE(history.IsTruncated());
        const NAction* newest = history.GetGroup(0)[0];
        EXPECT_EQ(newest == gelA.undoList.GetLast(), !clone);
    }
}

TEST_F(ActionHistoryTest, WithoutSheetListsOnlyTheGlobalList)
{
    const int batch = Open();
    Push(gelA.undoList, 10);
    Push(NUndoList::GetGlobal(), 11);
    const ActionHistory history(true, nullptr, Panes(), true, true);
    EXPECT_EQ(Groups(history), (std::vector<std::pair<int, std::vector<int>>>{{batch, {11}}}));
}

TEST_F(ActionHistoryTest, RedoSideStartsWithTheBatchTheNextRedoTakes)
{
    const int first = Open();
    Push(gelA.undoList, 10);
    Open();
    Push(gelA.undoList, 20);
    Open();
    Push(gelA.undoList, 30);
    gelA.undoList.UndoRedoBatch(true, 31);
    gelA.undoList.UndoRedoBatch(true, 31);
    const ActionHistory redo(false, &sheet, Panes(), false, false);
    EXPECT_EQ(Groups(redo), (std::vector<std::pair<int, std::vector<int>>>{{-(first + 1), {20}},
                                                                           {-(first + 2), {30}}}));
    const ActionHistory undo(false, &sheet, Panes(), false, true);
    EXPECT_EQ(Groups(undo), (std::vector<std::pair<int, std::vector<int>>>{{first, {10}}}));
}

// Editing batches beyond the last 100 are cut from the undo side: the listing stops at the first
// record older than the oldest kept editing batch, and says that it left actions out.
TEST_F(ActionHistoryTest, UndoSideStopsAtTheOldestKeptEditingBatch)
{
    const int old = Open();
    Push(gelA.undoList, 1);
    // With no current sheet nothing is archived: the old record stays on A's undo stack.
    for (int i = 0; i < 101; ++i)
    {
        Open();
        Push(NUndoList::GetGlobal(), 100 + i, 16);
    }
    ASSERT_GT(NUndoList::GetOldestKeptBatch(), old);
    const ActionHistory history(false, &sheet, Panes(), true, true);
    EXPECT_TRUE(history.IsTruncated());
    // The first of the 101 editing batches is the oldest kept one.
    ASSERT_EQ(history.GetGroupCount(), 101);
    EXPECT_EQ(history.GetGroup(100)[0]->GetObjectCount(), 100);

    // The redo side has no such limit.
    gelA.undoList.UndoRedoBatch(true, 31);
    const ActionHistory redo(false, &sheet, Panes(), true, false);
    EXPECT_FALSE(redo.IsTruncated());
    EXPECT_EQ(Groups(redo), (std::vector<std::pair<int, std::vector<int>>>{{-old, {1}}}));
}

TEST_F(ActionHistoryTest, ArchivedRecordsMakeTheUndoSideTruncated)
{
    host.current = &sheet;
    for (int i = 0; i < 102; ++i)
    {
        Open();
        Push(gelA.undoList, i, 16);
    }
    ASSERT_TRUE(gelA.undoList.IsArchiveChanged());
    ASSERT_EQ(gelA.undoList.GetArchive().GetCount(), 1);
    for (const bool withArchive : {false, true})
    {
        SCOPED_TRACE(withArchive ? "WithArchive" : "WithoutArchive");
        const ActionHistory history(true, &sheet, Panes(), withArchive, true);
        EXPECT_TRUE(history.IsTruncated());
        ASSERT_EQ(history.GetGroupCount(), 101);
        EXPECT_EQ(history.GetGroup(100)[0]->GetObjectCount(), 1);
    }
}
} // namespace
