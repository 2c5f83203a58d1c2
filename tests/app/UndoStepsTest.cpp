// The lines of the undo and redo lists over a sheet's lists, and the undo loop they drive.

#include "ActionWindowWorld.h"
#include "command/ActionHistory.h"
#include "command/NUndo.h"
#include "command/NUndoList.h"

#include <regex>

namespace
{
/// A record that counts its applications in its target.
class CountingUndo : public NUndo
{
public:
    CountingUndo(NCmd* command, int& applied) : NUndo(command), m_applied(applied) {}
    void Apply() override { ++m_applied; }
    void SaveState() override {}

private:
    int& m_applied;
};

class UndoSteps : public ActionWindowWorld
{
protected:
    UndoSteps()
    {
        sheet.panes = {&pane};
        host.current = &sheet;
        NUndoList::GetGlobal().Clear();
    }
    ~UndoSteps() override { NUndoList::GetGlobal().Clear(); }

    /// One run of command: a new batch with one record on the pane's MS-Run.
    void RunOnce(NCmd* command)
    {
        NUndoList::OpenBatch();
        gel.undoList.Push(std::make_unique<CountingUndo>(command, applied));
    }

    /// The lines of the list in that direction with the filter; the batches in batches.
    std::vector<std::string> Lines(bool undo, int filter, std::vector<int>* batches = nullptr)
    {
        NDynamicArray<GelPane*> panes;
        (void)panes.Add(&pane);
        const ActionHistory history(false, &sheet, panes, false, undo);
        std::vector<std::string> lines;
        std::vector<int> values;
        ListUndoSteps(
            history.GetGroupCount(),
            [&history](int i) -> const NDynamicArray<NAction*>& { return history.GetGroup(i); },
            history.IsTruncated(), undo, filter, lines, values);
        if (batches != nullptr)
            *batches = values;
        // The time in front is the batch's own; only its form is checked.
        const std::regex time("^[0-9]{2}:[0-9]{2}:[0-9]{2}  ");
        for (std::string& line : lines)
        {
            if (line == "Truncate history")
                continue;
            EXPECT_TRUE(std::regex_search(line, time)) << line;
            line = std::regex_replace(line, time, "");
        }
        return lines;
    }

    /// The loop of "Undo" and "Redo" down to the chosen batch.
    void StepTo(bool undo, int batch, int mask)
    {
        while (UndoRedo(&sheet, undo, mask) > batch)
        {
        }
    }

    Gel gel{1};
    GelPane pane{gel};
    Sheet sheet;
    int applied = 0;
};
} // namespace

TEST_F(UndoSteps, UndoListsNewestFirstAndRedoListsNextFirst)
{
    auto* e1 = new TestCommand("Edit 1", 31011, 16, true);
    auto* e2 = new TestCommand("Edit 2", 31012, 16, true);
    auto* e3 = new TestCommand("Edit 3", 31013, 16, true);
    RunOnce(e1);
    RunOnce(e2);
    RunOnce(e3);
    std::vector<int> batches;
    EXPECT_EQ(Lines(true, kFilterAll, &batches),
              (std::vector<std::string>{"Edit 3", "Edit 2", "Edit 1"}));
    // Choosing E2 undoes E3 and E2.
    StepTo(true, batches[1], 31);
    EXPECT_EQ(applied, 2);
    EXPECT_EQ(Lines(true, kFilterAll), std::vector<std::string>{"Edit 1"});
    EXPECT_EQ(Lines(false, kFilterAll, &batches),
              (std::vector<std::string>{"Edit 2", "Edit 3"}));
    // Choosing E3 redoes both.
    StepTo(false, batches[1], 31);
    EXPECT_EQ(applied, 4);
    EXPECT_EQ(Lines(false, kFilterAll), std::vector<std::string>{});
}

TEST_F(UndoSteps, OnlyEditListsAndUndoesEditStepsOnly)
{
    auto* edit = new TestCommand("Edit", 31011, 16, true);
    auto* view = new TestCommand("Zoom", 31012, 4, true);
    RunOnce(edit);
    RunOnce(view);
    RunOnce(view);
    std::vector<int> batches;
    EXPECT_EQ(Lines(true, kFilterOnlyEdit, &batches), std::vector<std::string>{"Edit"});
    EXPECT_EQ(Lines(true, kFilterAll), (std::vector<std::string>{"Zoom", "Zoom", "Edit"}));
    StepTo(true, batches[0], 16);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(Lines(true, kFilterAll), (std::vector<std::string>{"Zoom", "Zoom"}));
}

TEST_F(UndoSteps, TruncateHistoryEndsATruncatedUndoListOnly)
{
    auto* edit = new TestCommand("Edit", 31011, 16, true);
    // 101 edit runs are all kept; the next one pushes the oldest out of the lists.
    for (int i = 0; i < 101; ++i)
        RunOnce(edit);
    std::vector<std::string> undo = Lines(true, kFilterAll);
    EXPECT_EQ(undo.size(), 101u);
    EXPECT_EQ(std::count(undo.begin(), undo.end(), "Truncate history"), 0);
    RunOnce(edit);
    std::vector<int> batches;
    undo = Lines(true, kFilterAll, &batches);
    ASSERT_EQ(undo.size(), 102u);
    EXPECT_EQ(undo.back(), "Truncate history");
    EXPECT_EQ(batches.back(), -1);
    EXPECT_EQ(std::count(undo.begin(), undo.end(), "Truncate history"), 1);
    // Choosing it undoes every step still listed.
    StepTo(true, -1, 31);
    EXPECT_EQ(Lines(true, kFilterAll), std::vector<std::string>{"Truncate history"});
    EXPECT_EQ(applied, 101);
    const std::vector<std::string> redo = Lines(false, kFilterAll);
    EXPECT_EQ(redo.size(), 101u);
    EXPECT_EQ(std::count(redo.begin(), redo.end(), "Truncate history"), 0);
}
