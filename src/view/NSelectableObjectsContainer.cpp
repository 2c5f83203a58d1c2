/*
 * Selects plot points by rubber band, by stepping or from a shared object list, and tracks one of
 * them as current by its index in m_objects. A press yields a rectangle that toggles the objects
 * it meets. Step moves the current index and schedules a delayed callback to the plot, while the
 * list operations first translate shared objects into valid indices. GetObject turns an index out
 * of range, such as the initial -1 of m_current, into null, and the drawing and notifying code
 * relies on that. The outliner reads the same objects through a reference, so it must not outlive
 * the container.
 */
#include "view/NSelectableObjectsContainer.h"

#include "ui/QDelayedCallbackManager.h"
#include "view/NMouseEvent.h"
#include "view/NPlotterPane.h"
#include "view/NSelectableObject.h"
#include "view/QRootPane.h"
#include "view/QViewServices.h"
#include "view/SelectObjectTask.h"

#include <cstdlib>

NSelectableObjectsContainer::Outliner::Outliner(NSelectableObjectsContainer& container)
    : SelectedObjectsOutliner(&container), m_container(container)
{
}

QRect NSelectableObjectsContainer::Outliner::GetBounds(NVisualObject& object)
{
    // The cast holds because the objects come from the container's list, which AddObject fills
    // with NSelectableObject only.
    return static_cast<NSelectableObject&>(object).GetBounds();
}

int NSelectableObjectsContainer::Outliner::GetCount()
{
    return m_container.GetCount();
}

NVisualObject* NSelectableObjectsContainer::Outliner::GetObject(int index)
{
    return m_container.GetObject(index);
}

const NRuntimeInfo NSelectableObjectsContainer::s_runtimeInfo("NSelectableObjectsContainer");

int NSelectableObjectsContainer::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* NSelectableObjectsContainer::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& NSelectableObjectsContainer::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

NSelectableObjectsContainer::NSelectableObjectsContainer(NPlotterPane* pane, int shape,
                                                         int colour, int radius,
                                                         SelectionChanged selectionChanged,
                                                         CurrentChanged currentChanged)
    : DisplayLayer(nullptr, nullptr), m_currentChanged(currentChanged),
      m_selectionChanged(selectionChanged), m_pane(pane), m_shape(shape), m_colour(colour),
      m_radius(radius), m_outliner(std::make_unique<Outliner>(*this))
{
    ChangeState(kVisibleNotSelected);
}

NSelectableObjectsContainer::~NSelectableObjectsContainer()
{
    NDynamicArray<NVisualObject*> objects;
    // The list is emptied first, so a RemoveChild call made while an object is being deleted finds
    // nothing and cannot change the array being walked.
    objects.Swap(m_objects);
    for (NVisualObject* object : objects)
        delete static_cast<NSelectableObject*>(object);
    m_outliner.reset();
    // Scheduled callbacks carry this as their data and would otherwise run on a destroyed
    // container.
    QDelayedCallbackManager::Get().RemoveAll(this);
}

NSelectableObject* NSelectableObjectsContainer::GetObject(int index) const
{
    return index >= 0 && index < m_objects.GetCount()
               ? static_cast<NSelectableObject*>(m_objects[index])
               : nullptr;
}

void NSelectableObjectsContainer::AddObject(NSelectableObject* object)
{
    (void)m_objects.Add(object);
    // The parent is set before the state changes, so that OnStateChanged can find this container
    // and report to it.
    object->SetParent(this);
    object->ChangeState(kVisibleNotSelected);
    if (m_current == -1)
        m_current = 0;
}

int NSelectableObjectsContainer::GetObjectColour(bool selected) const
{
    return selected ? kSelectedColor : m_colour;
}

void NSelectableObjectsContainer::ApplyStateInRect(const QRect& rect, int event)
{
    // With current 5, hits 8, 6 and 3 leave b at 8, while hits 4 and 2 leave it at 2. It is used
    // only when the current object is not selected afterwards.
    int b = -1;
    bool hit = false;
    for (int i = GetCount() - 1; i >= 0; --i)
    {
        NSelectableObject* object = GetObject(i);
        if (!object->IntersectsRect(rect))
            continue;
        object->ChangeState(event);
        hit = true;
        // b ends as the highest hit at or above current, else as the lowest hit.
        if (b < m_current)
            b = i;
    }
    if (!hit)
        return;
    InvalidateOutlines();
    if (m_current < 0 || !GetObject(m_current)->IsSelected())
        m_current = b;
}

