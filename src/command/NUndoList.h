#pragma once

#include "base/NDynamicArray.h"

#include <memory>

class BatchUndo;
class Gel;
class GelPane;
class NAction;
class NCmd;
class NTime;
class NUndo;
class Sheet;

/// The undo records of one object (an MS-Run, a pane, a sheet, a match set, or the global
/// list): an undo stack, a redo stack and an archive of copies of records that grew too old.
///
/// Every record pushed while a command is recorded carries that run's batch number and time;
/// undo and redo take a whole batch at a time over all lists of the current sheet (UndoRedo).
/// Stacks are ordered by batch number from bottom to top; batch numbers are negated on the
/// redo stack. Records of lists made for a pane hold that pane as their owner while the list
/// lives.
class NUndoList
{
public:
    /// The batch number of no batch.
    static constexpr int kNoBatch = -2147483632;

    /// A pane makes its list with its own MS-Run (the list may be built while the pane is, so
    /// it asks the pane nothing).
    NUndoList(GelPane* pane, Gel* gel);
    NUndoList(const NUndoList&) = delete;
    NUndoList& operator=(const NUndoList&) = delete;
    /// Deletes every record, clears the owner of records linked to it, and leaves the running
    /// script's lists.
    virtual ~NUndoList();

    /// PushAt with the current batch; the record joins the records of the batch being recorded.
    void Push(std::unique_ptr<NUndo> record);
    /// Prunes the lists of the current sheet for the record's kind, appends the record and lets
    /// it save its state.
    void PushAt(std::unique_ptr<NUndo> record, int batch, const NTime& time);
    /// Appends to the undo stack, stamping batch, time, MS-Run identity and owner; nothing else.
    void Append(std::unique_ptr<NUndo> record, int batch, const NTime& time);
    /// The top of the undo stack, or null.
    [[nodiscard]] NAction* GetLast() const;
    /// Deletes the top of the undo stack when it belongs to batch.
    void DropBatch(int batch);
    /// Deletes every record of the three stacks.
    void Clear();
    /// Deletes the records of the undo and redo stacks that match answers true for.
    void DeleteRecords(bool (*match)(const NAction& record));
    /// Moves the archive into outgoing (emptied first), then incoming, when given, into the
    /// archive (emptied). Nothing is deleted.
    void SwapArchive(NDynamicArray<NAction*>* incoming, NDynamicArray<NAction*>& outgoing);
    /// The batch of the topmost undoable record of the undo (or redo) stack whose kind meets
    /// mask; kNoBatch when there is none.
    [[nodiscard]] int GetLastBatch(bool undo, int mask) const;
    /// Undoes (or redoes) the topmost batch that holds an undoable record meeting mask: its
    /// records meeting mask are applied, and the whole batch moves to the other stack.
    /// Records that cannot be undone met on the way move over at once.
    void UndoRedoBatch(bool undo, int mask);
    /// Folds the records at the top of the undo stack of batch or later into batchUndo
    /// (restamped with batch and the batch time), then appends batchUndo.
    void CollapseIntoBatch(int batch, std::unique_ptr<BatchUndo> batchUndo);

    [[nodiscard]] Gel* GetGel() const { return m_gel; }
    [[nodiscard]] GelPane* GetPane() const { return m_pane; }
    /// Owned by the list, oldest first.
    [[nodiscard]] const NDynamicArray<NAction*>& GetUndoStack() const { return m_undo; }
    [[nodiscard]] const NDynamicArray<NAction*>& GetRedoStack() const { return m_redo; }
    [[nodiscard]] const NDynamicArray<NAction*>& GetArchive() const { return m_archive; }
    [[nodiscard]] bool IsArchiveChanged() const { return m_archiveChanged; }
    [[nodiscard]] bool IsRedoPruned() const { return m_redoPruned; }

    // The process-wide undo state.
    /// The list of records that belong to no MS-Run, pane or sheet; it lives for the whole run.
    [[nodiscard]] static NUndoList& GetGlobal();
    /// The current batch: 0 at start, advanced by every command recording.
    [[nodiscard]] static int GetBatchNumber();
    [[nodiscard]] static const NTime& GetBatchTime();
    /// Opens a new batch: the number advances by 1 and the time becomes now.
    static void OpenBatch();
    /// The batch of the 100th editing batch before the last one; older records are archived.
    [[nodiscard]] static int GetOldestKeptBatch();

private:
    friend class NAction;
    friend class NUndo;

    /// Takes record out of the records of the batch being recorded.
    static void ForgetBatchRecord(NUndo* record);

    /// Deletes redo records and archives records that became too old, as a push of kind asks.
    void PruneFor(int kind);
    void Archive();
    /// Deletes the redo records whose kind is below limit, keeping the others in order.
    void DeleteRedoBelow(int limit);

    Gel* m_gel;                              // not owned
    GelPane* m_pane;                         // not owned
    NDynamicArray<NAction*> m_undo{128};     // owned
    NDynamicArray<NAction*> m_redo{128};     // owned
    NDynamicArray<NAction*> m_archive{1024}; // owned
    bool m_archiveChanged = false;
    bool m_redoPruned = false;
    NAction* m_firstOwned = nullptr; // head of the actions owned by m_pane through this list
};

/// Makes a new undo record for a command.
using UndoCreator = std::unique_ptr<NUndo> (*)(NCmd* command);

/// Pushes creator(command) on the pane's undo list.
void RecordUndo(GelPane& pane, NCmd* command, UndoCreator creator);
/// RecordUndo for each pane, from the last to the first.
void RecordUndoForEach(const NDynamicArray<GelPane*>& panes, NCmd* command, UndoCreator creator);
/// With a command, pushes creator(command) on the MS-Run's undo list, or on the global list
/// when gel is null; without a command, nothing.
void RecordUndoForGel(Gel* gel, NCmd* command, UndoCreator creator);
/// RecordUndoForGel for each MS-Run, from the last to the first.
void RecordUndoForEachGel(const NDynamicArray<Gel*>& gels, NCmd* command, UndoCreator creator);
/// The records pushed since the last call take copies of their command's recorded parameters;
/// called when a recording ends.
void FinishBatchUndos();
/// Takes back the record of the current batch on top of the pane's undo list, if any.
void DropCurrentBatchUndo(GelPane& pane);
/// The top of the pane's undo list, or null.
[[nodiscard]] NAction* GetLastUndo(GelPane& pane);
/// Replaces out by the undo lists of sheet (its own, its match set's), then for each pane from
/// the last to the first the pane's lists and, the first time it is met, its MS-Run's list;
/// the global list comes last, also without a sheet.
void CollectUndoLists(Sheet* sheet, const NDynamicArray<GelPane*>& panes,
                      NDynamicArray<NUndoList*>& out);
/// CollectUndoLists with every pane of the sheet.
void CollectUndoLists(Sheet* sheet, NDynamicArray<NUndoList*>& out);
/// Undoes (or redoes) the most recent batch over the undo lists of sheet whose records meet
/// mask; answers its batch number (negated when redoing), or NUndoList::kNoBatch.
int UndoRedo(Sheet* sheet, bool undo, int mask);
