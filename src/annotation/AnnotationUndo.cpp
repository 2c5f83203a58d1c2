/*
 * Records the state of annotations before a command changes them and later swaps it with the
 * current state, so one undo entry works in both directions. Recording adds snapshots to an entry
 * on the undo list of the gel, and has to come before the change it covers. Restoring walks the
 * snapshots from the last, saves what each annotation looks like now, then applies the recorded
 * state. Annotations that are gone are made again under their old identifiers, and ones recorded
 * without labels are deleted together. Only then are re-made annotations and categories moved to
 * their places, because the deletions shift indexes.
 */
#include "annotation/AnnotationUndo.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/AnnotationOverlayHost.h"
#include "annotation/CategoryLabel.h"
#include "base/NException.h"
#include "command/CommandContext.h"
#include "command/NUndoList.h"
#include "msrun/Gel.h"
#include "msrun/SpotsManager.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace
{
bool IsLandmark(const AnnotationLabel& label)
{
    return label.GetCategory().HasName(NStr("Landmark"));
}

/// The value of exactly text in category, made when absent; a recorded text is put back as it
/// was, without the normalisation of new labels.
CategoryLabel& ValueOf(AnnotationCategory& category, const NBaseString& text)
{
    // A value that FindValue returns counts only when its text equals the recorded one; otherwise
    // a separate value is made.
    CategoryLabel* found = category.FindValue(text);
    if (found != nullptr && found->GetText().IsEqual(text))
        return *found;
    return *category.CreateValue(text);
}

std::vector<NString> CategoryNames(const AnnotationManager& manager)
{
    std::vector<NString> names;
    names.reserve(std::size_t(manager.GetCategoryCount()));
    for (int i = 0; i < manager.GetCategoryCount(); ++i)
        names.push_back(manager.GetCategory(i)->GetName());
    return names;
}

/// Moves each category made since before (the serials of the categories then) to just after
/// the nearest category before it in order that stands in place; the first place when none
/// does. The others keep where they are.
void PlaceMadeCategories(AnnotationManager& manager, const std::vector<NString>& order,
                         const std::unordered_set<std::uint64_t>& before)
{
    // A category deleted and made again under the same name has a serial that is not in before, so
    // serials tell the re-made ones from those that stayed.
    bool anyMade = false;
    for (int i = 0; i < manager.GetCategoryCount() && !anyMade; ++i)
        anyMade = before.count(manager.GetCategory(i)->GetSerial()) == 0;
    if (!anyMade)
        return;
    std::vector<AnnotationCategory*> named;
    named.reserve(order.size());
    for (const NString& name : order)
        named.push_back(manager.FindCategory(name));
    // Grows with each category moved, so the next one can anchor to it. With order X, Y, Z and
    // only X still standing, Y goes after X and then Z after Y.
    std::unordered_set<std::uint64_t> placed = before;
    for (std::size_t k = 0; k < order.size(); ++k)
    {
        AnnotationCategory* made = named[k];
        if (made == nullptr || placed.count(made->GetSerial()) != 0)
            continue;
        int index = 0;
        for (std::size_t j = k; j-- > 0;)
        {
            const AnnotationCategory* anchor = named[j];
            if (anchor != nullptr && placed.count(anchor->GetSerial()) != 0)
            {
                // The index counts with made taken out of the order. With the anchor at 1 and made
                // at 4 the target is 2; with the anchor at 3 and made at 1 the anchor slides down
                // to 2, so the target is 3.
                index = anchor->GetIndex() + (anchor->GetIndex() < made->GetIndex() ? 1 : 0);
                break;
            }
        }
        manager.MoveCategory(*made, index);
        placed.insert(made->GetSerial());
    }
}

// The index alone is not trusted: the container must hold this very annotation there, otherwise
// the annotation counts as unplaced.
int PredecessorOf(const Annotation& annotation)
{
    const AnnotationContainer& container = annotation.GetContainer();
    const int index = annotation.GetIndex();
    if (index < 0 || index >= container.GetCount() || container[index] != &annotation)
        return AnnotationSnapShot::kUnplaced;
    return index == 0 ? AnnotationSnapShot::kFirst : container[index - 1]->GetId();
}

/// An annotation re-made by a restore, the predecessor of the earliest snapshot applied to it,
/// and that snapshot's place in the record.
struct MadeAnnotation
{
    Annotation* annotation;
    int predecessor;
    std::size_t recorded;
};

/// Moves each re-made annotation to just after the annotation it followed when recorded (to
/// the front when it was first), the others keeping their order; one whose predecessor is gone
/// stays at the end. Re-made annotations that followed one another come back in that order.
void PlaceMadeAnnotations(AnnotationContainer& container, std::vector<MadeAnnotation>& made)
{
    std::erase_if(made, [](const MadeAnnotation& m) { return m.annotation == nullptr; });
    if (made.empty())
        return;
    // The restore fills made from the last snapshot to the first. Sorting by record position puts
    // annotations sharing a predecessor in recording order: if B and then C were each recorded and
    // deleted after A, both name A, and the result must be A, B, C.
    std::sort(made.begin(), made.end(),
              [](const MadeAnnotation& a, const MadeAnnotation& b)
              { return a.recorded < b.recorded; });
    const int count = container.GetCount();
    std::vector<char> isMade(std::size_t(count), 0);
    std::vector<char> placed(std::size_t(count), 0);
    std::vector<Annotation*> first;
    std::unordered_map<int, std::vector<Annotation*>> followers;
    for (const MadeAnnotation& m : made)
    {
        isMade[std::size_t(m.annotation->GetIndex())] = 1;
        if (m.predecessor == AnnotationSnapShot::kFirst)
            first.push_back(m.annotation);
        else if (m.predecessor != AnnotationSnapShot::kUnplaced)
            followers[m.predecessor].push_back(m.annotation);
    }
    // Current indexes listed in the wanted order. For A, B, D and a re-made C at index 3 that
    // followed B, this becomes 0, 1, 3, 2.
    std::vector<int> from;
    from.reserve(std::size_t(count));
    std::vector<Annotation*> stack;
    // Lists start and then, depth first, the re-made annotations that followed it, directly or
    // through one another. The explicit stack keeps a long chain from nesting calls, and the
    // placed flags keep an index from being listed twice.
    const auto emit = [&](Annotation* start)
    {
        stack.push_back(start);
        while (!stack.empty())
        {
            Annotation* annotation = stack.back();
            stack.pop_back();
            const int index = annotation->GetIndex();
            if (placed[std::size_t(index)] != 0)
                continue;
            placed[std::size_t(index)] = 1;
            from.push_back(index);
            const auto next = followers.find(annotation->GetId());
            if (next == followers.end())
                continue;
            // The list is taken out of the map before its entries are pushed, so an identifier
            // hands out its followers once.
            const std::vector<Annotation*> following = std::move(next->second);
            followers.erase(next);
            // Pushed in reverse so that the earliest recorded follower is popped first, with its
            // own followers coming before the next one.
            for (auto it = following.rbegin(); it != following.rend(); ++it)
                stack.push_back(*it);
        }
    };
    for (Annotation* annotation : first)
        emit(annotation);
    for (int i = 0; i < count; ++i)
        if (isMade[std::size_t(i)] == 0)
            emit(container[i]);
    // Picks up what the passes above did not reach: annotations recorded outside a container and
    // those whose predecessor no longer exists.
    for (const MadeAnnotation& m : made)
        emit(m.annotation);
    // By now each index of the container stands in from exactly once, so from has count entries.
    // An unchanged order skips the rearranging.
    bool moved = false;
    for (int i = 0; i < count && !moved; ++i)
        moved = from[std::size_t(i)] != i;
    if (moved)
        container.Arrange(from);
}

// The cast also accepts derived classes, so AllAnnotationsUndo entries match too.
bool IsAnnotationsUndo(const NAction& record)
{
    return dynamic_cast<const AnnotationsUndo*>(&record) != nullptr;
}
} // namespace

