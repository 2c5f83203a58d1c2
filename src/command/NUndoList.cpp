/*
 * Keeps undo, redo and archive stacks per object and undoes work in batches that can span several
 * lists. A pushed record joins the current batch and saves its state at once; when the recording
 * ends, the records noted in the shared state copy their command's parameters. Undo and redo
 * gather the lists of a sheet, find the highest batch among them and move it across in each list
 * that holds it. The shared state also remembers the last 100 editing batches, which decides when
 * old records are cloned into the archive.
 */
#include "command/NUndoList.h"

#include "base/NException.h"
#include "base/NTime.h"
#include "command/BatchUndo.h"
#include "command/CommandHost.h"
#include "command/NCommandManager.h"
#include "command/NUndo.h"

#include <utility>
#include <vector>

namespace
{
// Records of this kind or above count as editing: they enter the ring of batches and clear redo
// stacks, where lower kinds at most thin them.
constexpr int kEditingKind = 16;
constexpr int kRingSize = 100;

/// The process-wide undo state.
struct UndoState
{
    // The manager is made first so that it outlives the global list, whose death it hears of.
    UndoState() { (void)NCommandManager::Instance(); }

    int batch = 0;
    NTime batchTime;
    // The batch numbers of the last 100 editing batches.
    int ring[kRingSize] = {};
    int ringPosition = kRingSize - 1;
    int oldestKept = 0;
    // Filled by Push and CollapseIntoBatch, emptied by FinishBatchUndos; a record that dies
    // earlier takes itself out, so that no deleted record is asked for parameters.
    NDynamicArray<NUndo*> batchRecords{32}; // not owned
    // Last, so that it dies first while the records array still exists.
    NUndoList global{nullptr, nullptr};
};

UndoState& State()
{
    static UndoState state;
    return state;
}

template <class T> void Add(NDynamicArray<T>& array, const T& item)
{
    if (!array.Add(item))
        throw QMemoryException();
}

bool Meets(const NAction& action, int mask)
{
    // A mask selects by shared bits: kind 2 meets mask 3 but not mask 16, and kind 0 meets no
    // mask.
    return (action.GetKind() & mask) != 0;
}
} // namespace

NUndoList::NUndoList(GelPane* pane, Gel* gel) : m_gel(gel), m_pane(pane)
{
}

NUndoList::~NUndoList()
{
    Clear();
    // Copies kept elsewhere outlive the list: they lose their owner.
    while (m_firstOwned != nullptr)
        m_firstOwned->UnlinkOwner();
    NCommandManager::Instance().UnregisterScriptUndoList(*this);
}

void NUndoList::Push(std::unique_ptr<NUndo> record)
{
    UndoState& state = State();
    NUndo* pushed = record.get();
    PushAt(std::move(record), state.batch, state.batchTime);
    Add(state.batchRecords, pushed);
    NCommandManager::Instance().RegisterScriptUndoList(*this);
}

void NUndoList::PushAt(std::unique_ptr<NUndo> record, int batch, const NTime& time)
{
    UndoState& state = State();
    NDynamicArray<NUndoList*> lists;
    if (Sheet* sheet = CommandHost::Get().GetCurrentSheet())
        CollectUndoLists(sheet, lists);
    const int kind = record->GetKind();
    // Several records of one batch enter the ring once, since the batch must exceed the newest
    // entry. The slot about to be overwritten gives the oldest batch to keep. With editing batches
    // 1, 2, 3 and so on, batch 101 returns to slot 0 and sets oldestKept to 1; batch 102 sets it
    // to 2, so records of batch 1 are then archived.
    if (kind >= kEditingKind && batch > state.ring[state.ringPosition])
    {
        state.ringPosition = (state.ringPosition + 1) % kRingSize;
        state.oldestKept = state.ring[state.ringPosition];
        state.ring[state.ringPosition] = batch;
    }
    // Pruning sees the stacks as they were before the new record. A list met twice does no harm,
    // as the second pass finds nothing left to remove.
    for (int i = lists.GetCount() - 1; i >= 0; --i)
        lists[i]->PruneFor(kind);
    NUndo* pushed = record.get();
    Append(std::move(record), batch, time);
    // Last, so that SaveState finds the batch, MS-Run identity and owner already set.
    pushed->SaveState();
}