void NSelectableObjectsContainer::GetSelectedKeys(NDynamicArray<int>& keys, bool allWhenNone) const
{
    keys.SetCount(0);
    for (int i = GetCount() - 1; i >= 0; --i)
        if (GetObject(i)->IsSelected())
            (void)keys.Add(GetObject(i)->GetKey());
    if (keys.GetCount() == 0 && allWhenNone)
        for (int i = 0; i < GetCount(); ++i)
            (void)keys.Add(i);
}

int NSelectableObjectsContainer::GetCurrentKey() const
{
    const NSelectableObject* object = GetObject(m_current);
    return object != nullptr && object->IsSelected() ? object->GetKey() : -1;
}

bool NSelectableObjectsContainer::OnMouseDown(NPlotterPane& pane, const NMouseEvent& event)
{
    if (event.button == NMouseEvent::kRight)
        return false;
    QRootPane* root = pane.GetRootPane();
    if (root == nullptr)
        return false;
    SelectObjectTask task(root, pane.GetRect());
    task.Run(event.GetPositionIn(*root));
    QRect rect = task.GetRectangle();
    // Subtracting the pane's origin turns root coordinates into the pane's own: with origin (50,
    // 30), the corner (70, 40) becomes (20, 10).
    rect.Translate(QPoint(0, 0) - pane.GetOrigin());
    // Without keys the old selection goes first, so the toggle selects what the rectangle meets.
    // With keys it stays, and objects already selected are deselected when hit.
    if (event.keys == 0)
        DeselectSubtree();
    ApplyStateInRect(rect, kToggleSelected);
    return true;
}

bool NSelectableObjectsContainer::OnMouseMove(NPlotterPane& pane, const NMouseEvent& event)
{
    if (!pane.GetRectIn(&pane).Contains(event.GetPositionIn(pane)))
        return false;
    (void)SetViewCursor(kPaneCursor);
    return true;
}

void NSelectableObjectsContainer::Step(bool forward)
{
    const int count = GetCount();
    if (count == 0)
        return;
    NDynamicArray<int> keys;
    // The keys are compared with m_current and stored in it, so stepping needs each object's key
    // to equal its index in the list.
    GetSelectedKeys(keys, false);
    const int n = keys.GetCount();
    if (n > 1)
    {
        int next = keys[0];
        const int at = keys.IndexOf(m_current);
        // Keys run from the last object to the first, so forward means one entry back. With keys
        // 7, 4, 2 and current 4, forward takes entry (1 + 2) % 3 = 0, key 7, and backward takes
        // key 2; forward from 7 wraps to 2. A current object outside the selection leads to
        // keys[0], the last selected object.
        if (at >= 0)
            next = forward ? keys[(at + n - 1) % n] : keys[(at + 1) % n];
        if (next != m_current)
        {
            m_current = next;
            NotifyCurrentChanged();
        }
        return;
    }
    // Adding count - 1 steps back without a negative remainder: with 5 objects, 0 goes to 4. The
    // step starts from the current object even if another one is selected. A sole current object
    // leads to itself, and nothing changes.
    const int next = forward ? (m_current + 1) % count : (m_current + count - 1) % count;
    if (next == m_current)
        return;
    for (int i = 0; i < count; ++i)
        GetObject(i)->ChangeState(kClearSelected);
    m_current = next;
    GetObject(next)->ChangeState(kSetSelected);
    InvalidateOutlines();
    NotifySelectionChanged();
}

void NSelectableObjectsContainer::RunCurrentChanged(void* data)
{
    auto* container = static_cast<NSelectableObjectsContainer*>(data);
    if (container->m_currentChanged != nullptr)
        container->m_currentChanged(container->m_pane, container);
}

void NSelectableObjectsContainer::RunSelectionChanged(void* data)
{
    auto* container = static_cast<NSelectableObjectsContainer*>(data);
    if (container->m_selectionChanged != nullptr)
        container->m_selectionChanged(container->m_pane);
}