// Landmark labels count for m_unlabelled although they are not recorded. An annotation with only
// such labels is therefore not taken for an empty one, which applying the snapshot would delete. A
// peak of -1 stands for no link.
AnnotationSnapShot::AnnotationSnapShot(const Annotation& annotation)
    : m_id(annotation.GetId()), m_predecessor(PredecessorOf(annotation)),
      m_unlabelled(annotation.GetLabelCount() == 0),
      m_peak(annotation.GetLinkedPeak() != nullptr ? annotation.GetLinkedPeakId() : -1),
      m_rect(annotation.GetRect())
{
    for (int i = 0; i < annotation.GetLabelCount(); ++i)
    {
        const AnnotationLabel& label = *annotation.GetLabel(i);
        if (!IsLandmark(label))
            m_labels.push_back({label.GetValueText(), label.GetCategory().GetDefinitionReference()});
    }
}

// Changes only what differs from the record. After an unlabelled snapshot has been applied the
// annotation has been deleted, so the caller must not use it again.
void AnnotationSnapShot::ApplyTo(Annotation& annotation) const
{
    if (m_unlabelled)
    {
        std::vector<Annotation*> gone{&annotation};
        annotation.GetContainer().DeleteAnnotations(gone);
        return;
    }
    if (m_peak == -1)
    {
        if (annotation.GetLinkedPeak() != nullptr)
            annotation.LinkToPeak(nullptr);
        // Compared after the unlinking, so the check sees the rectangle the annotation is left
        // with.
        if (!(annotation.GetRect() == m_rect))
            annotation.SetRect(m_rect);
    }
    else if (annotation.GetLinkedPeak() == nullptr || annotation.GetLinkedPeakId() != m_peak)
    {
        // The recorded rectangle is only the fallback here, for a peak that can no longer be
        // found.
        SpotsManager* peaks = annotation.GetManager().GetGel().GetSpotsManager();
        BaseSpot* peak = peaks != nullptr ? peaks->FindSpot(m_peak) : nullptr;
        if (peak != nullptr)
            annotation.LinkToPeak(peak);
        else if (!(annotation.GetRect() == m_rect))
            annotation.SetRect(m_rect);
    }

    // The labels as recorded, in order, several of one category included; nothing changes when
    // they stand so already.
    std::vector<AnnotationLabel*> current;
    for (int i = 0; i < annotation.GetLabelCount(); ++i)
        if (!IsLandmark(*annotation.GetLabel(i)))
            current.push_back(annotation.GetLabel(i));
    bool same = current.size() == m_labels.size();
    for (std::size_t i = 0; same && i < current.size(); ++i)
        same = current[i]->GetValueText().IsEqual(m_labels[i].text) &&
               current[i]->GetCategory().HasName(m_labels[i].definition->GetName());
    if (same)
        return;
    AnnotationManager& manager = annotation.GetManager();
    // The recorded labels join before the current ones go, so that no category empties on
    // the way and moves in its manager's order.
    for (const LabelSnapShot& label : m_labels)
    {
        // Registered first, because the next call passes on only the name and not the recorded
        // definition.
        SharedCategoryData::EnsureRegistered(label.definition);
        AnnotationCategory& category = manager.FindOrCreateCategory(label.definition->GetName());
        (void)annotation.AddLabel(category, ValueOf(category, label.text));
    }
    // current was collected before the additions, so only the earlier labels go. Landmark labels
    // were never in it and stay.
    for (auto it = current.rbegin(); it != current.rend(); ++it)
        (void)annotation.DeleteLabel(*it, false);
}

