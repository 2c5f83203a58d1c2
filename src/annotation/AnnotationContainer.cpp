/*
 * Keeps an ordered array of annotations, a map by identifier and the overlays of the panes in
 * step. An annotation enters the array and overlays through Add and the map through Register,
 * which orders by index and so needs the position to be set already. Deleting an annotation leads
 * to Remove, which updates the map and then either closes the slot at once or, while
 * m_pendingRemovals is set, leaves that to DeleteAnnotations.
 */
#include "annotation/AnnotationContainer.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationManager.h"
#include "annotation/AnnotationOverlayHost.h"
#include "msrun/Gel.h"

#include <algorithm>

AnnotationContainer::~AnnotationContainer()
{
    DeleteAll();
}

void AnnotationContainer::DeleteAll()
{
    // The loop ends only because deleting an annotation takes it out of m_annotations through
    // Remove.
    while (m_annotations.GetCount() > 0)
        delete m_annotations.GetLast();
}

void AnnotationContainer::Add(Annotation& annotation)
{
    if (!m_annotations.Add(&annotation))
        return;
    const NDynamicArray<GelPane*>& panes = m_manager.GetGel().GetPanes();
    AnnotationOverlayHost& host = AnnotationOverlayHost::Get();
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        host.AddAnnotation(*panes[i], annotation);
}

void AnnotationContainer::Reserve(int count)
{
    // A negative count cast to std::size_t would ask the map for an enormous reservation.
    if (count <= 0)
        return;
    m_annotations.Reserve(GetCount() + count);
    m_byId.reserve(m_byId.size() + std::size_t(count));
}

void AnnotationContainer::Register(Annotation& annotation)
{
    const auto [it, added] = m_byId.try_emplace(annotation.GetId(), &annotation);
    if (added)
        return;
    // The list starts with the second carrier, so the first is copied in from m_byId. With
    // carriers at 2 and 7, registering index 5 gives 2, 5, 7 and m_byId still points to the one at
    // 7.
    std::vector<Annotation*>& same = m_sharedIds[annotation.GetId()];
    if (same.empty())
        same.push_back(it->second);
    same.insert(std::upper_bound(same.begin(), same.end(), &annotation,
                                 [](const Annotation* a, const Annotation* b) {
                                     return a->GetIndex() < b->GetIndex();
                                 }),
                &annotation);
    it->second = same.back();
}

void AnnotationContainer::Remove(Annotation& annotation)
{
    if (const auto it = m_byId.find(annotation.GetId()); it != m_byId.end())
    {
        if (const auto shared = m_sharedIds.find(annotation.GetId()); shared != m_sharedIds.end())
        {
            std::vector<Annotation*>& same = shared->second;
            same.erase(std::remove(same.begin(), same.end(), &annotation), same.end());
            if (same.empty())
                m_byId.erase(it);
            else
                it->second = same.back();
            // A single remaining carrier needs no list. The map entry is set from same before
            // this, because erasing the list destroys it.
            if (same.size() < 2)
                m_sharedIds.erase(shared);
        }
        else if (it->second == &annotation)
            m_byId.erase(it);
    }
    const int index = annotation.GetIndex();
    if (m_pendingRemovals != nullptr)
    {
        // The slot is removed with the whole batch; the other positions stay valid until then.
        m_pendingRemovals->push_back(index);
        annotation.SetIndex(-1);
        return;
    }
    const std::vector<int> indices{index};
    const NDynamicArray<GelPane*>& panes = m_manager.GetGel().GetPanes();
    AnnotationOverlayHost& host = AnnotationOverlayHost::Get();
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        host.RemoveAnnotations(*panes[i], indices);
    m_annotations.RemoveAt(index);
    annotation.SetIndex(-1);
}

void AnnotationContainer::DeleteAnnotations(const std::vector<Annotation*>& annotations)
{
    std::vector<int> removed;
    removed.reserve(annotations.size());
    std::vector<int>* outer = m_pendingRemovals;
    m_pendingRemovals = &removed;
    for (Annotation* annotation : annotations)
        if (m_annotations.Contains(annotation))
            delete annotation;
    m_pendingRemovals = outer;
    if (removed.empty())
        return;
    // The annotations may come in any order, while the pass below compares with removed[next]
    // alone and so needs ascending positions.
    std::sort(removed.begin(), removed.end());
    const NDynamicArray<GelPane*>& panes = m_manager.GetGel().GetPanes();
    AnnotationOverlayHost& host = AnnotationOverlayHost::Get();
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        host.RemoveAnnotations(*panes[i], removed);
    // Slots are matched by position because the dropped ones hold pointers to annotations already
    // deleted. With removed {1, 3} and five slots, 1 and 3 match in turn; next is then 2, the
    // size, so slot 4 stays.
    std::size_t next = 0;
    int position = 0;
    (void)m_annotations.RemoveIf([&](Annotation*) {
        const bool drop = next < removed.size() && removed[next] == position;
        if (drop)
            ++next;
        ++position;
        return drop;
    });
}

void AnnotationContainer::Arrange(const std::vector<int>& from)
{
    if (int(from.size()) != m_annotations.GetCount())
        return;
    m_annotations.Arrange(from);
    // Several annotations of one identifier stay listed in container order.
    for (auto& [id, same] : m_sharedIds)
    {
        // Must follow m_annotations.Arrange, as it sorts by the new indices. If the annotations at
        // 0 and 1 share an identifier, from {1, 0} swaps them and Find then returns the one
        // formerly at 0.
        std::sort(same.begin(), same.end(),
                  [](const Annotation* a, const Annotation* b)
                  { return a->GetIndex() < b->GetIndex(); });
        m_byId[id] = same.back();
    }
    const NDynamicArray<GelPane*>& panes = m_manager.GetGel().GetPanes();
    AnnotationOverlayHost& host = AnnotationOverlayHost::Get();
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        host.ArrangeAnnotations(*panes[i], from);
}

Annotation* AnnotationContainer::Find(int id) const
{
    const auto it = m_byId.find(id);
    return it == m_byId.end() ? nullptr : it->second;
}

Annotation* AnnotationContainer::FindAtRect(const QRect& rect) const
{
    for (int i = m_annotations.GetCount() - 1; i >= 0; --i)
        if (m_annotations[i]->GetRect() == rect)
            return m_annotations[i];
    return nullptr;
}

Annotation* AnnotationContainer::FindNear(const QPoint& point, int radius) const
{
    Annotation* found = nullptr;
    // Distances are compared squared. Radius 5 starts best at 25: an offset of (3, 4) gives 25 and
    // is rejected, (3, 3) gives 18 and becomes the new limit. Radius 0 finds nothing.
    long long best = static_cast<long long>(radius) * radius;
    for (int i = m_annotations.GetCount() - 1; i >= 0; --i)
    {
        const QRect r = m_annotations[i]->GetRect();
        const double dx = double(r.left) - point.x;
        const double dy = double(r.top) - point.y;
        const auto d = static_cast<long long>(dx * dx + dy * dy);
        if (d < best)
        {
            best = d;
            found = m_annotations[i];
        }
    }
    return found;
}

void AnnotationContainer::CollectContaining(const QPoint& point,
                                            std::vector<Annotation*>& out) const
{
    out.clear();
    for (int i = 0; i < m_annotations.GetCount(); ++i)
        if (m_annotations[i]->GetRect().Contains(point))
            out.push_back(m_annotations[i]);
}