void NSelectableObjectsContainer::NotifyCurrentChanged()
{
    const NSelectableObject* object = GetObject(m_current);
    // An unselected current object is not reported, in line with GetCurrentKey, which returns -1
    // for it.
    if (object == nullptr || !object->IsSelected())
        return;
    QDelayedCallbackManager::Get().Schedule(kNotifyDelay, RunCurrentChanged, this);
    if (m_pane != nullptr)
        m_pane->Invalidate();
}

void NSelectableObjectsContainer::NotifySelectionChanged()
{
    // Only the plot's callback waits; the repaint is requested at once.
    QDelayedCallbackManager::Get().Schedule(kNotifyDelay, RunSelectionChanged, this);
    if (m_pane != nullptr)
        m_pane->Invalidate();
}

void NSelectableObjectsContainer::CollectIndices(const CommonObjectsList& selection,
                                                 const CommonObjectsList& plotObjects,
                                                 NDynamicArray<int>& indices) const
{
    NDynamicArray<int> named;
    plotObjects.CollectCommonIndices(selection, named);
    indices.SetCount(0);
    // A selection may name indices this plot does not have: they are ignored.
    for (int index : named)
        if (index >= 0 && index < GetCount())
            (void)indices.Add(index);
}

bool NSelectableObjectsContainer::SelectObjectsOf(const CommonObjectsList& selection,
                                                  const CommonObjectsList& plotObjects)
{
    // Runs before the lists are compared, so a false result still leaves the former selection
    // cleared.
    for (int i = 0; i < GetCount(); ++i)
        GetObject(i)->ChangeState(kClearSelected);
    InvalidateOutlines();
    NDynamicArray<int> indices;
    CollectIndices(selection, plotObjects, indices);
    if (indices.GetCount() == 0)
        return false;
    // With 10 objects and current 9 this is -12, at distance 21, while the farthest index, 0, is
    // at distance 9.
    int nearest = -GetCount() - 2; // farther from any index than every index
    for (int i = indices.GetCount() - 1; i >= 0; --i)
    {
        const int index = indices[i];
        GetObject(index)->ChangeState(kSetSelected);
        // The strict comparison, on a walk from the end, gives a tie to the later entry: current 5
        // with indices 4 and 6 picks 6. m_current changes only after the loop, so distances are
        // measured from the old one.
        if (std::abs(index - m_current) < std::abs(nearest - m_current))
            nearest = index;
    }
    if (nearest >= 0)
        m_current = nearest;
    return true;
}

bool NSelectableObjectsContainer::SetCurrentFrom(const CommonObjectsList& selection,
                                                 const CommonObjectsList& plotObjects)
{
    NDynamicArray<int> indices;
    CollectIndices(selection, plotObjects, indices);
    if (indices.GetCount() == 0)
        return false;
    // Only the current index moves. The selection stays as it was, so the frame appears only if
    // this object is already selected.
    m_current = indices[0];
    return true;
}

void NSelectableObjectsContainer::DrawSelection(QDrawContext& context)
{
    m_outliner->Draw(context);
    // Drawn after the outlines so that the frame lies on top. HasFocus is asked only of a pane
    // that has a root pane.
    if (NSelectableObject* current = GetObject(m_current))
        current->DrawCurrentFrame(context, m_pane != nullptr &&
                                               m_pane->GetRootPane() != nullptr &&
                                               m_pane->HasFocus());
}

void NSelectableObjectsContainer::InvalidateOutlines()
{
    if (m_outliner != nullptr)
        m_outliner->Invalidate();
}

void NSelectableObjectsContainer::GetChildren(RBaseArray& children) const
{
    children.Init(m_objects.GetItems(), m_objects.GetCount());
}

void NSelectableObjectsContainer::RemoveChild(NVisualObject* child)
{
    // Takes the entry out without deleting the object. A child not in the list is ignored, as
    // happens once the destructor has swapped the list away.
    const int index = m_objects.IndexOf(child);
    if (index < 0)
        return;
    (void)m_objects.RemoveAt(index);
}

bool NSelectableObjectsContainer::InvalidateObject(NDrawable& drawable)
{
    // The virtual GetBoundsIn is used, so a text above the shape is repainted too.
    if (m_pane != nullptr)
        m_pane->InvalidateRect(drawable.GetBoundsIn(*m_pane));
    return true;
}