void NUndoList::Append(std::unique_ptr<NUndo> record, int batch, const NTime& time)
{
    NUndo* appended = record.get();
    Add(m_undo, static_cast<NAction*>(appended));
    // Released only after the array took the pointer: if Add throws, the unique_ptr still deletes
    // the record.
    record.release();
    appended->m_batch = batch;
    appended->m_time = time;
    if (m_gel != nullptr)
        appended->m_gelIdentity = CommandHost::Get().GetGelIdentity(*m_gel);
    else
        appended->m_gelIdentity.index = 0;
    appended->UnlinkOwner();
    if (m_pane != nullptr)
        appended->LinkOwner(this);
}

NAction* NUndoList::GetLast() const
{
    const int count = m_undo.GetCount();
    return count > 0 ? m_undo[count - 1] : nullptr;
}

void NUndoList::DropBatch(int batch)
{
    NAction* last = GetLast();
    if (last == nullptr || last->m_batch != batch)
        return;
    m_undo.RemoveLast();
    delete last;
}

void NUndoList::Clear()
{
    m_undo.DeleteAll();
    m_redo.DeleteAll();
    m_archive.DeleteAll();
    m_redoPruned = false;
}

void NUndoList::DeleteRecords(bool (*match)(const NAction& record))
{
    // Walking down from the top keeps the indexes still to be visited valid when RemoveAt closes
    // the gap.
    for (NDynamicArray<NAction*>* stack : {&m_undo, &m_redo})
        for (int i = stack->GetCount() - 1; i >= 0; --i)
            if (match(*(*stack)[i]))
            {
                NAction* record = (*stack)[i];
                (void)stack->RemoveAt(i);
                delete record;
            }
}

void NUndoList::SwapArchive(NDynamicArray<NAction*>* incoming, NDynamicArray<NAction*>& outgoing)
{
    // Only pointers move, so whatever outgoing held before must already have another owner.
    outgoing.RemoveLast(outgoing.GetCount());
    if (!outgoing.Append(m_archive))
        throw QMemoryException();
    m_archive.RemoveLast(m_archive.GetCount());
    if (incoming == nullptr)
        return;
    if (!m_archive.Append(*incoming))
        throw QMemoryException();
    incoming->RemoveLast(incoming->GetCount());
}

int NUndoList::GetLastBatch(bool undo, int mask) const
{
    const NDynamicArray<NAction*>& stack = undo ? m_undo : m_redo;
    // On the redo stack the answer is negative: after undoing batches 6 and then 5 it holds -6,
    // -5, and the topmost, -5, is the one to redo first.
    for (int i = stack.GetCount() - 1; i >= 0; --i)
        if (stack[i]->IsUndoable() && Meets(*stack[i], mask))
            return stack[i]->m_batch;
    return kNoBatch;
}

void NUndoList::UndoRedoBatch(bool undo, int mask)
{
    NDynamicArray<NAction*>& source = undo ? m_undo : m_redo;
    NDynamicArray<NAction*>& target = undo ? m_redo : m_undo;
    const int count = source.GetCount();
    if (count == 0)
        return;
    // What survived pruning can still be redone, but the next undo discards it rather than
    // stacking new records on it.
    if (undo && m_redoPruned)
    {
        m_redo.DeleteAll();
        m_redoPruned = false;
    }
    // Records leave the source as they are met; it is compacted once at the end, also when a
    // record's Apply throws, so that each record stays on exactly one stack.
    std::vector<bool> gone(std::size_t(count), false);
    NDynamicArray<NAction*> block(32);
    int batch = kNoBatch;
    const auto commit = [&]
    {
        int kept = 0;
        for (int i = 0; i < count; ++i)
            if (!gone[std::size_t(i)])
                source[kept++] = source[i];
        source.RemoveLast(count - kept);
        if (block.GetCount() == 0)
            return;
        int at = 0;
        for (int i = target.GetCount() - 1; i >= 0; --i)
        {
            // Keeps the target ordered: undoing batch 5 onto a redo stack of -7, -6, -3 finds -6
            // as the highest entry below -5 and inserts at index 2. When none is lower, the block
            // goes to the bottom.
            if (target[i]->m_batch < -batch)
            {
                at = i + 1;
                break;
            }
        }
        if (!target.OpenGap(at, block.GetCount()))
            throw QMemoryException();
        for (int i = 0; i < block.GetCount(); ++i)
            target[at + i] = block[i];
    };
    const auto leave = [&](int i, NDynamicArray<NAction*>& to)
    {
        NAction* action = source[i];
        // Added first: if this throws, the record keeps its sign and its place in the source.
        Add(to, action);
        action->m_batch = -action->m_batch;
        gone[std::size_t(i)] = true;
    };
    try
    {
        int found = -1;
        for (int i = count - 1; i >= 0 && found < 0; --i)
        {
            if (!source[i]->IsUndoable())
                leave(i, target);
            else if (Meets(*source[i], mask))
                found = i;
        }
        if (found >= 0)
        {
            batch = source[found]->m_batch;
            // Records of the same batch can lie above the found one because they miss the mask.
            // With mask 16 and kinds 16, 2 in batch 5, the search finds the first, top takes in
            // the second, and both move though only the first is applied.
            int top = found;
            for (int i = found + 1; i < count; ++i)
            {
                if (gone[std::size_t(i)])
                    continue;
                if (source[i]->m_batch != batch)
                    break;
                top = i;
            }
            // Newest first, so the block ends with the oldest record on top: records A, B undone
            // as B, A are later redone as A, B.
            for (int i = top; i >= 0; --i)
            {
                if (gone[std::size_t(i)])
                    continue;
                if (source[i]->m_batch != batch)
                    break;
                if (Meets(*source[i], mask))
                    source[i]->Apply();
                leave(i, block);
            }
        }
    }
    catch (...)
    {
        // Records applied before the failure still move over; the one that threw stays on the
        // source.
        commit();
        throw;
    }
    commit();
}