// The annotations must share one manager, since the category order comes from that of the first.
// The snapshots are held in reverse, so a restore, which starts at the end, handles them in list
// order.
void AnnotationsSnapShot::TakeList(const std::vector<Annotation*>& annotations)
{
    m_items.clear();
    m_categoryOrder.clear();
    if (!annotations.empty())
        m_categoryOrder = CategoryNames(annotations.front()->GetManager());
    m_items.reserve(annotations.size());
    for (auto it = annotations.rbegin(); it != annotations.rend(); ++it)
        m_items.emplace_back(**it);
}

// Later snapshots leave the category order alone, as the command may already have changed the
// categories by then. One annotation may be added several times; the restore ends with its oldest
// state.
void AnnotationsSnapShot::Add(const Annotation& annotation)
{
    if (m_items.empty())
        m_categoryOrder = CategoryNames(annotation.GetManager());
    m_items.emplace_back(annotation);
}

// Works backwards so that repeated snapshots of one annotation unwind. With states A and B held
// and C current, it saves C, applies B, saves B and applies A. It then holds C and B, and the next
// restore leads back to C in the same way.
void AnnotationsSnapShot::Restore(Gel& gel)
{
    AnnotationManager* manager = gel.GetAnnotationManager();
    if (manager == nullptr)
        return;
    // Taken before anything changes, as this is the order the next restore has to bring back.
    std::vector<NString> order = CategoryNames(*manager);
    std::unordered_set<std::uint64_t> before;
    for (int i = 0; i < manager->GetCategoryCount(); ++i)
        before.insert(manager->GetCategory(i)->GetSerial());
    std::vector<AnnotationSnapShot> replaced;
    replaced.reserve(m_items.size());
    AnnotationContainer& container = manager->GetContainer();
    // Lives until the method returns, so the deletions and the placing at the end fall within it
    // too.
    const AnnotationChangeBatches batches(gel.GetPanes());
    // The annotations to delete go in one removal: one by one, each would close its gap in the
    // container and in every pane's display list.
    std::vector<Annotation*> gone;
    std::unordered_set<const Annotation*> going;
    std::vector<MadeAnnotation> made;
    // Leads from a re-made annotation to its entry in made, so that further snapshots of it update
    // that entry.
    std::unordered_map<const Annotation*, std::size_t> madeAt;
    for (std::size_t k = m_items.size(); k-- > 0;)
    {
        const AnnotationSnapShot& snapshot = m_items[k];
        Annotation* annotation = container.Find(snapshot.GetId());
        // One already bound for deletion counts as deleted.
        if (annotation == nullptr || going.contains(annotation))
        {
            // The old identifier is passed on so that other snapshots, and predecessors recorded
            // by identifier, still lead to this annotation.
            annotation = Annotation::Create(*manager, snapshot.GetId());
            madeAt[annotation] = made.size();
            made.push_back({annotation, AnnotationSnapShot::kUnplaced, k});
        }
        // Saved before the recorded state is applied. For an annotation just made this gives a
        // snapshot without labels, which makes the next restore delete it. Each held snapshot
        // yields one replaced state, so the count stays the same.
        replaced.emplace_back(*annotation);
        const auto remade = madeAt.find(annotation);
        if (snapshot.IsUnlabelled())
        {
            gone.push_back(annotation);
            going.insert(annotation);
            // Cleared so that the placing does not touch an annotation deleted below.
            if (remade != madeAt.end())
                made[remade->second].annotation = nullptr;
        }
        else
        {
            snapshot.ApplyTo(*annotation);
            // The walk goes towards lower k, so overwriting leaves the predecessor from the
            // earliest snapshot.
            if (remade != madeAt.end())
                made[remade->second] = {annotation, snapshot.GetPredecessor(), k};
        }
    }
    // Deleting has to precede the placing, which sizes its arrays by the container and addresses
    // them by current index.
    if (!gone.empty())
        container.DeleteAnnotations(gone);
    PlaceMadeAnnotations(container, made);
    PlaceMadeCategories(*manager, m_categoryOrder, before);
    m_items.swap(replaced);
    m_categoryOrder.swap(order);
}

