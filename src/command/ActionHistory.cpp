/*
 * Merges the action stacks of several undo lists into groups of equal batch number, highest batch
 * first. Each stack gets a cursor that starts at its top, and a heap keeps the cursor with the
 * highest batch at its root. The constructor takes the root's action, steps that cursor down and
 * sifts it until the root has run out or is older than the limit. This relies on batch numbers
 * never rising from the top of a stack down.
 */
#include "command/ActionHistory.h"

#include "base/NException.h"
#include "command/NAction.h"
#include "command/NUndoList.h"

#include <memory>
#include <utility>
#include <vector>

namespace
{
/// A cursor over one stack, from its top down.
struct UndoElem
{
    explicit UndoElem(const NDynamicArray<NAction*>& stack)
        : entries(&stack), index(stack.GetCount())
    {
        Step();
    }

    // An empty or finished stack yields kNoBatch, which must compare below every real batch so
    // that such cursors sink.
    void Step()
    {
        --index;
        batch = index >= 0 ? (*entries)[index]->GetBatch() : NUndoList::kNoBatch;
    }

    const NDynamicArray<NAction*>* entries; // not owned
    int index;
    int batch = NUndoList::kNoBatch;
};

/// A max-heap of cursors on their batch, positions counted from 1.
class CursorHeap
{
public:
    explicit CursorHeap(std::vector<UndoElem> cursors) : m_cursors(std::move(cursors))
    {
        for (int i = Count() / 2; i >= 1; --i)
            SiftDown(i);
    }

    [[nodiscard]] UndoElem& Root() { return m_cursors[0]; }

    void SiftDown(int position)
    {
        const int count = Count();
        while (2 * position <= count)
        {
            int child = 2 * position;
            if (child + 1 <= count && At(child + 1).batch > At(child).batch)
                ++child;
            // On a tie the cursor stays put, so one list's actions of a batch come out together.
            if (At(position).batch >= At(child).batch)
                return;
            std::swap(At(position), At(child));
            position = child;
        }
    }

private:
    [[nodiscard]] int Count() const { return int(m_cursors.size()); }
    UndoElem& At(int position) { return m_cursors[std::size_t(position - 1)]; }

    std::vector<UndoElem> m_cursors;
};
} // namespace

ActionHistory::ActionHistory(bool clone, Sheet* sheet, const NDynamicArray<GelPane*>& panes,
                             bool withArchive, bool undoSide)
    : m_clone(clone)
{
    NDynamicArray<NUndoList*> lists;
    CollectUndoLists(sheet, panes, lists);
    int limit = -1;
    if (undoSide)
    {
        limit = NUndoList::GetOldestKeptBatch();
        for (int i = lists.GetCount() - 1; i >= 0 && !m_truncated; --i)
            m_truncated = lists[i]->IsArchiveChanged();
    }
    std::vector<UndoElem> cursors;
    for (int i = lists.GetCount() - 1; i >= 0; --i)
    {
        cursors.emplace_back(undoSide ? lists[i]->GetUndoStack() : lists[i]->GetRedoStack());
        if (withArchive)
            cursors.emplace_back(lists[i]->GetArchive());
    }
    // Root() reads the first cursor unchecked, so an empty heap must not get that far.
    if (cursors.empty())
        return;
    CursorHeap heap(std::move(cursors));

    std::unique_ptr<NDynamicArray<NAction*>> group;
    // Differs from the first root's batch, so the first pass opens a group.
    int groupBatch = heap.Root().batch + 1;
    const auto close = [&]
    {
        if (group == nullptr || group->GetCount() == 0)
            return;
        // Ownership passes only after Add succeeds; until then the handler below can still free
        // the group.
        if (!m_groups.Add(group.get()))
            throw QMemoryException();
        (void)group.release();
    };
    try
    {
        for (;;)
        {
            UndoElem& root = heap.Root();
            if (root.batch != groupBatch)
            {
                close();
                group.reset();
                if (root.batch == NUndoList::kNoBatch)
                    break;
                // The root holds the highest batch left, so everything remaining is older too.
                // With batches 5, 5, 4, 3 and limit 4, the groups are {5, 5} and {4}, and 3 is cut
                // off.
                if (undoSide && root.batch < limit)
                {
                    m_truncated = true;
                    break;
                }
                group = std::make_unique<NDynamicArray<NAction*>>(10);
                groupBatch = root.batch;
            }
            NAction* action = (*root.entries)[root.index];
            if (clone)
            {
                std::unique_ptr<NAction> copy = action->Clone();
                if (!group->Add(copy.get()))
                    throw QMemoryException();
                (void)copy.release();
            }
            else if (!group->Add(action))
            {
                throw QMemoryException();
            }
            root.Step();
            heap.SiftDown(1);
        }
    }
    catch (...)
    {
        // The unfinished group is not in m_groups yet, so its copies are deleted here.
        if (clone && group != nullptr)
            group->DeleteAll();
        // A constructor that throws never gets its destructor run.
        DeleteGroups();
        throw;
    }
}

ActionHistory::~ActionHistory()
{
    DeleteGroups();
}

void ActionHistory::DeleteGroups()
{
    for (NDynamicArray<NAction*>* group : m_groups)
    {
        if (m_clone)
            group->DeleteAll();
        delete group;
    }
    m_groups.RemoveLast(m_groups.GetCount());
}