void NUndoList::CollapseIntoBatch(int batch, std::unique_ptr<BatchUndo> batchUndo)
{
    UndoState& state = State();
    const int count = m_undo.GetCount();
    int first = count;
    // With stacked batches 3, 5, 6 and batch 5, first stops at index 1: 5 and 6 are folded and 3
    // stays.
    while (first > 0 && m_undo[first - 1]->m_batch >= batch)
        --first;
    NDynamicArray<NAction*> taken;
    if (!taken.CopyFrom(m_undo.GetItems() + first, count - first))
        throw QMemoryException();
    m_undo.RemoveLast(count - first);
    for (NAction* action : taken)
    {
        action->m_batch = batch;
        action->m_time = state.batchTime;
        // Only undo records reach the undo stack (Append takes nothing else).
        batchUndo->AddChild(std::unique_ptr<NUndo>(static_cast<NUndo*>(action)));
    }
    NUndo* folded = batchUndo.get();
    // Appended, not pushed, so no list is pruned and SaveState is not called on the folded record.
    Append(std::move(batchUndo), batch, state.batchTime);
    Add(state.batchRecords, folded);
}

// The higher the kind, the less redo survives: with redo kinds 1, 2, 16, a push of kind 1 leaves 2
// and 16, kind 2 leaves 16, and kind 16 leaves none. Kind 0 changes nothing. Emptying the stack
// clears the flag, since the next undo then has nothing to discard.
void NUndoList::PruneFor(int kind)
{
    if (kind >= kEditingKind)
    {
        m_redo.DeleteAll();
        m_redoPruned = false;
        Archive();
    }
    else if (kind >= 2)
    {
        DeleteRedoBelow(kEditingKind);
        m_redoPruned = true;
        Archive();
    }
    else if (kind == 1)
    {
        DeleteRedoBelow(2);
        m_redoPruned = true;
    }
}

void NUndoList::Archive()
{
    const int oldest = State().oldestKept;
    int n = 0;
    while (n < m_undo.GetCount() && m_undo[n]->m_batch < oldest)
        ++n;
    if (n == 0)
        return;
    for (int i = 0; i < n; ++i)
    {
        std::unique_ptr<NAction> copy = m_undo[i]->Clone();
        Add(m_archive, copy.get());
        copy.release();
    }
    // Originals go only once every copy exists, so a failed clone leaves the undo stack whole.
    for (int i = 0; i < n; ++i)
        delete m_undo[i];
    m_undo.RemoveAt(0, n);
    m_archiveChanged = true;
}

void NUndoList::DeleteRedoBelow(int limit)
{
    int kept = 0;
    for (int i = 0; i < m_redo.GetCount(); ++i)
    {
        if (m_redo[i]->GetKind() < limit)
            delete m_redo[i];
        else
            m_redo[kept++] = m_redo[i];
    }
    m_redo.RemoveLast(m_redo.GetCount() - kept);
}

NUndoList& NUndoList::GetGlobal()
{
    return State().global;
}

int NUndoList::GetBatchNumber()
{
    return State().batch;
}

const NTime& NUndoList::GetBatchTime()
{
    return State().batchTime;
}

// Records pushed until the next call share this number and time, and so are undone together.
void NUndoList::OpenBatch()
{
    UndoState& state = State();
    ++state.batch;
    state.batchTime.SetNow();
}

