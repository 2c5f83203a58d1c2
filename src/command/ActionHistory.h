#pragma once

#include "base/NDynamicArray.h"

class GelPane;
class NAction;
class Sheet;

/// What was done (or undone) on a sheet, one group of actions per command run, newest first:
/// the stacks of every undo list of the sheet, its panes and their MS-Runs, and the global list,
/// merged by batch number.
class ActionHistory
{
public:
    /// Lists the undo stacks (undoSide) or the redo stacks, with each list's archive when
    /// withArchive. With clone the groups hold copies owned by the history; without, the live
    /// records, and the history must be dropped before the stacks change. The undo side stops at
    /// the oldest kept editing batch.
    ActionHistory(bool clone, Sheet* sheet, const NDynamicArray<GelPane*>& panes, bool withArchive,
                  bool undoSide);
    ActionHistory(const ActionHistory&) = delete;
    ActionHistory& operator=(const ActionHistory&) = delete;
    virtual ~ActionHistory();

    [[nodiscard]] int GetGroupCount() const { return m_groups.GetCount(); }
    /// The actions of one batch; within it, each list's records newest first.
    [[nodiscard]] const NDynamicArray<NAction*>& GetGroup(int index) const
    {
        return *m_groups[index];
    }
    /// Older actions exist that the listing left out.
    [[nodiscard]] bool IsTruncated() const { return m_truncated; }

private:
    void DeleteGroups();

    bool m_clone;
    NDynamicArray<NDynamicArray<NAction*>*> m_groups; // owned, as their actions with m_clone
    bool m_truncated = false;
};