void AnnotationsUndo::Apply()
{
    if (Gel* gel = GetFileData())
        m_snapshot.Restore(*gel);
}

// An MS-Run without a manager takes no snapshots, but the count and the object word are still set.
void AllAnnotationsUndo::SaveState()
{
    Gel* gel = GetFileData();
    AnnotationManager* manager = gel != nullptr ? gel->GetAnnotationManager() : nullptr;
    if (manager != nullptr)
    {
        const AnnotationContainer& container = manager->GetContainer();
        std::vector<Annotation*> all;
        all.reserve(std::size_t(container.GetCount()));
        for (int i = 0; i < container.GetCount(); ++i)
            all.push_back(container[i]);
        GetSnapShot().TakeList(all);
    }
    UpdateCount();
    SetObjectWord(NStr("annotations"));
}

std::unique_ptr<NUndo> AllAnnotationsUndo::Create(NCmd* command)
{
    return std::make_unique<AllAnnotationsUndo>(command);
}

// m_undos and m_gels run in parallel: the entry at an index belongs to the gel at that index.
void AnnotationsUndoCreator::Record(Annotation& annotation)
{
    Gel* gel = annotation.GetGel();
    if (gel == nullptr)
        return;
    int index = -1;
    for (int i = m_gels.GetCount() - 1; i >= 0 && index < 0; --i)
        if (m_gels[i] == gel)
            index = i;
    AnnotationsUndo* undo = nullptr;
    if (index < 0)
    {
        auto made = std::make_unique<AnnotationsUndo>(m_command);
        undo = made.get();
        if (!m_undos.Add(undo) || !m_gels.Add(gel))
            throw QMemoryException();
        // The list owns the entry from here on, and only the plain pointer stays behind. The entry
        // goes in empty and fills as further annotations are recorded.
        gel->GetUndoList().Push(std::move(made));
    }
    else
        undo = m_undos[index];
    undo->GetSnapShot().Add(annotation);
    undo->UpdateCount();
}