int NUndoList::GetOldestKeptBatch()
{
    return State().oldestKept;
}

void NUndoList::ForgetBatchRecord(NUndo* record)
{
    State().batchRecords.Remove(record);
}

void RecordUndo(GelPane& pane, NCmd* command, UndoCreator creator)
{
    if (std::unique_ptr<NUndo> record = creator(command))
        CommandHost::Get().GetPaneUndoList(pane).Push(std::move(record));
}

void RecordUndoForEach(const NDynamicArray<GelPane*>& panes, NCmd* command, UndoCreator creator)
{
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        RecordUndo(*panes[i], command, creator);
}

void RecordUndoForGel(Gel* gel, NCmd* command, UndoCreator creator)
{
    if (command == nullptr)
        return;
    std::unique_ptr<NUndo> record = creator(command);
    if (record == nullptr)
        return;
    NUndoList& list =
        gel != nullptr ? CommandHost::Get().GetGelUndoList(*gel) : NUndoList::GetGlobal();
    list.Push(std::move(record));
}

void RecordUndoForEachGel(const NDynamicArray<Gel*>& gels, NCmd* command, UndoCreator creator)
{
    for (int i = gels.GetCount() - 1; i >= 0; --i)
        RecordUndoForGel(gels[i], command, creator);
}

void FinishBatchUndos()
{
    NDynamicArray<NUndo*>& records = State().batchRecords;
    for (NUndo* record : records)
        record->TakeCommandParameters();
    records.RemoveLast(records.GetCount());
}

void DropCurrentBatchUndo(GelPane& pane)
{
    CommandHost::Get().GetPaneUndoList(pane).DropBatch(State().batch);
}

NAction* GetLastUndo(GelPane& pane)
{
    return CommandHost::Get().GetPaneUndoList(pane).GetLast();
}

void CollectUndoLists(Sheet* sheet, const NDynamicArray<GelPane*>& panes,
                      NDynamicArray<NUndoList*>& out)
{
    out.ClearAndReserve(16);
    if (sheet != nullptr)
    {
        CommandHost& host = CommandHost::Get();
        // Emptied before each call, whatever the host does with it.
        NDynamicArray<NUndoList*> lists;
        host.CollectSheetUndoLists(*sheet, lists);
        if (!out.Append(lists))
            throw QMemoryException();
        NDynamicArray<Gel*> met;
        for (int i = panes.GetCount() - 1; i >= 0; --i)
        {
            lists.RemoveLast(lists.GetCount());
            host.CollectPaneUndoLists(*panes[i], lists);
            if (!out.Append(lists))
                throw QMemoryException();
            // Two panes with the same MS-Run add its list only once.
            Gel* gel = host.GetPaneGel(*panes[i]);
            if (gel != nullptr && met.IndexOf(gel) < 0)
            {
                Add(met, gel);
                Add(out, &host.GetGelUndoList(*gel));
            }
        }
    }
    Add(out, &NUndoList::GetGlobal());
}

void CollectUndoLists(Sheet* sheet, NDynamicArray<NUndoList*>& out)
{
    NDynamicArray<GelPane*> panes;
    if (sheet != nullptr)
        CommandHost::Get().GetAllPanes(*sheet, panes);
    CollectUndoLists(sheet, panes, out);
}

int UndoRedo(Sheet* sheet, bool undo, int mask)
{
    NDynamicArray<NUndoList*> lists;
    CollectUndoLists(sheet, lists);
    int best = NUndoList::kNoBatch;
    NDynamicArray<NUndoList*> chosen;
    for (int i = lists.GetCount() - 1; i >= 0; --i)
    {
        // Batches compare across lists: with tops 7, 9, 9 the two lists at 9 are chosen and the
        // one at 7 waits for a later call. On redo, tops -9 and -7 give -7.
        const int batch = lists[i]->GetLastBatch(undo, mask);
        if (batch > best)
        {
            best = batch;
            chosen.RemoveLast(chosen.GetCount());
            Add(chosen, lists[i]);
        }
        else if (batch == best && chosen.IndexOf(lists[i]) < 0)
        {
            Add(chosen, lists[i]);
        }
    }
    // Needed because lists without a match tie at kNoBatch and so end up in chosen.
    if (best != NUndoList::kNoBatch)
        for (int i = chosen.GetCount() - 1; i >= 0; --i)
            chosen[i]->UndoRedoBatch(undo, mask);
    return best;
}