// To be called before the annotations change, as the snapshots are taken here. An empty list
// pushes nothing, which avoids an undo step without effect.
void RecordAnnotationsUndo(Gel& gel, const std::vector<Annotation*>& annotations, NCmd* command)
{
    if (annotations.empty())
        return;
    auto undo = std::make_unique<AnnotationsUndo>(command);
    undo->GetSnapShot().TakeList(annotations);
    undo->UpdateCount();
    gel.GetUndoList().Push(std::move(undo));
}

void RecordAnnotationsUndoOfSelection(const NDynamicArray<GelPane*>& panes, NCmd* command)
{
    NDynamicArray<Gel*> gels;
    CollectDistinctGels(panes, gels);
    AnnotationOverlayHost& host = AnnotationOverlayHost::Get();
    for (int g = gels.GetCount() - 1; g >= 0; --g)
    {
        Gel& gel = *gels[g];
        AnnotationManager* manager = gel.GetAnnotationManager();
        if (manager == nullptr)
            continue;
        NDynamicArray<GelPane*> shown;
        gel.GetPanesIn(panes, shown);
        std::vector<Annotation*> selected;
        selected.reserve(1024);
        const AnnotationContainer& container = manager->GetContainer();
        // An annotation counts as selected when at least one of the given panes of this gel has it
        // selected. The break keeps it from being listed once per pane.
        for (int i = 0; i < container.GetCount(); ++i)
            for (GelPane* pane : shown)
                if (host.IsAnnotationSelected(*pane, *container[i]))
                {
                    selected.push_back(container[i]);
                    break;
                }
        RecordAnnotationsUndo(gel, selected, command);
    }
}

void DropAnnotationsUndo(Gel& gel)
{
    gel.GetUndoList().DeleteRecords(&IsAnnotationsUndo);
}
